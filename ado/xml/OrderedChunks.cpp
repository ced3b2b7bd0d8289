#include "ado/xml/OrderedChunks.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Slot {
    OutputBlock bytes;
    bool ready = false;
    bool failed = false;
};

// What both threads share; every field but the slots' bytes is guarded by `lock`. A slot's
// bytes belong to the thread that took its chunk until `ready`, then to its deliverer.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::array<Slot, OrderedChunks::kSlots> slots;
    size_t chunks = 0;
    size_t nextToTake = 0;
    size_t nextToDeliver = 0;
    // One thread at a time hands chunks on.
    bool delivering = false;
    // A chunk failed to be formatted or taken: nothing more goes out.
    bool ended = false;
    bool stop = false;

    // A chunk may be taken when its slot's previous chunk has been delivered.
    bool CanTake() const {
        return !stop && nextToTake < chunks && nextToTake < nextToDeliver + OrderedChunks::kSlots;
    }

    // Formats one chunk outside the lock; called and returns with `held` locked.
    void FormatOne(std::unique_lock<std::mutex>& held, const OrderedChunks::Format& format,
                   unsigned thread) {
        const size_t chunk = nextToTake++;
        Slot& slot = slots[chunk % OrderedChunks::kSlots];
        held.unlock();
        bool ok = false;
        try {
            ok = format(chunk, thread, slot.bytes);
        } catch (...) {
            // The chunk counts as failed; the caller learns which from the count delivered.
        }
        held.lock();
        slot.ready = true;
        slot.failed = !ok;
        changed.notify_all();
    }

    // Hands on each chunk that is next and ready, unless the other thread is at it: whichever
    // thread finished the next chunk sends it, so neither waits on the other to write.
    // Called and returns with `held` locked.
    void DeliverReady(std::unique_lock<std::mutex>& held, const OrderedChunks::Deliver& deliver) {
        while (!delivering && !ended && nextToDeliver < chunks) {
            Slot& slot = slots[nextToDeliver % OrderedChunks::kSlots];
            if (!slot.ready) {
                return;
            }
            bool ok = false;
            if (!slot.failed) {
                delivering = true;
                held.unlock();
                try {
                    ok = deliver(slot.bytes);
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
};

}  // namespace

size_t OrderedChunks::Run(size_t chunks, const Format& format, const Deliver& deliver) {
    Shared run;
    run.chunks = chunks;
    std::thread helper;
    try {
        helper = std::thread([&run, &format, &deliver] {
            std::unique_lock<std::mutex> held(run.lock);
            for (;;) {
                run.changed.wait(held, [&run] {
                    return run.stop || run.nextToTake >= run.chunks || run.CanTake();
                });
                if (!run.CanTake()) {
                    return;
                }
                run.FormatOne(held, format, 1);
                run.DeliverReady(held, deliver);
            }
        });
    } catch (const std::system_error&) {
        // No second thread: the loop below formats every chunk itself.
    }

    std::unique_lock<std::mutex> held(run.lock);
    while (!run.ended && run.nextToDeliver < chunks) {
        const Slot& slot = run.slots[run.nextToDeliver % kSlots];
        if (slot.ready && !run.delivering) {
            run.DeliverReady(held, deliver);
        } else if (run.CanTake()) {
            run.FormatOne(held, format, 0);
        } else {
            run.changed.wait(held);
        }
    }
    run.stop = true;
    run.changed.notify_all();
    held.unlock();
    if (helper.joinable()) {
        helper.join();
    }
    return run.nextToDeliver;
}
