#include "app/ApplicationFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "base/Files.h"

namespace {

// The XDG base folder for user data; "" when neither XDG_DATA_HOME (absolute only, as the
// XDG rules say) nor HOME names one.
std::string DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == PathDelim) {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == PathDelim) {
        return JoinPath(home, ".local/share");
    }
    return {};
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each missing folder of `path` (which ends with a separator) private to the user;
// folders that exist keep their modes.
bool MakeFolders(const std::string& path) {
    for (size_t pos = path.find(PathDelim, 1); pos != std::string::npos;
         pos = path.find(PathDelim, pos + 1)) {
        const std::string folder = path.substr(0, pos);
        if (mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(folder))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ApplicationFolder(const std::string& exeFolder) {
    // Whether the folder is writable is no sign of where the program runs from: root may
    // write into an installation.
    if (!exeFolder.empty() && FileExists(JoinPath(exeFolder, kBuildTreeMarker)) &&
        access(exeFolder.c_str(), W_OK) == 0) {
        return exeFolder;
    }
    const std::string home = DataHome();
    if (home.empty()) {
        return exeFolder;
    }
    std::string folder = JoinPath(home, "pedidos");
    folder += PathDelim;
    return MakeFolders(folder) ? folder : exeFolder;
}
