// The application folder: the executable's own when it is a build folder its user can write,
// otherwise the user's data folder, created private. The unwritable case runs in a child process,
// as the unprivileged user "nobody" when the tests run as root (root may write anywhere).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ApplicationFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

class ApplicationFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pedidos-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        chmod(base.c_str(), 0755);
        exe = base + "/bin/";
        user = base + "/user";
        fs::create_directory(exe);
        fs::create_directory(user);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(user.c_str(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override { fs::remove_all(base); }

    std::string base;
    std::string exe;
    std::string user;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A build folder is kept exactly; a writable folder without the build's mark is no build
// folder (root may write into an installation) and gives the data folder.
TEST_F(ApplicationFolderTest, OnlyAWritableBuildFolderIsKeptExactly) {
    const char* was = std::getenv("XDG_DATA_HOME");
    const std::string earlier = was != nullptr ? was : "";
    setenv("XDG_DATA_HOME", (user + "/share").c_str(), 1);
    std::ofstream(exe + kBuildTreeMarker) << "build\n";
    EXPECT_EQ(ApplicationFolder(exe), exe);
    EXPECT_EQ(ApplicationFolder(base + "/bin"), base + "/bin");
    EXPECT_FALSE(fs::exists(user + "/share"));
    fs::remove(exe + kBuildTreeMarker);
    ASSERT_EQ(access(exe.c_str(), W_OK), 0);
    EXPECT_EQ(ApplicationFolder(exe), user + "/share/pedidos/");
    EXPECT_EQ(ModeOf(user + "/share/pedidos"), 0700u);
    if (was != nullptr) {
        setenv("XDG_DATA_HOME", earlier.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// Runs in the child: each failed expectation is printed and makes the exit status 1.
int UnwritableCases(const std::string& exe, const std::string& user) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        std::fprintf(stderr, "cannot become nobody\n");
        return 1;
    }
    int failed = 0;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s\n", what);
            failed = 1;
        }
    };
    expect(access(exe.c_str(), W_OK) != 0, "the executable's folder is not writable");

    // XDG_DATA_HOME names the data folder; every missing folder of it is made private.
    setenv("XDG_DATA_HOME", (user + "/share/deep").c_str(), 1);
    expect(ApplicationFolder(exe) == user + "/share/deep/pedidos/", "XDG_DATA_HOME/pedidos/");
    expect(ModeOf(user + "/share/deep/pedidos") == 0700, "the folder is made 0700");
    expect(ModeOf(user + "/share") == 0700, "a missing parent is made 0700");

    // A relative XDG_DATA_HOME is ignored; the home's .local/share is the default.
    setenv("XDG_DATA_HOME", "relativo", 1);
    setenv("HOME", user.c_str(), 1);
    expect(ApplicationFolder(exe) == user + "/.local/share/pedidos/", "~/.local/share/pedidos/");
    unsetenv("XDG_DATA_HOME");
    expect(ApplicationFolder(exe) == user + "/.local/share/pedidos/", "the default again");

    // A folder that exists keeps its mode.
    fs::create_directories(user + "/own/pedidos");
    chmod((user + "/own/pedidos").c_str(), 0750);
    setenv("XDG_DATA_HOME", (user + "/own").c_str(), 1);
    expect(ApplicationFolder(exe) == user + "/own/pedidos/", "an existing data folder");
    expect(ModeOf(user + "/own/pedidos") == 0750, "an existing folder keeps its mode");

    // Nowhere to go: the executable's folder stays, and its first save reports the failure.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    expect(ApplicationFolder(exe) == exe, "no data folder can be named");
    setenv("XDG_DATA_HOME", (exe + "sub").c_str(), 1);
    expect(ApplicationFolder(exe) == exe, "the data folder cannot be made");
    return failed;
}

TEST_F(ApplicationFolderTest, AnUnwritableExecutableFolderGivesTheUsersPrivateDataFolder) {
    ASSERT_EQ(chmod(exe.c_str(), 0555), 0);
    // _exit: the child ends without the exit handlers of the window tests' process (the leak
    // check of a sanitizer build would count the application object's allocations).
    EXPECT_EXIT(_exit(UnwritableCases(exe, user)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
