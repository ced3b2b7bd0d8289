/*
 * Writes a destination file by way of a uniquely named sibling file. Open resolves a link, refuses
 * folders and files that are not regular, and creates the temporary file with O_EXCL. Write
 * appends to it and keeps the first error. Commit flushes, closes and renames it over the
 * destination, then flushes the folder. Abandon runs from the destructor and at the start of Open,
 * and unlinks any temporary file that Commit did not rename, so one object can be used for file
 * after file.
 */
#include "ado/xml/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The folder part of a path, for error text and the folder flush: "a/b" gives "a", "/b" gives "/"
// rather than an empty name, and "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Eight characters from 36 give about 2.8e12 names, so a clash with an existing name is unlikely
// in Open's 16 tries.
std::string RandomSuffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // 0 to 35 inclusive, one index per character of kChars, leaving out its terminating NUL.
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix;
    for (int k = 0; k < 8; ++k) {
        suffix.push_back(kChars[pick(device)]);
    }
    return suffix;
}

}  // namespace

AtomicFile::~AtomicFile() {
    Abandon();
}

AdoResult AtomicFile::Open(const std::string& requested) {
    Abandon();
    // A link is followed, so the file it names is replaced and the link stays.
    std::string path = requested;
    struct stat link;
    // lstat rather than stat, so a link is noticed; when realpath fails the link's own path is
    // kept, and the stat below still checks what it points at.
    if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(requested.c_str(), nullptr);
        if (resolved) {
            path = resolved;
            std::free(resolved);
        }
    }
    struct stat info;
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return AdoResult::Failure(AdoError::OpeningFile, "'" + path + "' is a folder");
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // Renaming over a device or a pipe would destroy it rather than write to it.
        return AdoResult::Failure(AdoError::OpeningFile, "'" + path + "' is not a plain file");
    }
    // Only EEXIST, a name already taken, leads to another suffix; any other error, such as a
    // missing or read-only folder, ends the attempt at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = path + ".tmp-" + RandomSuffix();
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            if (exists) {
                // The replacement keeps the permissions the old file had.
                ::fchmod(fd, info.st_mode & 07777);
            }
            // State is set only on success, so a failed Open leaves the object closed, since
            // Abandon has already run.
            path_ = path;
            temp_ = std::move(temp);
            fd_ = fd;
            writeError_ = 0;
            return AdoResult::Success();
        }
        if (errno != EEXIST) {
            return AdoResult::Failure(
                AdoError::OpeningFile,
                "cannot create a file in '" + FolderOf(path) + "': " + std::strerror(errno));
        }
    }
    return AdoResult::Failure(AdoError::OpeningFile,
                              "cannot find a free temporary name beside '" + path + "'");
}

bool AtomicFile::Write(const char* data, size_t size) {
    // Once a write has failed every later one is refused, so Commit reports the first error.
    if (fd_ < 0 || writeError_ != 0) {
        return false;
    }
    while (size != 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 with bytes left would loop for ever, so it is kept as EIO.
        if (n <= 0) {
            writeError_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

AdoResult AtomicFile::Commit() {
    if (fd_ < 0) {
        return AdoResult::Failure(AdoError::WriteFile, "no file is open for writing");
    }
    // The first error wins: a kept write error skips the flush, but close still runs so the
    // descriptor is released.
    int error = writeError_;
    if (error == 0 && ::fsync(fd_) != 0) {
        error = errno;
    }
    if (::close(fd_) != 0 && error == 0) {
        error = errno;
    }
    // Marked closed even when close failed, so Abandon does not close it again.
    fd_ = -1;
    // The rename runs only when nothing failed, so a partial file never replaces the destination.
    if (error == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return AdoResult::Failure(AdoError::WriteFile, "'" + path_ + "': " + std::strerror(error));
    }
    // The temporary name is now the destination's, so it is cleared before anything else to keep
    // Abandon from unlinking it.
    temp_.clear();
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return AdoResult::Success();
}

// Does nothing when no file is open, which lets it run from Open, the destructor and after Commit.
void AtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}
