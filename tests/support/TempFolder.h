#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends, so no test touches the user's own data; and whole-file reads and
// writes for the files tests put there.

#include <string>

class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes `text` to `name` in the folder and returns the full name.
    std::string Write(const std::string& name, const std::string& text) const;
    // How many entries the folder holds.
    size_t Entries() const;

  private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& file);
void WriteWholeFile(const std::string& file, const std::string& bytes);
