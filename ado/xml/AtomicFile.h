#pragma once
// Replaces a file as a whole: the new contents go to a temporary file in the same folder
// (so the final rename cannot cross file systems), are flushed to disk, and only then renamed
// over the destination; the folder is flushed too, so the rename survives a crash. Until
// Commit succeeds the destination keeps its old contents, and a failed or abandoned write
// removes the temporary file.
//
// The temporary name is the destination's name with ".tmp-" and a random suffix, created
// with O_EXCL and mode 0666 (less the umask), never following a link an attacker placed.

#include <string>
#include <string_view>

#include "ado/model/AdoResult.h"

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path` (beside the file a link names, when `path`
    // is a link). AdoError::OpeningFile when the folder does not exist or cannot be written,
    // or `path` names a folder, a device or a pipe (which a rename would destroy).
    AdoResult Open(const std::string& path);
    // Appends bytes; false (and the error kept for Commit) when the disk refuses them.
    bool Write(const char* data, size_t size);
    // Flushes, closes and renames over the destination. AdoError::WriteFile when a write,
    // the flush or the rename failed; the destination is then unchanged.
    AdoResult Commit();
    // Drops the temporary file (also done by the destructor when Commit was not reached).
    void Abandon();

  private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    int writeError_ = 0;
};
