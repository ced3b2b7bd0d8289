#pragma once
// A fixture that fails a test which leaves automation objects alive: every reference a test
// takes must be given back by its end. The count is compared with the one at the start, as
// libraries may keep class factories for the whole process. The thread's error object is
// dropped first.

#include <gtest/gtest.h>

#include "com/ErrorInfo.h"
#include "com/LiveObjects.h"

class LiveObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override { baseline_ = LiveObjects::Count(); }
    void TearDown() override {
        // The thread's last error object is held by the runtime, not leaked by the test.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(LiveObjects::Count(), baseline_) << "automation objects left alive";
    }

  private:
    long baseline_ = 0;
};
