#pragma once
// The value types a VARIANT may hold, a row each: the variant lifetime, the conversions, the
// call rules, the recordset cells and the data-aware fields read a type's size, range and
// kind here, so a new type is one new row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "com/Variant.h"

enum class VarKind : uint8_t {
    Empty,
    Null,
    Signed,    // two's complement integers
    Unsigned,  // integers without a sign
    Real,      // binary floating point
    Currency,
    Date,
    Decimal,
    Boolean,
    Text,
    Error,
    Object,   // IUnknown and IDispatch references
    Variant,  // only behind VT_BYREF
};

struct VarTypeInfo {
    VARTYPE Vt;
    // How a Pascal-style program names the type in its conversion messages.
    const char* Name;
    VarKind Kind;
    // Bytes the value takes in a VARIANT, and behind a reference; 0 where there is no value.
    uint8_t Size;

    constexpr bool IsInteger() const {
        return Kind == VarKind::Signed || Kind == VarKind::Unsigned;
    }
    // Integers, reals, currency and decimals.
    constexpr bool IsNumber() const {
        return IsInteger() || Kind == VarKind::Real || Kind == VarKind::Currency ||
               Kind == VarKind::Decimal;
    }
    // A quantity copied as its bytes: a number, a date or a truth value.
    constexpr bool IsScalar() const {
        return IsNumber() || Kind == VarKind::Date || Kind == VarKind::Boolean;
    }
    // The range of an integer type (0 to 0 for the others), from its size and sign.
    constexpr int64_t Min() const {
        return Kind == VarKind::Signed ? -static_cast<int64_t>(HalfRange() - 1) - 1 : 0;
    }
    constexpr uint64_t Max() const {
        if (!IsInteger()) {
            return 0;
        }
        return Kind == VarKind::Signed ? HalfRange() - 1 : HalfRange() * 2 - 1;
    }

  private:
    // 2 to the power of one bit less than the size.
    constexpr uint64_t HalfRange() const { return uint64_t{1} << (Size * 8 - 1); }
};

namespace detail {

// clang-format off
inline constexpr VarTypeInfo kVarTypes[] = {
    // type        name         kind                size
    {VT_EMPTY,    "Empty",     VarKind::Empty,     0},
    {VT_NULL,     "Null",      VarKind::Null,      0},
    {VT_I2,       "Smallint",  VarKind::Signed,    2},
    {VT_I4,       "Integer",   VarKind::Signed,    4},
    {VT_R4,       "Single",    VarKind::Real,      4},
    {VT_R8,       "Double",    VarKind::Real,      8},
    {VT_CY,       "Currency",  VarKind::Currency,  sizeof(CY)},
    {VT_DATE,     "Date",      VarKind::Date,      sizeof(DATE)},
    {VT_BSTR,     "OleStr",    VarKind::Text,      sizeof(BSTR)},
    {VT_DISPATCH, "Dispatch",  VarKind::Object,    sizeof(IDispatch*)},
    {VT_ERROR,    "Error",     VarKind::Error,     sizeof(SCODE)},
    {VT_BOOL,     "Boolean",   VarKind::Boolean,   sizeof(VARIANT_BOOL)},
    {VT_VARIANT,  "Variant",   VarKind::Variant,   0},
    {VT_UNKNOWN,  "Unknown",   VarKind::Object,    sizeof(IUnknown*)},
    {VT_DECIMAL,  "Decimal",   VarKind::Decimal,   sizeof(DECIMAL)},
    {VT_I1,       "ShortInt",  VarKind::Signed,    1},
    {VT_UI1,      "Byte",      VarKind::Unsigned,  1},
    {VT_UI2,      "Word",      VarKind::Unsigned,  2},
    {VT_UI4,      "LongWord",  VarKind::Unsigned,  4},
    {VT_I8,       "Int64",     VarKind::Signed,    8},
    {VT_UI8,      "UInt64",    VarKind::Unsigned,  8},
    {VT_INT,      "Integer",   VarKind::Signed,    4},
    {VT_UINT,     "LongWord",  VarKind::Unsigned,  4},
};
// clang-format on

// Row numbers by type, so a lookup is one load: the conversions ask per value.
inline constexpr uint8_t kNoVarRow = 0xFF;
inline constexpr std::size_t kVarIndexSize = 32;
constexpr std::array<uint8_t, kVarIndexSize> MakeVarIndex() {
    std::array<uint8_t, kVarIndexSize> index{};
    index.fill(kNoVarRow);
    for (std::size_t i = 0; i < std::size(kVarTypes); ++i) {
        index[kVarTypes[i].Vt] = static_cast<uint8_t>(i);
    }
    return index;
}
inline constexpr std::array<uint8_t, kVarIndexSize> kVarIndex = MakeVarIndex();

}  // namespace detail

inline constexpr auto& kVarTypes = detail::kVarTypes;

// The row of a plain type (no VT_BYREF or VT_ARRAY); null for a type this runtime has not.
constexpr const VarTypeInfo* FindVarType(VARTYPE vt) {
    if (vt >= detail::kVarIndexSize || detail::kVarIndex[vt] == detail::kNoVarRow) {
        return nullptr;
    }
    return &kVarTypes[detail::kVarIndex[vt]];
}

constexpr bool IsIntegerVarType(VARTYPE vt) {
    const VarTypeInfo* info = FindVarType(vt);
    return info != nullptr && info->IsInteger();
}

// Calls `f` with a zero of the C++ integer type that holds values of the integer type `info`
// and returns what it returns; for templates written once over every width.
template <class F>
decltype(auto) VisitInteger(const VarTypeInfo& info, F&& f) {
    const bool sign = info.Kind == VarKind::Signed;
    switch (info.Size) {
        case 1:
            return sign ? f(int8_t{}) : f(uint8_t{});
        case 2:
            return sign ? f(int16_t{}) : f(uint16_t{});
        case 4:
            return sign ? f(int32_t{}) : f(uint32_t{});
        default:
            return sign ? f(int64_t{}) : f(uint64_t{});
    }
}

// The integer of width T a VARIANT holds; every value lives at the start of the union.
template <class T>
T IntegerIn(const VARIANT& v) {
    static_assert(std::is_integral_v<T>);
    T value;
    std::memcpy(&value, &v.llVal, sizeof value);
    return value;
}

template <class T>
void PutInteger(VARIANT& v, T value) {
    static_assert(std::is_integral_v<T>);
    std::memcpy(&v.llVal, &value, sizeof value);
}
