/*
 * Keeps one process-wide queue of work, served by detached threads that are started only as the
 * queue outgrows the idle ones, up to ReadLimits::kMaxThreads, and that never stop. Each thread
 * waits for work, runs it outside the lock, and waits again.
 */
#include "ado/xml/ReadThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "ado/xml/ReadLimits.h"

namespace {

class Pool {
  public:
    bool Run(std::function<void()> work) {
        std::unique_lock<std::mutex> held(lock_);
        queued_.push_back(std::move(work));
        // A new thread is started only when the queued work outnumbers the threads waiting for it.
        if (idle_ < queued_.size() && threads_ < ReadLimits::kMaxThreads) {
            try {
                std::thread(&Pool::Serve, this).detach();
                ++threads_;
            } catch (const std::system_error&) {
                // With no thread at all the work would never run, so it is taken back and the
                // caller told.
                if (threads_ == 0) {
                    queued_.pop_back();
                    return false;
                }
                // The threads there are take it when they are done.
            }
        }
        held.unlock();
        wake_.notify_one();
        return true;
    }

  private:
    void Serve() {
        std::unique_lock<std::mutex> held(lock_);
        while (true) {
            ++idle_;
            wake_.wait(held, [this] { return !queued_.empty(); });
            --idle_;
            std::function<void()> work = std::move(queued_.front());
            queued_.pop_front();
            held.unlock();
            work();
            held.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queued_;
    size_t threads_ = 0;
    size_t idle_ = 0;
};

// Never destroyed: its threads wait on it until the process ends.
Pool& Shared() {
    static Pool* const pool = new Pool;
    return *pool;
}

}  // namespace

size_t ReadThreads::For(size_t wanted) {
    // hardware_concurrency may give 0 when it cannot tell; the clamp then yields 1.
    if (wanted == 0) {
        wanted = std::thread::hardware_concurrency();
    }
    return std::clamp<size_t>(wanted, 1, ReadLimits::kMaxThreads);
}

bool ReadThreads::Run(std::function<void()> work) {
    return Shared().Run(std::move(work));
}
