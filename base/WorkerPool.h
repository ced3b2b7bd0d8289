#pragma once
// Threads kept for work that wants several cores again and again (a large save formats its
// rows on as many as the machine has): a thread is started the first time it is wanted and
// then waits for the next job, so a save does not pay for starting threads each time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
  public:
    // Threads the pool starts at most, whatever the machine has.
    static constexpr size_t kMaxThreads = 16;

    // The pool of the process, its threads started as they are wanted and ended at exit. A
    // child made by fork has none of them: its pool starts afresh.
    static WorkerPool& Shared();

    // The cores this process may run on (its affinity), at least 1.
    static size_t Cores();

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job` on a pool thread: an idle one, else a new one while fewer than kMaxThreads
    // run, else the first to become free; then `after`, once the thread counts as free again,
    // so a poster told by `after` that its jobs are over finds their threads free for the
    // next ones. False, with nothing kept, when no thread runs and none can be started: the
    // caller then does the work itself. A job may start after its poster stopped waiting for
    // it, so it must be able to find out that it is too late.
    bool Post(std::function<void()> job, std::function<void()> after = {});

    // Threads started so far (for the tests: a second batch of jobs reuses them).
    size_t Started();

  private:
    struct State {
        std::mutex lock;
        std::condition_variable queued;
        struct Job {
            std::function<void()> work;
            std::function<void()> after;
        };
        std::deque<Job> jobs;
        std::vector<std::thread> threads;
        size_t idle = 0;
        bool quit = false;
    };
    static void Serve(State& state);
    // In a child made by fork: the threads are not there and the lock and the jobs may be
    // caught mid-change, so all of it is left as it is, unused, and the pool starts again.
    void Forget();

    std::unique_ptr<State> state_;
};
