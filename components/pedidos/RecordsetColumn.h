#pragma once
// One field of a caller's recordset, found by name once, read cell by cell on the current
// row. It keeps one variant for its reads, so a cell costs its value and nothing more. A value
// that cannot be read as the type asked for adds a problem naming the field; null and an
// absent field read as nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"
#include "components/pedidos/OrderTypes.h"

namespace order_service {

class RecordsetColumn {
  public:
    // The field named `name` (any case), if the recordset has one.
    RecordsetColumn(_Recordset* rs, const char* name);

    bool Present() const { return static_cast<bool>(field_); }

    std::optional<int32_t> Int(std::vector<std::string>& problems);
    std::optional<double> Double(std::vector<std::string>& problems);
    std::optional<Money> Currency(std::vector<std::string>& problems);
    std::optional<double> Date(std::vector<std::string>& problems);
    std::string Text(std::vector<std::string>& problems);

  private:
    // The current value converted to `vt`; false for a null or absent value.
    bool Read(VARTYPE vt, const char* expected, std::vector<std::string>& problems);

    const char* name_;
    ComPtr<Field> field_;
    OleVariant value_;
};

}  // namespace order_service
