#pragma once
// A store's failure as the operator sees it: a Spanish message that says what happened and
// what to do, never the store's own text (SQL, COPY lines, the values it choked on), which
// is kept in Detail for the system log (ReportException writes it there).

#include <string>

#include "base/Exception.h"

namespace order_service {

class StoreError : public Exception {
  public:
    StoreError(std::string message, std::string detail)
        : Exception(std::move(message)), Detail(std::move(detail)) {}
    ~StoreError() override;

    std::string Detail;
};

}  // namespace order_service
