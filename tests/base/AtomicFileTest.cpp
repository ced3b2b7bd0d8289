// Replacing a file whole: a killed save leaves the old file or the new one and, after the
// next save, no temporary; a live writer's temporary is left alone.

#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/KilledSaves.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In memory where the system offers it: the saves' flushes to disk would otherwise
        // take most of the test's time, and they change nothing of what is checked.
        const fs::path base = fs::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::string pattern = (base / "pedidos-base-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        target_ = (dir_ / "PedEnc.xml").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Contents() const {
        std::ifstream in(target_, std::ios::binary);
        std::string text(fs::file_size(target_), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }

    fs::path dir_;
    std::string target_;
};

bool Save(const std::string& path, const std::string& text, AtomicFile::Temporary temporary) {
    AtomicFile file(temporary);
    if (!file.Open(path)) {
        return false;
    }
    // In pieces, so that a kill can land between them.
    for (size_t at = 0; at < text.size(); at += 1 << 20) {
        file.Write(text.data() + at, std::min<size_t>(1 << 20, text.size() - at));
    }
    return file.Commit();
}

TEST_F(AtomicFileTest, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextSaveNoTemporary) {
    const std::string oldText(32 << 20, 'o');
    const std::string newText((32 << 20) + 7, 'n');
    for (const auto temporary : {AtomicFile::Temporary::Unnamed, AtomicFile::Temporary::Named}) {
        SCOPED_TRACE(temporary == AtomicFile::Temporary::Named ? "named" : "unnamed");
        ASSERT_TRUE(Save(target_, oldText, temporary));
        size_t outcomes[2] = {0, 0};
        size_t leftovers = 0;
        testsupport::KillDuringSaves(
            [&] { Save(target_, newText, temporary); }, 16,
            [&](int k) {
                const std::string now = Contents();
                EXPECT_TRUE(now == oldText || now == newText) << "kill " << k << ": " << now.size();
                ++outcomes[now == newText ? 1 : 0];
                leftovers += Names().size() - 1;
                ASSERT_TRUE(Save(target_, oldText, temporary));
                EXPECT_EQ(Names(), std::vector<std::string>{"PedEnc.xml"}) << "kill " << k;
            });
        EXPECT_GT(outcomes[0], 0u) << "some kills land before the rename";
        if (temporary == AtomicFile::Temporary::Named) {
            EXPECT_GT(leftovers, 0u) << "some kills land while the temporary has a name";
        }
    }
}

TEST_F(AtomicFileTest, ALiveWritersTemporaryIsLeftAlone) {
    AtomicFile slow(AtomicFile::Temporary::Named);
    ASSERT_TRUE(slow.Open(target_));
    ASSERT_EQ(Names().size(), 1u);
    // A temporary of the same file nobody holds, as a killed writer leaves it.
    std::ofstream(target_ + ".tmp-deadbeef") << "half";
    ASSERT_TRUE(Save(target_, "quick", AtomicFile::Temporary::Named));
    ASSERT_EQ(Names().size(), 2u) << "the dead writer's temporary is gone, the live one's kept";
    ASSERT_TRUE(slow.Write("slow", 4));
    ASSERT_TRUE(slow.Commit()) << slow.Error();
    EXPECT_EQ(Contents(), "slow");
    EXPECT_EQ(Names(), std::vector<std::string>{"PedEnc.xml"});
}

TEST_F(AtomicFileTest, RefusesWhatARenameWouldDestroyAndMissingFolders) {
    const fs::path pipe = dir_ / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir_.string(), "is a folder"},
        {pipe.string(), "is not a plain file"},
        {(dir_ / "missing" / "x.xml").string(), "missing"},
    };
    for (const auto& [path, why] : cases) {
        AtomicFile file;
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_EQ(file.LastFault(), AtomicFile::Fault::CannotCreate);
        EXPECT_NE(file.Error().find(why), std::string::npos) << file.Error();
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe.xml"});
}

// A link to nothing would become a plain file if the rename went through.
TEST_F(AtomicFileTest, RefusesALinkToNothing) {
    const fs::path link = dir_ / "link.xml";
    fs::create_symlink(dir_ / "gone.xml", link);
    AtomicFile file;
    EXPECT_FALSE(file.Open(link.string()));
    EXPECT_EQ(file.LastFault(), AtomicFile::Fault::NotWritable);
    EXPECT_EQ(file.Error(), "'" + link.string() + "' is a link to '" +
                                (dir_ / "gone.xml").string() +
                                "', which cannot be reached: No such file or directory");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(), std::vector<std::string>{"link.xml"});
}

constexpr uid_t kNobody = 65534;

// Runs in the child, as "nobody" when the tests run as root (root may write anything): each
// failed expectation is printed and makes the exit status 1.
int UnwritableCases(const fs::path& dir, std::vector<const char*> names) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        std::fprintf(stderr, "cannot become nobody\n");
        return 1;
    }
    int failed = 0;
    for (const char* name : names) {
        const std::string path = (dir / name).string();
        AtomicFile file;
        const bool opened = file.Open(path);
        if (opened || file.LastFault() != AtomicFile::Fault::NotWritable ||
            file.Error() != "'" + path + "': Permission denied") {
            std::fprintf(stderr, "FAILED: %s opened=%d error=%s\n", name, opened,
                         file.Error().c_str());
            failed = 1;
        }
    }
    // The folder is the user's: a new file in it is still made.
    AtomicFile fresh;
    if (!fresh.Open((dir / "new.xml").string()) || !fresh.Write("n", 1) || !fresh.Commit()) {
        std::fprintf(stderr, "FAILED: new file: %s\n", fresh.Error().c_str());
        failed = 1;
    }
    return failed;
}

// As an editor, a save does not replace a file its user could not have written: one whose mode
// forbids it, or another user's in a folder the user owns.
TEST_F(AtomicFileTest, RefusesAFileItsUserMayNotWrite) {
    const fs::path readonly = dir_ / "readonly.xml";
    const fs::path others = dir_ / "others.xml";
    std::ofstream(readonly) << "kept";
    std::ofstream(others) << "theirs";
    ASSERT_EQ(chmod(readonly.c_str(), 0444), 0);
    ASSERT_EQ(chmod(others.c_str(), 0644), 0);
    // Another user's file needs the tests to run as root, who then acts as "nobody".
    std::vector<const char*> names = {"readonly.xml"};
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(readonly.c_str(), kNobody, kNobody), 0);
        names.push_back("others.xml");
    }
    EXPECT_EXIT(_exit(UnwritableCases(dir_, names)), ::testing::ExitedWithCode(0), "");
    std::ifstream in(readonly);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    std::ifstream theirs(others);
    theirs >> text;
    EXPECT_EQ(text, "theirs");
}

}  // namespace
