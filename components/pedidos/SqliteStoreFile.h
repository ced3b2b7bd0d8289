#pragma once
// A SQLite store's file on disk, private to its user: it holds password hashes and customer
// data, so the file and its -wal and -shm files are 0600 and the folders made for it 0700,
// whatever the umask, and also when the file was there before (made 0644 by someone else,
// or by an older version of the service).

#include <string>

namespace order_service {

class SqliteStoreFile {
  public:
    // Readies `path` before SQLite opens it and returns it. With `create`, makes every
    // missing folder (0700) and the file (0600) when it is not there; without, a missing
    // file raises. An existing file and its -wal and -shm files lose every permission but
    // the owner's. Raises an Exception naming the path when a folder or the file cannot be
    // made, when the path is a link or not a file, or when the file cannot be made private
    // (another user owns it): a store that others can read is never used.
    static const std::string& Prepare(const std::string& path, bool create);
};

}  // namespace order_service
