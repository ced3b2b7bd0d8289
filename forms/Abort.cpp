#include "forms/Abort.h"

// Out of line, so the class has one home for its type information across libraries.
EAbort::~EAbort() = default;

void Abort() {
    throw EAbort();
}
