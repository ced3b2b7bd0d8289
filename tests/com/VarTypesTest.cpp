// The table of value types against the C++ types that hold the values: a row with a wrong
// size, sign or kind shows here, before it shows as a wrong conversion.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <type_traits>

#include "com/VarTypes.h"

namespace {

template <class T>
void ExpectInteger(VARTYPE vt) {
    SCOPED_TRACE(std::string("type ") + std::to_string(vt));
    const VarTypeInfo* info = FindVarType(vt);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsInteger());
    EXPECT_TRUE(info->IsNumber());
    EXPECT_EQ(info->Kind == VarKind::Signed, std::is_signed_v<T>);
    EXPECT_EQ(info->Size, sizeof(T));
    EXPECT_EQ(info->Min(), static_cast<int64_t>(std::numeric_limits<T>::min()));
    EXPECT_EQ(info->Max(), static_cast<uint64_t>(std::numeric_limits<T>::max()));
    // The width the templates are instantiated at is the row's, and reads back what was put.
    VisitInteger(*info, [&](auto zero) {
        using Held = decltype(zero);
        EXPECT_TRUE((std::is_same_v<Held, T>));
        VARIANT v;
        VariantInit(&v);
        PutInteger(v, std::numeric_limits<Held>::min());
        EXPECT_EQ(IntegerIn<Held>(v), std::numeric_limits<Held>::min());
    });
}

TEST(VarTypes, IntegerRowsMatchTheirTypes) {
    ExpectInteger<int8_t>(VT_I1);
    ExpectInteger<uint8_t>(VT_UI1);
    ExpectInteger<int16_t>(VT_I2);
    ExpectInteger<uint16_t>(VT_UI2);
    ExpectInteger<int32_t>(VT_I4);
    ExpectInteger<uint32_t>(VT_UI4);
    ExpectInteger<INT>(VT_INT);
    ExpectInteger<UINT>(VT_UINT);
    ExpectInteger<int64_t>(VT_I8);
    ExpectInteger<uint64_t>(VT_UI8);
}

TEST(VarTypes, OtherRowsHoldTheSizeOfTheirValue) {
    struct Case {
        VARTYPE vt;
        VarKind kind;
        size_t size;
    };
    const Case cases[] = {
        {VT_EMPTY, VarKind::Empty, 0},
        {VT_NULL, VarKind::Null, 0},
        {VT_VARIANT, VarKind::Variant, 0},
        {VT_R4, VarKind::Real, sizeof(float)},
        {VT_R8, VarKind::Real, sizeof(double)},
        {VT_CY, VarKind::Currency, sizeof(CY)},
        {VT_DATE, VarKind::Date, sizeof(DATE)},
        {VT_DECIMAL, VarKind::Decimal, sizeof(DECIMAL)},
        {VT_BOOL, VarKind::Boolean, sizeof(VARIANT_BOOL)},
        {VT_ERROR, VarKind::Error, sizeof(SCODE)},
        {VT_BSTR, VarKind::Text, sizeof(BSTR)},
        {VT_DISPATCH, VarKind::Object, sizeof(IDispatch*)},
        {VT_UNKNOWN, VarKind::Object, sizeof(IUnknown*)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.vt));
        const VarTypeInfo* info = FindVarType(c.vt);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Kind, c.kind);
        EXPECT_EQ(info->Size, c.size);
        EXPECT_FALSE(info->IsInteger());
        EXPECT_EQ(info->Min(), 0);
        EXPECT_EQ(info->Max(), 0u);
    }
}

TEST(VarTypes, EveryRowIsFoundByItsTypeAndNothingElseIs) {
    for (const VarTypeInfo& row : kVarTypes) {
        EXPECT_EQ(FindVarType(row.Vt), &row) << row.Name;
        // Every value fits the union it is copied into and out of.
        EXPECT_LE(row.Size, sizeof(VARIANT) - offsetof(VARIANT, llVal)) << row.Name;
    }
    for (const VARTYPE vt : {VARTYPE{15}, VARTYPE{VT_VOID}, VARTYPE{VT_HRESULT}, VARTYPE{31},
                             VARTYPE{VT_BYREF | VT_I4}, VARTYPE{VT_ARRAY | VT_UI1}}) {
        EXPECT_EQ(FindVarType(vt), nullptr) << vt;
    }
}

}  // namespace
