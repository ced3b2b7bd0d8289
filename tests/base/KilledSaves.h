#pragma once
// Saves killed part-way: `save` runs in child processes that are killed with SIGKILL at
// instants spread evenly over the time one whole save takes, from before it opens its file to
// after it is done. Shared by the tests of every layer that replaces files.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Runs `save` once to the end in a child, then `instants` more times killed at the k-th of
// `instants` equal steps of its duration; `afterKill(k)` follows each kill. The children end
// with _exit, so nothing of the test process runs twice.
inline void KillDuringSaves(const std::function<void()>& save, int instants,
                            const std::function<void(int)>& afterKill) {
    auto start = [&save] {
        const pid_t child = fork();
        if (child == 0) {
            save();
            _exit(0);
        }
        return child;
    };
    const auto began = std::chrono::steady_clock::now();
    waitpid(start(), nullptr, 0);
    const auto whole = std::chrono::steady_clock::now() - began;
    for (int k = 0; k < instants; ++k) {
        const pid_t child = start();
        std::this_thread::sleep_for(whole * k / instants);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        afterKill(k);
    }
}

}  // namespace testsupport
