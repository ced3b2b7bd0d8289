// Large fillable blocks go back to the system when freed, whatever the C library keeps.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/HugePages.h"

namespace {

size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoul(line.substr(6)) * 1024;
        }
    }
    return 0;
}

TEST(FillableBlocks, AreAlignedCountedAndGivenBackWhenFreed) {
    constexpr size_t kBlock = size_t{6} << 20;
    constexpr int kBlocks = 16;
    const size_t mappedBefore = FillableBytesMapped();
    std::vector<FillablePtr<char>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(MakeFillable<char>(kBlock + 100));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back().get()) % kHugePageBytes, 0u);
        std::memset(blocks.back().get(), i + 1, kBlock + 100);
    }
    EXPECT_GE(FillableBytesMapped() - mappedBefore, kBlocks * kBlock);
    const size_t filled = ResidentBytes();
    // Freed one at a time, as a store emptied into another frees them: each goes back.
    while (!blocks.empty()) {
        EXPECT_EQ(blocks.back()[kBlock + 99], static_cast<char>(blocks.size()));
        blocks.pop_back();
    }
    EXPECT_EQ(FillableBytesMapped(), mappedBefore);
    EXPECT_LT(ResidentBytes() + kBlocks * kBlock / 2, filled);
    // Small blocks come from the heap and are freed as theirs.
    FillablePtr<int> small = MakeFillable<int>(10);
    small[9] = 7;
    EXPECT_EQ(small[9], 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small.get()) % alignof(std::max_align_t), 0u);
}

long PagesFaultedIn() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A page filled once serves again elsewhere: its bytes move with it, without a page faulted
// in for them, and where it was reads as given back.
TEST(HugePagesMoved, TakeTheirBytesAlongAndLeaveZerosBehind) {
    FillablePtr<char> block = MakeFillable<char>(3 * kHugePageBytes);
    char* const from = block.get();
    char* const to = from + 2 * kHugePageBytes;
    std::memset(from, 'a', kHugePageBytes);
    const size_t moved = HugePagesMoved();
    const long faults = PagesFaultedIn();
    ASSERT_TRUE(MoveHugePage(from, to));
    const char first = to[0];
    const char last = to[kHugePageBytes - 1];
    // A sanitizer's own memory for the new place may cost a fault or two, a copy hundreds.
    EXPECT_LT(PagesFaultedIn() - faults, 8);
    EXPECT_EQ(HugePagesMoved(), moved + 1);
    EXPECT_EQ(std::string({first, last}), "aa");
    EXPECT_EQ(from[0], 0);
    EXPECT_EQ(from[kHugePageBytes - 1], 0);
    // A page the system cannot move (here one not on a page boundary) stays as it was, and
    // the place it was to go to is fresh memory.
    from[1] = 'd';
    EXPECT_FALSE(MoveHugePage(from + 1, to));
    EXPECT_EQ(HugePagesMoved(), moved + 1);
    EXPECT_EQ(from[1], 'd');
    EXPECT_EQ(to[0], 0);
    to[0] = 'e';
    EXPECT_EQ(to[0], 'e');
}

}  // namespace
