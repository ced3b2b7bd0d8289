#include "ado/xml/OrderedChunks.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "base/WorkerPool.h"

namespace {

struct Slot {
    OutputBlock bytes;
    bool ready = false;
    bool failed = false;
};

// What the threads share; every field but the slots' bytes is guarded by `lock`. A slot's
// bytes belong to the thread that took its chunk until `ready`, then to its deliverer. Held
// by the helpers' jobs too, since a pool thread may start one after the run is over.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Slot> slots;
    size_t chunks = 0;
    size_t nextToTake = 0;
    size_t nextToDeliver = 0;
    // One thread at a time hands chunks on.
    bool delivering = false;
    // A chunk failed to be formatted or taken: nothing more goes out.
    bool ended = false;
    // The run is over: a helper that starts now leaves at once.
    bool stop = false;
    // Helpers that joined, and those whose thread is not yet free for the next run.
    unsigned joined = 0;
    unsigned inside = 0;
    const OrderedChunks::Format* format = nullptr;
    const OrderedChunks::Deliver* deliver = nullptr;

    Slot& SlotOf(size_t chunk) { return slots[chunk % slots.size()]; }

    // A chunk may be taken when its slot's previous chunk has been delivered.
    bool CanTake() const {
        return !stop && nextToTake < chunks && nextToTake < nextToDeliver + slots.size();
    }

    // Formats one chunk outside the lock; called and returns with `held` locked.
    void FormatOne(std::unique_lock<std::mutex>& held, unsigned thread) {
        const size_t chunk = nextToTake++;
        Slot& slot = SlotOf(chunk);
        held.unlock();
        bool ok = false;
        try {
            ok = (*format)(chunk, thread, slot.bytes);
        } catch (...) {
            // The chunk counts as failed; the caller learns which from the count delivered.
        }
        held.lock();
        slot.ready = true;
        slot.failed = !ok;
        changed.notify_all();
    }

    // Hands on each chunk that is next and ready, unless another thread is at it: whichever
    // thread finished the next chunk sends it, so none waits on another to write. Called and
    // returns with `held` locked.
    void DeliverReady(std::unique_lock<std::mutex>& held) {
        while (!delivering && !ended && nextToDeliver < chunks) {
            Slot& slot = SlotOf(nextToDeliver);
            if (!slot.ready) {
                return;
            }
            bool ok = false;
            if (!slot.failed) {
                delivering = true;
                held.unlock();
                try {
                    ok = (*deliver)(slot.bytes);
                } catch (...) {
                    // As a refusal.
                }
                held.lock();
                delivering = false;
            }
            slot.ready = false;
            if (ok) {
                ++nextToDeliver;
            } else {
                ended = true;
                stop = true;
            }
            changed.notify_all();
        }
    }

    // A helper's part: chunks while there are any to take, handing on what is ready. False
    // when it came too late to take part.
    bool Help() {
        std::unique_lock<std::mutex> held(lock);
        if (stop) {
            return false;
        }
        const unsigned thread = ++joined;
        ++inside;
        for (;;) {
            changed.wait(held, [this] { return stop || nextToTake >= chunks || CanTake(); });
            if (!CanTake()) {
                break;
            }
            FormatOne(held, thread);
            DeliverReady(held);
        }
        return true;
    }

    // A helper that took part is done with the run and its thread free again.
    void Left() {
        std::lock_guard<std::mutex> held(lock);
        --inside;
        changed.notify_all();
    }
};

}  // namespace

size_t OrderedChunks::Run(size_t chunks, unsigned threads, const Format& format,
                          const Deliver& deliver) {
    threads = std::max(1u, threads);
    const auto run = std::make_shared<Shared>();
    run->chunks = chunks;
    run->slots.resize(kSlotsPerThread * threads);
    run->format = &format;
    run->deliver = &deliver;
    for (unsigned k = 1; k < threads; ++k) {
        // Whether this helper took part, known to its thread alone.
        auto tookPart = std::make_shared<bool>(false);
        if (!WorkerPool::Shared().Post([run, tookPart] { *tookPart = run->Help(); },
                                       [run, tookPart] {
                                           if (*tookPart) {
                                               run->Left();
                                           }
                                       })) {
            // No helper to be had: the loop below formats what they would have.
            break;
        }
    }

    std::unique_lock<std::mutex> held(run->lock);
    while (!run->ended && run->nextToDeliver < chunks) {
        const Slot& slot = run->SlotOf(run->nextToDeliver);
        if (slot.ready && !run->delivering) {
            run->DeliverReady(held);
        } else if (run->CanTake()) {
            run->FormatOne(held, 0);
        } else {
            run->changed.wait(held);
        }
    }
    // Helpers still formatting a chunk finish it, and the run waits until their threads are
    // free for the next; those not yet started leave untouched.
    run->stop = true;
    run->changed.notify_all();
    run->changed.wait(held, [&run] { return run->inside == 0; });
    return run->nextToDeliver;
}
