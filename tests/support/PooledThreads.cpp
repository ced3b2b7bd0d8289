/*
 * Polls the process's own thread list under /proc/self/task, reading each thread's comm name, and
 * sleeps a millisecond between scans until no thread carries the pool's name or five seconds pass.
 */
#include "tests/support/PooledThreads.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The name Qt gives the system thread of each pool thread (15 characters, the kernel's limit).
constexpr const char* kPooledThreadName = "Thread (pooled)";

bool AnyPooledThread() {
    std::error_code error;
    // If the task folder cannot be opened, error is set and the loop has nothing to visit, so the
    // scan reports no pool thread instead of throwing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == kPooledThreadName) {
            return true;
        }
    }
    return false;
}

}  // namespace

void WaitForPooledThreadsToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline keeps a thread that never ends from hanging the test program; the wait then
    // simply returns.
    while (AnyPooledThread() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
