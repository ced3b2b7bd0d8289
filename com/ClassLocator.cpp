#include "com/ClassLocator.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include "com/RegistrationFile.h"
#include "com/TextCase.h"

namespace {

constexpr std::string_view kRegistrationSuffix = ".comreg";
// Refusals a failed lookup names at most; the rest are counted.
constexpr size_t kRefusalsShown = 4;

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

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        return std::nullopt;
    }
    return std::string(resolved);
}

// What a lookup is after, and what it found refused on the way.
struct Lookup {
    std::function<bool(const ComClassEntry&)> matches;
    std::function<bool(const RegistrationRefusal&)> mayBe;
    std::vector<std::string> refusals;

    void Refused(const std::string& file, const RegistrationRefusal& refusal) {
        if (mayBe(refusal)) {
            refusals.push_back(file +
                               (refusal.Line ? ", line " + std::to_string(refusal.Line) : "") +
                               ": " + refusal.Reason);
        }
    }
};

// The library of a class beside the executable, as an absolute path whose links are all
// resolved, when it lies inside the executable's folder; nullopt with `why` when a link
// leads out of it. A library that does not exist keeps its plain name, for the loader to
// report.
std::optional<std::string> LibraryInside(const std::string& folder, const std::string& library,
                                         std::string& why) {
    const std::string named = folder + "/" + library;
    const std::optional<std::string> real = RealPath(named);
    if (!real) {
        return named;
    }
    const std::string realFolder = RealPath(folder).value_or(folder);
    if (real->size() > realFolder.size() + 1 && real->starts_with(realFolder) &&
        (*real)[realFolder.size()] == '/') {
        return real;
    }
    why = "the library '" + library + "' leads through a link to '" + *real +
          "', outside the program's folder '" + realFolder + "'";
    return std::nullopt;
}

// Reads one file into the lookup; the entry it finds, if any.
std::optional<ComClassEntry> Search(const std::string& file, LibraryRule rule,
                                    const std::string& folder, Lookup& lookup) {
    const RegistrationText read = ReadRegistrationText(file);
    if (!read) {
        if (!read.Missing) {
            lookup.Refused(file, {0, read.Error, {}, {}});
        }
        return std::nullopt;
    }
    RegistrationContents contents = ParseRegistration(*read.Text, rule);
    if (!contents.Recognised) {
        lookup.Refused(file, {1,
                              "the file does not start with the line '" +
                                  std::string(kRegistrationHeader) + "'",
                              {},
                              {}});
        return std::nullopt;
    }
    for (const RegistrationRefusal& refusal : contents.Refusals) {
        lookup.Refused(file, refusal);
    }
    for (size_t i = 0; i < contents.Entries.size(); ++i) {
        ComClassEntry& e = contents.Entries[i];
        if (!lookup.matches(e)) {
            continue;
        }
        if (rule == LibraryRule::Absolute) {
            return e;
        }
        std::string why;
        if (std::optional<std::string> library = LibraryInside(folder, e.Library, why)) {
            e.Library = *library;
            return e;
        }
        lookup.Refused(file, {contents.LibraryLines[i], why, e.ProgId, e.Clsid});
    }
    return std::nullopt;
}

// Walks every source in lookup order until an entry matches. Refusals that may concern the
// class sought go into `refusals` (when given) as "file, line N: reason", joined by "; ".
std::optional<ComClassEntry> Find(Lookup lookup, std::string* refusals) {
    // The files beside the executable, then the installation's own folder: each may name
    // only libraries inside itself.
    for (const std::string& folder : {ExecutableFolder(), SystemRegistrationFolder()}) {
        if (folder.empty()) {
            continue;
        }
        for (const std::string& name : FolderRegistrationFiles(folder)) {
            if (auto found =
                    Search(folder + "/" + name, LibraryRule::InsideFolder, folder, lookup)) {
                return found;
            }
        }
    }
    std::string registry = ComUserRegistryPath();
    if (!registry.empty()) {
        if (auto found = Search(registry, LibraryRule::Absolute, {}, lookup)) {
            return found;
        }
    }
    if (refusals) {
        refusals->clear();
        for (size_t i = 0; i < lookup.refusals.size() && i < kRefusalsShown; ++i) {
            *refusals += (i ? "; " : "") + lookup.refusals[i];
        }
        if (lookup.refusals.size() > kRefusalsShown) {
            *refusals +=
                "; and " + std::to_string(lookup.refusals.size() - kRefusalsShown) + " more";
        }
    }
    return std::nullopt;
}

}  // namespace

const std::string& ExecutableFolder() {
    static const std::string folder = ReadExecutableFolder();
    return folder;
}

std::optional<ComClassEntry> FindRegisteredProgId(std::u16string_view progId,
                                                  std::string* refusals) {
    return Find({[&](const ComClassEntry& e) { return EqualsIgnoreCase(e.ProgId, progId); },
                 [&](const RegistrationRefusal& r) {
                     return r.ProgId.empty() || EqualsIgnoreCase(r.ProgId, progId);
                 },
                 {}},
                refusals);
}

std::optional<ComClassEntry> FindRegisteredClass(REFCLSID clsid, std::string* refusals) {
    return Find({[&](const ComClassEntry& e) { return e.Clsid == clsid; },
                 [&](const RegistrationRefusal& r) { return !r.Clsid || *r.Clsid == clsid; },
                 {}},
                refusals);
}
