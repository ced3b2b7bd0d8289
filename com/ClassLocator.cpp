#include "com/ClassLocator.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "com/RegistrationFile.h"
#include "com/TextCase.h"

namespace {

constexpr std::string_view kRegistrationSuffix = ".comreg";

std::string ReadExecutableFolder() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) {
        return {};
    }
    path.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash);
}

// The registration files beside the executable, in name order.
std::vector<std::string> FolderRegistrationFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.size() > kRegistrationSuffix.size() && name.ends_with(kRegistrationSuffix) &&
            name.front() != '.') {
            names.emplace_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The installation's own registration folder, where an installed program's components are
// registered; "" when the executable's folder is unknown.
std::string SystemRegistrationFolder() {
    const std::string& folder = ExecutableFolder();
    if (folder.empty()) {
        return {};
    }
    std::string path =
        (std::filesystem::path(folder) / PEDIDOS_SYSTEM_REGISTRATION_FOLDER).lexically_normal();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Walks every source in lookup order until `match` accepts an entry.
std::optional<ComClassEntry> Find(const std::function<bool(const ComClassEntry&)>& match) {
    for (const std::string& folder : {ExecutableFolder(), SystemRegistrationFolder()}) {
        if (folder.empty()) {
            continue;
        }
        for (const std::string& name : FolderRegistrationFiles(folder)) {
            for (ComClassEntry& e :
                 ReadRegistrationFile(folder + "/" + name, LibraryRule::InsideFolder)) {
                if (match(e)) {
                    e.Library = folder + "/" + e.Library;
                    return e;
                }
            }
        }
    }
    std::string registry = ComUserRegistryPath();
    if (!registry.empty()) {
        for (ComClassEntry& e : ReadRegistrationFile(registry, LibraryRule::Absolute)) {
            if (match(e)) {
                return e;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

const std::string& ExecutableFolder() {
    static const std::string folder = ReadExecutableFolder();
    return folder;
}

std::optional<ComClassEntry> FindRegisteredProgId(std::u16string_view progId) {
    return Find([&](const ComClassEntry& e) { return EqualsIgnoreCase(e.ProgId, progId); });
}

std::optional<ComClassEntry> FindRegisteredClass(REFCLSID clsid) {
    return Find([&](const ComClassEntry& e) { return e.Clsid == clsid; });
}
