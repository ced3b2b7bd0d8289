// Large fillable blocks go back to the system when freed, whatever the C library keeps.

#include <gtest/gtest.h>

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

}  // namespace
