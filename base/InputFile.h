#pragma once
// A file that is read whole and must be a plain file. It is opened without blocking, so a
// pipe or a device given its name cannot hold the caller up, and refused unless it is a
// regular file; only then is it read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class InputFile {
  public:
    enum class Fault {
        None,
        // Nothing has that name (ENOENT).
        Missing,
        // The name exists but cannot be opened (permissions, a dangling link, ...): Errno().
        CannotOpen,
        // A folder, a pipe, a device or a socket.
        NotAFile,
        // Larger than the caller allows.
        TooLarge,
        // Reading failed after opening: Errno().
        CannotRead,
    };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` for reading. false with LastFault() Missing, CannotOpen or NotAFile.
    bool Open(const std::string& path);
    // The size the file had when it was opened.
    uint64_t Size() const { return size_; }
    // Reads until `capacity` bytes are in `buffer` or the file ends; `done` is what was read.
    // false (CannotRead) when the system refuses.
    bool Read(char* buffer, size_t capacity, size_t& done);
    // Reads exactly `size` bytes from `offset`, wherever the sequential reading is; false
    // (CannotRead) when the system refuses or the file no longer holds them.
    bool ReadAt(uint64_t offset, char* buffer, size_t size);

    // Whether the file still has the size and the times it had when it was opened: a file
    // written over while it was read in parts may have given parts of two texts.
    bool UnchangedSinceOpen() const;

    Fault LastFault() const { return fault_; }
    // The system's error number behind CannotOpen and CannotRead.
    int Errno() const { return errno_; }
    // What the fault was, for a person, with the file's name in quotes.
    std::string Describe() const;

    // The whole text of the regular file `path`, at most `maxBytes` long; nullopt with the
    // reader's fault (TooLarge when the file is, or grows, larger than that).
    static std::optional<std::string> ReadText(const std::string& path, size_t maxBytes,
                                               InputFile& reader);

  private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    // Its modification and change times at Open, in nanoseconds.
    int64_t modified_ = 0;
    int64_t changed_ = 0;
    Fault fault_ = Fault::None;
    int errno_ = 0;
    // The file type bits fstat gave, for NotAFile.
    unsigned type_ = 0;
};
