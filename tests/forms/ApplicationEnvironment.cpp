// One application object for the whole test program, as a program has: created before the
// first test and destroyed after the last.

#include <gtest/gtest.h>

#include <memory>

#include "forms/Application.h"
#include "tests/support/PooledThreads.h"

namespace {

int argc = 1;
char programName[] = "forms_tests";
char* argv[] = {programName, nullptr};

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { app_ = std::make_unique<TApplication>(argc, argv); }
    void TearDown() override {
        app_.reset();
        WaitForPooledThreadsToEnd();
    }

  private:
    std::unique_ptr<TApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
