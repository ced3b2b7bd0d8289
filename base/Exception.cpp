#include "Exception.h"

// Out-of-line destructors give each class one home for its type information, so an error
// raised in one shared library is caught by its class in another.
Exception::~Exception() = default;
EOleSysError::~EOleSysError() = default;
EOleException::~EOleException() = default;
EVariantError::~EVariantError() = default;
EVariantTypeCastError::~EVariantTypeCastError() = default;
EVariantOverflowError::~EVariantOverflowError() = default;
EDatabaseError::~EDatabaseError() = default;
