#include "components/pedidos/SqliteStoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Exception.h"

namespace order_service {

namespace {

void MakeFolders(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string folder = path.substr(0, pos);
        if (mkdir(folder.c_str(), 0700) == 0) {
            continue;
        }
        int error = errno;
        struct stat st {};
        if (error == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        throw Exception("No se puede crear la carpeta del almacén de pedidos '" + folder +
                        "': " + std::strerror(error == EEXIST ? ENOTDIR : error));
    }
}

// Makes an open file 0600; false with errno set when it cannot be.
bool MakePrivate(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return (st.st_mode & 07777) == 0600 || fchmod(fd, 0600) == 0;
}

[[noreturn]] void CannotProtect(const std::string& path, int error) {
    throw Exception("No se puede hacer privado el almacén de pedidos '" + path + "' (" +
                    std::strerror(error) +
                    "): guarda contraseñas y datos de clientes, así que debe pertenecer a quien "
                    "lo usa y nadie más debe poder leerlo");
}

// The -wal and -shm files SQLite keeps beside a store, when they are there.
void ProtectCompanion(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return;
        }
        CannotProtect(path, errno);
    }
    bool ok = MakePrivate(fd);
    int error = errno;
    close(fd);
    if (!ok) {
        CannotProtect(path, error);
    }
}

}  // namespace

const std::string& SqliteStoreFile::Prepare(const std::string& path, bool create) {
    if (create) {
        MakeFolders(path);
    }
    // SQLite gives the -wal and -shm files it makes the main file's permissions, so a
    // private main file keeps them private too. A new file is made where the path points,
    // never through a link; an existing one may be reached through a link.
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = create ? open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600) : -1;
    if (fd < 0 && (!create || errno == EEXIST)) {
        fd = open(path.c_str(), flags);
    }
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT && !create) {
            throw Exception("El almacén de pedidos '" + path +
                            "' no existe: créelo con 'pedidos-admin schema'");
        }
        throw Exception("No se puede abrir el almacén de pedidos '" + path +
                        "': " + std::strerror(error));
    }
    bool ok = MakePrivate(fd);
    int error = errno;
    close(fd);
    if (!ok) {
        CannotProtect(path, error);
    }
    ProtectCompanion(path + "-wal");
    ProtectCompanion(path + "-shm");
    return path;
}

}  // namespace order_service
