/*
 * Runs the work on a new thread, or defers it to the waiting get() when std::async throws
 * std::system_error.
 */
#include "components/pedidos/Alongside.h"

#include <system_error>

namespace order_service {

std::future<void> StartAlongside(const std::function<void()>& work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

}  // namespace order_service
