/*
 * Reads a named path only when it is a regular file. Open checks the type with fstat on a
 * descriptor opened without blocking, and keeps the size and times. Read and ReadAt then fill
 * buffers from that descriptor. Each failure sets fault_ and, where the system gave one, errno_,
 * which Describe turns into a message. ReadText chains Open, the size bound and Read, and leaves
 * its fault in the caller's reader.
 */
#include "base/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* KindOf(unsigned type) {
    switch (type & S_IFMT) {
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a pipe";
        case S_IFSOCK:
            return "a socket";
        case S_IFCHR:
        case S_IFBLK:
            return "a device";
        default:
            return "not a regular file";
    }
}

// One number per time, so a single comparison spots a change; 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool InputFile::Open(const std::string& path) {
    // Reopening closes the earlier descriptor and clears every fault, so one reader can serve
    // several paths.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    path_ = path;
    fault_ = Fault::None;
    errno_ = 0;
    size_ = 0;
    // Without O_NONBLOCK, opening a pipe waits for a writer and opening some devices waits
    // for a carrier, before the type could be looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        errno_ = errno;
        fault_ = errno_ == ENOENT ? Fault::Missing : Fault::CannotOpen;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        errno_ = errno;
        fault_ = Fault::CannotOpen;
        ::close(fd);
        return false;
    }
    // Only here is type_ set; Describe reads it for NotAFile alone.
    if (!S_ISREG(info.st_mode)) {
        type_ = info.st_mode;
        fault_ = Fault::NotAFile;
        ::close(fd);
        return false;
    }
    // A regular file ignores O_NONBLOCK; clearing it keeps later reads plainly blocking on
    // file systems that might honour it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    modified_ = Nanoseconds(info.st_mtim);
    changed_ = Nanoseconds(info.st_ctim);
    return true;
}

// Also false when nothing is open or fstat fails; the change time catches a write whose
// modification time was set back.
bool InputFile::UnchangedSinceOpen() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && static_cast<uint64_t>(info.st_size) == size_ &&
           Nanoseconds(info.st_mtim) == modified_ && Nanoseconds(info.st_ctim) == changed_;
}

// read may return less than asked, so it loops and retries on EINTR. A return of 0 marks the end,
// which still returns true, with done below capacity.
bool InputFile::Read(char* buffer, size_t capacity, size_t& done) {
    done = 0;
    while (done < capacity) {
        const ssize_t n = ::read(fd_, buffer + done, capacity - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            errno_ = errno;
            fault_ = Fault::CannotRead;
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool InputFile::ReadAt(uint64_t offset, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 from pread means the file ends before offset + size; that is recorded as
        // EIO.
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            fault_ = Fault::CannotRead;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string InputFile::Describe() const {
    const std::string quoted = "'" + path_ + "'";
    switch (fault_) {
        case Fault::None:
            return quoted;
        case Fault::Missing:
        case Fault::CannotOpen:
        case Fault::CannotRead:
            return quoted + ": " + std::strerror(errno_);
        case Fault::NotAFile:
            return quoted + " is " + KindOf(type_) + ", not a file";
        case Fault::TooLarge:
            return quoted + " is too large";
    }
    // Reached only for a value outside the enum.
    return quoted;
}

std::optional<std::string> InputFile::ReadText(const std::string& path, size_t maxBytes,
                                               InputFile& reader) {
    if (!reader.Open(path)) {
        return std::nullopt;
    }
    // Checked against the size fstat gave; the file may still grow while it is read.
    if (reader.Size() > maxBytes) {
        reader.fault_ = Fault::TooLarge;
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew past the bound since fstat.
    std::string text(static_cast<size_t>(reader.Size()) + 1, '\0');
    size_t done = 0;
    for (;;) {
        size_t got = 0;
        if (!reader.Read(text.data() + done, text.size() - done, got)) {
            return std::nullopt;
        }
        done += got;
        // Read stops short only at the end, so done < text.size() means the whole file is in. With
        // Size() 100 and maxBytes 1000 the buffer is 101, 100 bytes arrive and the loop ends. Had
        // the file grown to 150, 101 bytes fill the buffer, it grows to 202, and 49 more arrive.
        if (done < text.size()) {
            break;
        }
        // A full buffer already past maxBytes proves the file larger than allowed: at Size() 1000
        // and maxBytes 1000, 1001 bytes read mean TooLarge.
        if (text.size() > maxBytes) {
            reader.fault_ = Fault::TooLarge;
            return std::nullopt;
        }
        // Doubles, capped at maxBytes + 1, so one more full read decides TooLarge.
        text.resize(std::min(maxBytes + 1, text.size() * 2));
    }
    // Drops the spare bytes that were never written.
    text.resize(done);
    return text;
}
