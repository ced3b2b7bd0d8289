#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr const char* kTempInfix = ".tmp-";

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix;
    for (int k = 0; k < 8; ++k) {
        suffix.push_back(kChars[pick(device)]);
    }
    return suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `entry` in `dir` is still the very file open as `fd`.
bool NameStillNames(int dir, const std::string& entry, int fd) {
    struct stat byName {};
    struct stat byFd {};
    return ::fstatat(dir, entry.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &byFd) == 0 && SameFile(byName, byFd);
}

// Removes the temporaries of `name` that no writer holds locked: a killed save leaves its
// named temporary behind, and nobody else would ever remove it.
void RemoveLeftovers(int dir, const std::string& name) {
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return;
    }
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::string prefix = name + kTempInfix;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view candidate(entry->d_name);
        if (candidate.size() <= prefix.size() || !candidate.starts_with(prefix)) {
            continue;
        }
        const std::string leftover(candidate);
        const int fd =
            ::openat(dir, leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        // A live writer holds the lock; the name is checked again under the lock, since it
        // may have been removed and taken anew in between.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameStillNames(dir, leftover, fd)) {
            ::unlinkat(dir, leftover.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// What the link `path` holds, for a message.
std::string LinkTarget(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return target;
}

// An unnamed file is linked in through /proc, or with a privilege; without either, Commit
// could not give it a name.
bool CanLinkUnnamed() {
    return ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
}

}  // namespace

AtomicFile::~AtomicFile() {
    Abandon();
}

bool AtomicFile::Fail(Fault fault, std::string error) {
    fault_ = fault;
    error_ = std::move(error);
    return false;
}

void AtomicFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (dir_ >= 0) {
        ::close(dir_);
        dir_ = -1;
    }
}

bool AtomicFile::Open(const std::string& requested) {
    Abandon();
    fault_ = Fault::None;
    error_.clear();
    writeError_ = 0;
    written_ = 0;
    writebackFrom_ = 0;
    // A link is followed, so the file it names is replaced and the link stays.
    std::string path = requested;
    struct stat link {};
    if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(requested.c_str(), nullptr);
        if (resolved == nullptr) {
            const int cause = errno;
            return Fail(Fault::NotWritable,
                        "'" + requested + "' is a link to '" + LinkTarget(requested) +
                            "', which cannot be reached: " + std::strerror(cause));
        }
        path = resolved;
        std::free(resolved);
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return Fail(Fault::CannotCreate, "'" + path + "' is a folder");
    }
    if (exists && !S_ISREG(info.st_mode)) {
        return Fail(Fault::CannotCreate, "'" + path + "' is not a plain file");
    }
    // The effective ids decide, as they would for writing the file in place.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(Fault::NotWritable, "'" + path + "': " + std::strerror(errno));
    }
    const std::string folder = FolderOf(path);
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        return Fail(Fault::CannotCreate,
                    "cannot create a file in '" + folder + "': " + std::strerror(errno));
    }
    path_ = path;
    name_ = NameOf(path);
    RemoveLeftovers(dir_, name_);
    if (temporary_ == Temporary::Unnamed && CanLinkUnnamed()) {
        fd_ = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Kernels and file systems without unnamed files refuse in one of these ways.
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int cause = errno;
            Close();
            return Fail(Fault::CannotCreate,
                        "cannot create a file in '" + folder + "': " + std::strerror(cause));
        }
        // Locked before it has a name, so that its name, once linked, is never taken for a
        // leftover.
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
        }
    }
    if (fd_ < 0 && !CreateNamed(folder)) {
        Close();
        return false;
    }
    if (exists) {
        // The owner first: changing it may clear the set-id bits the mode then restores. A
        // process that may not give the file away keeps it its own, as any new file.
        if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
            ::fchown(fd_, info.st_uid, info.st_gid) != 0) {
            (void)!::fchown(fd_, static_cast<uid_t>(-1), info.st_gid);
        }
        ::fchmod(fd_, info.st_mode & 07777);
    }
    return true;
}

bool AtomicFile::CreateNamed(const std::string& folder) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = name_ + kTempInfix + RandomSuffix();
        const int fd = ::openat(dir_, temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return Fail(Fault::CannotCreate,
                        "cannot create a file in '" + folder + "': " + std::strerror(errno));
        }
        // Another save may have taken the new file for a leftover before the lock; it then
        // removes it, and this save tries another name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !NameStillNames(dir_, temp, fd)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temp_ = std::move(temp);
        return true;
    }
    return Fail(Fault::CannotCreate, "cannot find a free temporary name beside '" + path_ + "'");
}

bool AtomicFile::Write(const char* data, size_t size) {
    if (fd_ < 0 || writeError_ != 0) {
        return false;
    }
    while (size != 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            writeError_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        written_ += n;
    }
    // A large file's bytes go to the disk while the rest is still being produced, so the
    // flush at Commit waits only for the last stretch. Only a hint: Commit's fsync reports.
    constexpr off_t kWritebackStretch = 8 << 20;
    if (written_ - writebackFrom_ >= kWritebackStretch) {
        ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
    return true;
}

bool AtomicFile::LinkIn(std::string& temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = name_ + kTempInfix + RandomSuffix();
        // Through /proc needs no privilege; AT_EMPTY_PATH serves where /proc is not mounted
        // but needs CAP_DAC_READ_SEARCH.
        if (::linkat(AT_FDCWD, self.c_str(), dir_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd_, "", dir_, temp.c_str(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) {
        return Fail(Fault::CannotWrite, "no file is open for writing");
    }
    int error = writeError_;
    if (error == 0 && ::fsync(fd_) != 0) {
        error = errno;
    }
    if (error == 0 && temp_.empty() && !LinkIn(temp_)) {
        error = errno;
        temp_.clear();
    }
    if (error == 0 && ::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Abandon();
        return Fail(Fault::CannotWrite, "'" + path_ + "': " + std::strerror(error));
    }
    temp_.clear();
    // Make the rename itself durable; a failure here leaves a complete file either way.
    ::fsync(dir_);
    // Closing last releases the lock only once no temporary name is left.
    Close();
    return true;
}

void AtomicFile::Abandon() {
    if (!temp_.empty() && dir_ >= 0) {
        ::unlinkat(dir_, temp_.c_str(), 0);
    }
    temp_.clear();
    Close();
}
