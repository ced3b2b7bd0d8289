#pragma once
// Replaces a file as a whole. The new contents go to a file of their own in the destination's
// folder (so the final rename cannot cross file systems), are flushed to disk, and only then
// renamed over the destination; the folder is flushed too, so the rename survives a crash.
// Until Commit succeeds the destination keeps its old contents.
//
// The contents are written to an unnamed file (O_TMPFILE), which the system removes by itself
// when the writer ends or is killed before Commit; only a complete file is linked in, under a
// temporary name that the rename replaces at once. Where the file system has no unnamed files
// the temporary is named from the start. Either name is the destination's, ".tmp-" and a
// random suffix, created with O_EXCL, never following a link; the writer holds an flock on it
// for as long as the name exists, so a later save of the same destination can tell the
// temporary of a writer that is gone (no lock) from one still being written, and removes the
// former.
//
// The replacement keeps the destination's permissions, and its owner and group where the
// process may set them (a save as root over another user's file leaves it theirs).

#include <sys/types.h>

#include <string>

class AtomicFile {
  public:
    enum class Fault {
        None,
        // The folder is missing or cannot be written, or the destination is a folder, a
        // device or a pipe (which a rename would destroy rather than write to).
        CannotCreate,
        // A write, the flush or the rename failed; the destination is unchanged.
        CannotWrite,
        // The destination is a file the process may not write (its mode or its owner says
        // so), or a link to nothing: as an editor, the save does not replace what it could not
        // have written in place, nor turns a link into a file.
        NotWritable,
    };
    // Where the new contents are written before Commit.
    enum class Temporary {
        // An unnamed file, or a named one where the file system has none.
        Unnamed,
        // A named file from the start (what a file system without unnamed files gets).
        Named,
    };

    explicit AtomicFile(Temporary temporary = Temporary::Unnamed) : temporary_(temporary) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the new file beside `path` (beside the file a link names, when `path` is a
    // link) and removes the leftover temporaries of `path` whose writers are gone. false
    // with CannotCreate, or NotWritable.
    bool Open(const std::string& path);
    // Appends bytes; false (and the error kept for Commit) when the disk refuses them.
    bool Write(const char* data, size_t size);
    // Flushes and renames over the destination. false with CannotWrite.
    bool Commit();
    // Drops the new file (also done by the destructor when Commit was not reached).
    void Abandon();

    Fault LastFault() const { return fault_; }
    // What failed, for a person: the file or folder and the system's reason.
    const std::string& Error() const { return error_; }

  private:
    bool Fail(Fault fault, std::string error);
    bool CreateNamed(const std::string& name);
    bool LinkIn(std::string& temp);
    void Close();

    Temporary temporary_;
    std::string path_;
    std::string name_;
    // The temporary's name in the folder; empty while the file is unnamed.
    std::string temp_;
    int fd_ = -1;
    int dir_ = -1;
    int writeError_ = 0;
    // Bytes written, and how far the disk has been asked to start writing them.
    off_t written_ = 0;
    off_t writebackFrom_ = 0;
    Fault fault_ = Fault::None;
    std::string error_;
};
