// The pool of reused threads: every job runs, those beyond its threads in turn, and a second
// batch takes the threads of the first instead of starting new ones; a child made by fork
// has a pool that works.

#include "base/WorkerPool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Jobs that run at once: each waits until `count` of them are inside, so they need that
// many threads.
class Together {
  public:
    explicit Together(size_t count) : count_(count) {}
    void Job() {
        std::unique_lock<std::mutex> held(lock_);
        ++inside_;
        changed_.notify_all();
        changed_.wait(held, [this] { return inside_ >= count_; });
        ++done_;
        changed_.notify_all();
    }
    void WaitDone() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this] { return done_ == count_; });
    }
    // What the pool runs once a job's thread is free again.
    void Left() {
        std::lock_guard<std::mutex> held(lock_);
        ++left_;
        changed_.notify_all();
    }
    void WaitLeft() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this] { return left_ == count_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    size_t count_;
    size_t inside_ = 0;
    size_t done_ = 0;
    size_t left_ = 0;
};

TEST(WorkerPool, RunsEveryJobOnThreadsItKeeps) {
    WorkerPool pool;
    for (int batch = 0; batch < 2; ++batch) {
        Together together(4);
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(
                pool.Post([&together] { together.Job(); }, [&together] { together.Left(); }));
        }
        together.WaitLeft();
        EXPECT_EQ(pool.Started(), 4u) << batch;
    }

    std::atomic<size_t> ran{0};
    const size_t many = 3 * WorkerPool::kMaxThreads;
    for (size_t k = 0; k < many; ++k) {
        ASSERT_TRUE(pool.Post([&ran] { ++ran; }));
    }
    EXPECT_LE(pool.Started(), WorkerPool::kMaxThreads);
    while (ran.load() != many) {
        std::this_thread::yield();
    }
}

// The child of a process whose pool has threads (a save killed part-way is such a child) gets
// none of them, nor their lock's state: its jobs run on threads of its own.
TEST(WorkerPool, WorksInAChildMadeByFork) {
    Together parents(2);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(WorkerPool::Shared().Post([&parents] { parents.Job(); }));
    }
    parents.WaitDone();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A hang is a failure too.
        alarm(20);
        Together children(3);
        for (int k = 0; k < 3; ++k) {
            if (!WorkerPool::Shared().Post([&children] { children.Job(); })) {
                _exit(2);
            }
        }
        children.WaitDone();
        _exit(WorkerPool::Shared().Started() == 3 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
