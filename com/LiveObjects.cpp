#include "com/LiveObjects.h"

#include <atomic>

namespace {

// Constant-initialised, so objects created during other libraries' static initialisation
// count correctly whatever the order in which the libraries start.
constinit std::atomic<long> liveObjects{0};

}  // namespace

long LiveObjects::Count() {
    return liveObjects.load(std::memory_order_acquire);
}

void LiveObjects::Created() {
    liveObjects.fetch_add(1, std::memory_order_acq_rel);
}

void LiveObjects::Destroyed() {
    liveObjects.fetch_sub(1, std::memory_order_acq_rel);
}
