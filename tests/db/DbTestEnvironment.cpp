// One application object for the whole test program, as the program has: it initialises the
// automation runtime for the thread and is the default error handler the grid reports to.

#include <gtest/gtest.h>

#include <memory>

#include "forms/Application.h"
#include "tests/support/PooledThreads.h"

namespace {

int argc = 1;
char programName[] = "db_tests";
char* argv[] = {programName, nullptr};

class DbTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        app_ = std::make_unique<TApplication>(argc, argv);
        app_->Initialize();
    }
    void TearDown() override {
        app_.reset();
        WaitForPooledThreadsToEnd();
    }

  private:
    std::unique_ptr<TApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DbTestEnvironment);

}  // namespace
