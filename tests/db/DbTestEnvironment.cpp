// One application object for the whole test program, as the program has: it initialises the
// automation runtime for the thread and is the default error handler the grid reports to.
// The user's configuration folder is a temporary one, so a grid that remembers its columns
// never writes into the real one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "forms/Application.h"
#include "tests/support/PooledThreads.h"
#include "tests/support/TempFolder.h"

namespace {

int argc = 1;
char programName[] = "db_tests";
char* argv[] = {programName, nullptr};

class DbTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        config_ = std::make_unique<TempFolder>();
        setenv("XDG_CONFIG_HOME", config_->Path().c_str(), 1);
        app_ = std::make_unique<TApplication>(argc, argv);
        app_->Initialize();
    }
    void TearDown() override {
        app_.reset();
        WaitForPooledThreadsToEnd();
        config_.reset();
    }

  private:
    std::unique_ptr<TempFolder> config_;
    std::unique_ptr<TApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DbTestEnvironment);

}  // namespace
