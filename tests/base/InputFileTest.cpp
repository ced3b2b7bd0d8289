// A file read in parts tells whether it was written over since it was opened.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/InputFile.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(InputFile, TellsWhetherTheFileChangedSinceItWasOpened) {
    const TempFolder folder;
    const std::string path = folder.Write("data.xml", "0123456789");
    InputFile file;
    ASSERT_TRUE(file.Open(path));
    char part[4];
    ASSERT_TRUE(file.ReadAt(2, part, 4));
    EXPECT_EQ(std::string(part, 4), "2345");
    EXPECT_TRUE(file.UnchangedSinceOpen()) << "reading changes nothing";

    // Written over in place, at the same size: the modification time tells (set here, so
    // that no clock's resolution decides the test).
    std::ofstream(path, std::ios::in | std::ios::out | std::ios::binary) << "abcdefghij";
    const struct timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(file.UnchangedSinceOpen());

    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.UnchangedSinceOpen());
    std::ofstream(path, std::ios::app | std::ios::binary) << "more";
    EXPECT_FALSE(file.UnchangedSinceOpen()) << "grown";
}

}  // namespace
