#pragma once
// A piece of work run on a second thread while the caller does its own, for the two cores a
// submission can use. When the system gives no thread, the work runs on the caller's thread
// when it is waited for, so nothing fails for want of one. The future's get() waits and
// raises what the work raised; a future dropped without get() waits for work that is running
// and never starts work that is not.

#include <functional>
#include <future>

namespace order_service {

std::future<void> StartAlongside(const std::function<void()>& work);

}  // namespace order_service
