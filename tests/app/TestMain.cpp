// The window's test programs run from a private copy of the build's program folder: the
// window writes its files beside its executable and finds the bundled order service there,
// so each run gets a folder of its own, with or without the service's registration file,
// and nothing of the user's (home, settings, registry, store) is read or written.
//
// The first process copies itself and the shared libraries into a temporary folder, runs
// the copy with the environment pointed into that folder, waits for it and removes the
// folder. The copy then runs the tests with one application object.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "app/ApplicationFolder.h"
#include "forms/Application.h"
#include "tests/support/PooledThreads.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderVariable = "PEDIDOS_APP_TEST_FOLDER";

#ifdef PEDIDOS_TEST_WITH_COMPONENTS
constexpr bool kWithComponents = true;
#else
constexpr bool kWithComponents = false;
#endif

bool Copied(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos) {
        return true;
    }
    // The copy runs as the build folder does, keeping its files beside itself.
    if (name == kBuildTreeMarker) {
        return true;
    }
    return kWithComponents && file.extension() == ".comreg";
}

int RunInPrivateFolder(char** argv) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "cannot find the test program: " << error.message() << "\n";
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "pedidos-app-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot create a temporary folder under " << fs::temp_directory_path() << "\n";
        return 2;
    }
    const fs::path folder = pattern;
    const fs::path copy = folder / self.filename();
    fs::copy_file(self, copy, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(self.parent_path())) {
        if (!error && entry.is_regular_file() && Copied(entry.path())) {
            fs::copy_file(entry.path(), folder / entry.path().filename(), error);
        }
    }
    if (error) {
        std::cerr << "cannot copy the program folder into " << folder << ": " << error.message()
                  << "\n";
        fs::remove_all(folder, error);
        return 2;
    }
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
        fs::create_directory(folder / sub, error);
    }
    fs::permissions(folder / "runtime", fs::perms::owner_all, error);
    setenv(kFolderVariable, folder.c_str(), 1);
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("PEDIDOS_COM_REGISTRY", (folder / "config" / "classes.comreg").c_str(), 1);
    setenv("PEDIDOS_SERVICE_STORE", (folder / "data" / "pedidos.sqlite").c_str(), 1);
    unsetenv("PEDIDOS_DEMO_PASSWORD");

    const pid_t child = fork();
    if (child == 0) {
        execv(copy.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) {
        status = -1;
    }
    fs::remove_all(folder, error);
    if (status == -1) {
        std::cerr << "cannot run the test program copy\n";
        return 2;
    }
    if (WIFSIGNALED(status)) {
        std::cerr << "the test program ended with signal " << WTERMSIG(status) << "\n";
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv(kFolderVariable)) {
        return RunInPrivateFolder(argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TApplication application(argc, argv);
        Application->Initialize();
        result = RUN_ALL_TESTS();
    }
    WaitForPooledThreadsToEnd();
    return result;
}
