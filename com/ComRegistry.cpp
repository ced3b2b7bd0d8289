// The per-user registry and registration files: what DllRegisterServer and the build write.

#include "com/ComRegistry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "com/ErrorInfo.h"
#include "com/RegistrationFile.h"
#include "com/TextCase.h"

namespace {

// A non-empty value of this variable names the registry file outright, ahead of the XDG and HOME
// locations.
constexpr const char* kRegistryEnvironment = "PEDIDOS_COM_REGISTRY";
constexpr const char* kRegistryFileName = "classes.comreg";

// Records `why` as error information from the source ComRegistry and returns what ReportError
// gives; should converting or reporting throw, the bare `hr` comes back, so no exception leaves
// here.
HRESULT Fail(HRESULT hr, const std::string& why) {
    try {
        return ReportError(hr, Utf8ToUtf16(why), u"ComRegistry");
    } catch (...) {
        return hr;
    }
}

// Holds an exclusive lock on the registry while it is read, changed and written back, so two
// registrations at once cannot lose one another. The lock lives in a file of its own beside
// the registry, because the registry itself is replaced by a rename.
class RegistryLock {
  public:
    // Opens or creates the lock file with owner-only access and waits in flock for the exclusive
    // lock; when either step fails the descriptor stays -1 and Held answers false.
    explicit RegistryLock(const std::string& registry) {
        fd_ = open((registry + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    ~RegistryLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Applies `change` to the registry's classes and writes the result back. S_FALSE when
// `change` reports that nothing changed.
template <class Change>
HRESULT UpdateRegistry(Change change) {
    std::string registry = ComUserRegistryPath();
    if (registry.empty()) {
        return Fail(REGDB_E_WRITEREGDB,
                    "cannot name the class registry: set PEDIDOS_COM_REGISTRY, XDG_CONFIG_HOME "
                    "or HOME");
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(registry).parent_path();
    // A bare file name has no parent folder; otherwise the folders are created first, since the
    // lock file goes beside the registry.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return Fail(REGDB_E_WRITEREGDB,
                        "cannot create the folder " + folder.string() + ": " + ec.message());
        }
    }
    // The lock is taken before reading, so another process's read, change and write cannot
    // interleave with this one and lose its entries.
    RegistryLock lock(registry);
    if (!lock.Held()) {
        return Fail(REGDB_E_WRITEREGDB, "cannot lock the class registry " + registry);
    }
    std::vector<ComClassEntry> entries;
    const RegistrationText read = ReadRegistrationText(registry);
    if (read) {
        RegistrationContents contents = ParseRegistration(*read.Text, LibraryRule::Absolute);
        // A registry with unrecognised or refused lines is not rewritten, since only parsed
        // entries would be written back and the rest would be lost.
        if (!contents.Recognised || !contents.Clean) {
            return Fail(REGDB_E_WRITEREGDB,
                        "the class registry " + registry +
                            " holds lines that are not in the registration format; it was left "
                            "unchanged (correct or remove it)");
        }
        entries = std::move(contents.Entries);
    } else if (!read.Missing) {
        return Fail(REGDB_E_WRITEREGDB, "cannot read the class registry: " + read.Error);
    }
    // When `change` reports nothing changed, the file is not touched.
    if (!change(entries)) {
        return S_FALSE;
    }
    const RegistrationText text = FormatRegistration(entries, LibraryRule::Absolute);
    if (!text) {
        return Fail(E_INVALIDARG, "cannot register: " + text.Error);
    }
    if (std::string error = WriteFileAtomically(registry, *text.Text); !error.empty()) {
        return Fail(REGDB_E_WRITEREGDB, "cannot write the class registry: " + error);
    }
    return S_OK;
}

}  // namespace

std::string ComUserRegistryPath() {
    // The first source that yields a path wins: with the variable unset, XDG_CONFIG_HOME=/x gives
    // /x/pedidos/classes.comreg; a relative XDG_CONFIG_HOME is skipped, so HOME=/h gives
    // /h/.config/pedidos/classes.comreg; with none, "" means no registry can be named.
    if (const char* path = std::getenv(kRegistryEnvironment); path && *path) {
        return path;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return std::string(config) + "/pedidos/" + kRegistryFileName;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.config/pedidos/" + kRegistryFileName;
    }
    return {};
}

HRESULT ComRegisterClass(LPCOLESTR progId, REFCLSID clsid, const std::string& libraryPath) {
    try {
        if (!progId || !IsValidProgId(progId)) {
            return Fail(E_INVALIDARG,
                        "cannot register: the ProgID is empty or holds brackets or control "
                        "characters");
        }
        if (!IsValidLibrary(libraryPath, LibraryRule::Absolute)) {
            return Fail(E_INVALIDARG, "cannot register: the library \"" + libraryPath +
                                          "\" is not an absolute path");
        }
        ComClassEntry entry{progId, clsid, libraryPath};
        return UpdateRegistry([&](std::vector<ComClassEntry>& entries) {
            // Any entry with the same class, or the same ProgID ignoring case, is dropped before
            // the new one is appended, so a re-registration moves to the end and replaces its old
            // name and class.
            std::erase_if(entries, [&](const ComClassEntry& e) {
                return e.Clsid == clsid || EqualsIgnoreCase(e.ProgId, entry.ProgId);
            });
            entries.push_back(entry);
            // The change always reports a difference, so the file is rewritten even when an
            // identical entry was already there.
            return true;
        });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ComUnregisterClass(REFCLSID clsid) {
    try {
        return UpdateRegistry([&](std::vector<ComClassEntry>& entries) {
            // erase_if returns how many entries went; none gives S_FALSE and leaves the file
            // alone.
            return std::erase_if(entries,
                                 [&](const ComClassEntry& e) { return e.Clsid == clsid; }) > 0;
        });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::string ComModuleFileName(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) {
        return {};
    }
    // The executable itself may be named without a path; the system knows its file.
    const char* name =
        info.dli_fname && std::strchr(info.dli_fname, '/') ? info.dli_fname : "/proc/self/exe";
    // Links in the module's path are resolved, and a path that does not resolve gives "" like a
    // failed dladdr.
    char resolved[PATH_MAX];
    if (!realpath(name, resolved)) {
        return {};
    }
    return resolved;
}

HRESULT ComWriteRegistrationFile(const std::string& fileName,
                                 std::span<const ComClassEntry> entries) {
    try {
        // Entries are checked against the rule for files beside the executable; the file is
        // replaced whole, without the registry lock and keeping nothing of its earlier contents.
        const RegistrationText text = FormatRegistration(entries, LibraryRule::InsideFolder);
        if (!text) {
            return Fail(E_INVALIDARG, "cannot write " + fileName + ": " + text.Error);
        }
        if (std::string error = WriteFileAtomically(fileName, *text.Text); !error.empty()) {
            return Fail(REGDB_E_WRITEREGDB, error);
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
