/*
 * Runs posted jobs on threads started on demand, up to kMaxThreads. The threads share one State: a
 * queue, an idle count and a quit flag, all under one mutex. Post starts a thread only when idle
 * threads cannot cover the queue. Serve loops taking jobs, and the destructor sets quit and joins
 * every thread. A forked child gets a fresh State through Forget.
 */
#include "base/WorkerPool.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool;
    // A static initialiser, so the fork handler is registered only once. The child has only the
    // forking thread, so the pool's threads and any lock they held are gone there.
    static const int registered =
        ::pthread_atfork(nullptr, nullptr, [] { WorkerPool::Shared().Forget(); });
    (void)registered;
    return pool;
}

// The affinity mask counts only the cores this process may run on. Failing that,
// hardware_concurrency is used, and 1 when that is unknown.
size_t WorkerPool::Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<size_t>(count);
        }
    }
    const unsigned known = std::thread::hardware_concurrency();
    return known > 0 ? known : 1;
}

WorkerPool::WorkerPool() : state_(std::make_unique<State>()) {}

WorkerPool::~WorkerPool() {
    State& state = *state_;
    {
        std::lock_guard<std::mutex> held(state.lock);
        state.quit = true;
    }
    state.queued.notify_all();
    for (std::thread& thread : state.threads) {
        thread.join();
    }
}

void WorkerPool::Forget() {
    // Deliberately kept: destroying threads that are not there, or a lock held by one of
    // them, is not possible.
    static_cast<void>(state_.release());
    state_ = std::make_unique<State>();
}

bool WorkerPool::Post(std::function<void()> job, std::function<void()> after) {
    State& state = *state_;
    std::unique_lock<std::mutex> held(state.lock);
    state.jobs.push_back({std::move(job), std::move(after)});
    // When idle threads cover every queued job or the cap is reached, waking one thread is enough.
    if (state.idle >= state.jobs.size() || state.threads.size() >= kMaxThreads) {
        state.queued.notify_one();
        return true;
    }
    try {
        // State outlives each thread because the destructor joins them all before state_ is freed.
        state.threads.emplace_back([&state] { Serve(state); });
    } catch (const std::system_error&) {
        // The running threads take the job in turn; with none, the caller keeps the work.
        if (state.threads.empty()) {
            state.jobs.pop_back();
            return false;
        }
    }
    return true;
}

size_t WorkerPool::Started() {
    State& state = *state_;
    std::lock_guard<std::mutex> held(state.lock);
    return state.threads.size();
}

void WorkerPool::Serve(State& state) {
    std::unique_lock<std::mutex> held(state.lock);
    ++state.idle;
    for (;;) {
        // Returns only once quit is set and the queue is empty, so jobs queued before destruction
        // still run.
        state.queued.wait(held, [&state] { return state.quit || !state.jobs.empty(); });
        if (state.jobs.empty()) {
            return;
        }
        State::Job job = std::move(state.jobs.front());
        state.jobs.pop_front();
        --state.idle;
        held.unlock();
        // A job reports its own failures; one that escapes must not end the process.
        try {
            job.work();
        } catch (...) {
        }
        held.lock();
        // The thread counts as idle again before after runs, so Post may treat it as free while
        // after is still running.
        ++state.idle;
        held.unlock();
        try {
            if (job.after) {
                job.after();
            }
        } catch (...) {
        }
        // Releases the job's captures before the lock is taken again.
        job = {};
        held.lock();
    }
}
