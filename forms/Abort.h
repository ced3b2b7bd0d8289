#pragma once
// The silent abort: an error that ends the running handler like any other but that the
// default error handler does not show.

#include "base/Exception.h"

class EAbort : public Exception {
  public:
    EAbort() : Exception("Operation aborted") {}
    ~EAbort() override;
};

// Raises EAbort.
[[noreturn]] void Abort();
