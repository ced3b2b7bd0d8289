// VariantChangeType(Ex) beyond the measured tables: in-place and failed conversions,
// references, objects' default values, the types the tables do not reach, and VarNot's
// handling of its arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "com/Bstr.h"
#include "com/OleVariant.h"
#include "com/Variant.h"

namespace {

// An object whose default member (DISPID_VALUE) gives `value`, counting its references.
class ValueObject : public IDispatch {
  public:
    explicit ValueObject(OleVariant value) : value_(std::move(value)) {}

    // Hands out the IDispatch pointer for both IUnknown and IDispatch and adds a reference each
    // time, so the reference count shows whether a converter asked for an interface.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counts start at 1 for the test's own hold and only count; nothing is freed when they fall,
    // since the objects live on the test's stack.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT*) override {
        // calls counts every invocation, refused ones included. Only a property get of
        // DISPID_VALUE with no arguments is answered. With fail set, it reports DISP_E_EXCEPTION
        // with a description; otherwise it copies value_ into result.
        ++calls;
        if (member != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params->cArgs != 0) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (fail) {
            exception->bstrDescription = SysAllocString(u"the value is not available");
            return DISP_E_EXCEPTION;
        }
        return VariantCopy(result, value_.Ptr());
    }

    ULONG references = 1;
    int calls = 0;
    bool fail = false;

  private:
    OleVariant value_;
};

// An object that speaks IUnknown only.
class PlainObject : public IUnknown {
  public:
    // Answers IUnknown alone, so any request for IDispatch gets E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    ULONG references = 1;
};

// Only the type is set; callers fill the value member that goes with it.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

TEST(VariantChangeType, ConvertsInPlaceAndLeavesTheDestinationAloneOnFailure) {
    OleVariant v = OleVariant::FromString(u"12");
    // Source and destination are the same variant here, and the text is replaced by the integer.
    // The two failures that follow, a mismatch for "abc" and an overflow for 1e10, must keep
    // kept's original string pointer, so it was neither freed nor replaced.
    ASSERT_EQ(VariantChangeTypeEx(v.Ptr(), v.Ptr(), 0x0409, 0, VT_I4), S_OK);
    EXPECT_EQ(v.Type(), VT_I4);
    EXPECT_EQ(v.Raw().lVal, 12);

    OleVariant kept = OleVariant::FromString(u"keep");
    const BSTR before = kept.Raw().bstrVal;
    const OleVariant text = OleVariant::FromString(u"abc");
    EXPECT_EQ(VariantChangeTypeEx(kept.Ptr(), text.Ptr(), 0x0409, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(kept.Type(), VT_BSTR);
    EXPECT_EQ(kept.Raw().bstrVal, before);

    const OleVariant big = OleVariant::FromR8(1e10);
    EXPECT_EQ(VariantChangeTypeEx(kept.Ptr(), big.Ptr(), 0x0409, 0, VT_I4), DISP_E_OVERFLOW);
    EXPECT_EQ(kept.Raw().bstrVal, before);
}

TEST(VariantChangeType, RefusesUnknownTargetsAndArguments) {
    const OleVariant five = OleVariant::FromI4(5);
    OleVariant out;
    // Target types carrying VT_BYREF or VT_ARRAY, and types outside the table, are
    // DISP_E_BADVARTYPE, as is a source of such a type. Null pointers are E_INVALIDARG. In every
    // case out stays empty.
    for (VARTYPE vt : {VARTYPE{VT_I4 | VT_BYREF}, VARTYPE{VT_ARRAY | VT_I4}, VARTYPE{15},
                       VARTYPE{VT_VOID}, VARTYPE{VT_HRESULT}}) {
        EXPECT_EQ(VariantChangeType(out.Ptr(), five.Ptr(), 0, vt), DISP_E_BADVARTYPE) << vt;
    }
    EXPECT_EQ(VariantChangeType(nullptr, five.Ptr(), 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(out.Ptr(), nullptr, 0, VT_I4), E_INVALIDARG);
    VARIANT broken = Make(15);
    EXPECT_EQ(VariantChangeType(out.Ptr(), &broken, 0, VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(out.Type(), VT_EMPTY);
}

TEST(VariantChangeType, ReadsReferencesAsTheirValues) {
    double real = 2.5;
    VARIANT byRef = Make(VT_R8 | VT_BYREF);
    byRef.pdblVal = &real;
    OleVariant out;
    // The reference is followed for reading. The comma locale writes 2.5 as "2,5", and a
    // VT_VARIANT target yields the referenced VT_R8 by value, not the reference.
    ASSERT_EQ(VariantChangeTypeEx(out.Ptr(), &byRef, 0x2C0A, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(out.Raw().bstrVal), u"2,5");
    ASSERT_EQ(VariantChangeTypeEx(out.Ptr(), &byRef, 0x0409, 0, VT_VARIANT), S_OK);
    EXPECT_EQ(out.Type(), VT_R8);
    EXPECT_EQ(real, 2.5);  // the referenced value is untouched
}

TEST(VariantChangeType, ReadsAnObjectByItsDefaultValue) {
    ValueObject object(OleVariant::FromString(u"7"));
    const OleVariant holder = OleVariant::FromDispatch(&object);
    OleVariant out;
    // A dispatch object converts through its default value: "7" becomes 7 with one Invoke.
    // VARIANT_NOVALUEPROP stops that lookup, so calls stays at 1. An Invoke that fails gives a
    // type mismatch rather than its own DISP_E_EXCEPTION.
    ASSERT_EQ(VariantChangeTypeEx(out.Ptr(), holder.Ptr(), 0x0409, 0, VT_I4), S_OK);
    EXPECT_EQ(out.Raw().lVal, 7);
    EXPECT_EQ(object.calls, 1);

    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), holder.Ptr(), 0x0409, VARIANT_NOVALUEPROP, VT_I4),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(object.calls, 1);

    object.fail = true;
    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), holder.Ptr(), 0x0409, 0, VT_BSTR),
              DISP_E_TYPEMISMATCH);

    // An object whose value is an object does not convert (once only, no endless chain).
    ValueObject outer(holder);
    const OleVariant outerHolder = OleVariant::FromDispatch(&outer);
    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), outerHolder.Ptr(), 0x0409, 0, VT_I4),
              DISP_E_TYPEMISMATCH);

    VARIANT nil = Make(VT_DISPATCH);
    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), &nil, 0x0409, 0, VT_I4), DISP_E_TYPEMISMATCH);
    out.Clear();
    EXPECT_EQ(object.references, 3u);  // the holder's, the outer object's and the test's
}

TEST(VariantChangeType, AsksObjectsForTheInterfaceWanted) {
    ValueObject dispatch(OleVariant::FromI4(1));
    PlainObject plain;
    {
        const OleVariant d = OleVariant::FromDispatch(&dispatch);
        OleVariant unknown;
        // Converting to VT_UNKNOWN goes through QueryInterface, which adds a reference, so 3
        // counts the test, d and unknown. The IUnknown-only object refuses VT_DISPATCH and VT_I4
        // and leaves the 9 in place, and empty does not become an object. After the scope, every
        // variant has released, so both counts are back to 1.
        ASSERT_EQ(VariantChangeType(unknown.Ptr(), d.Ptr(), 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(unknown.Type(), VT_UNKNOWN);
        EXPECT_EQ(dispatch.references, 3u);

        const OleVariant u = OleVariant::FromUnknown(&plain);
        OleVariant refused = OleVariant::FromI4(9);
        EXPECT_EQ(VariantChangeType(refused.Ptr(), u.Ptr(), 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(refused.Raw().lVal, 9);
        EXPECT_EQ(VariantChangeType(refused.Ptr(), u.Ptr(), 0, VT_I4), DISP_E_TYPEMISMATCH);

        const OleVariant empty;
        EXPECT_EQ(VariantChangeType(refused.Ptr(), empty.Ptr(), 0, VT_DISPATCH),
                  DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(dispatch.references, 1u);
    EXPECT_EQ(plain.references, 1u);
}

// One conversion the tables do not measure, in the English locale.
struct Conversion {
    // expected is compared only when hr succeeds, so failing rows pass none.
    const char* name;
    VARIANT source;
    VARTYPE target;
    HRESULT hr;
    VARIANT expected;
};

// A variant of type `vt` holding `x` in its member `field`.
template <class T>
VARIANT Of(VARTYPE vt, T VARIANT::*field, T x) {
    // Sets one member through a pointer to member, so each helper below pairs a type with the
    // member that holds it.
    VARIANT v = Make(vt);
    v.*field = x;
    return v;
}
VARIANT I4(LONG x) {
    return Of(VT_I4, &VARIANT::lVal, x);
}
VARIANT UI4(ULONG x) {
    return Of(VT_UI4, &VARIANT::ulVal, x);
}
VARIANT UI2(USHORT x) {
    return Of(VT_UI2, &VARIANT::uiVal, x);
}
VARIANT I8(LONGLONG x) {
    return Of(VT_I8, &VARIANT::llVal, x);
}
VARIANT UI8(ULONGLONG x) {
    return Of(VT_UI8, &VARIANT::ullVal, x);
}
VARIANT I2(SHORT x) {
    return Of(VT_I2, &VARIANT::iVal, x);
}
VARIANT R4(float x) {
    return Of(VT_R4, &VARIANT::fltVal, x);
}
VARIANT R8(double x) {
    return Of(VT_R8, &VARIANT::dblVal, x);
}
VARIANT Date(double x) {
    return Of(VT_DATE, &VARIANT::date, x);
}
VARIANT Bool(VARIANT_BOOL x) {
    return Of(VT_BOOL, &VARIANT::boolVal, x);
}
VARIANT UI1(BYTE x) {
    return Of(VT_UI1, &VARIANT::bVal, x);
}
VARIANT I1(signed char x) {
    // cVal is a plain char, so the signed value is cast to it; -1 keeps its bits.
    return Of(VT_I1, &VARIANT::cVal, static_cast<char>(x));
}
VARIANT Cy(LONGLONG scaled) {
    return Of(VT_CY, &VARIANT::cyVal, CY{scaled});
}
VARIANT Error(SCODE code) {
    return Of(VT_ERROR, &VARIANT::scode, code);
}
VARIANT Dec(bool negative, ULONG hi, ULONGLONG lo, BYTE scale) {
    // The 96-bit magnitude is split into Hi32 and Lo64 and divided by 10 to the power of scale, so
    // Dec(false, 0, 15000, 4) is 1.5.
    DECIMAL d{};
    d.sign = negative ? DECIMAL_NEG : 0;
    d.Hi32 = hi;
    d.Lo64 = lo;
    d.scale = scale;
    return Of(VT_DECIMAL, &VARIANT::decVal, d);
}

TEST(VariantChangeType, ConvertsBetweenTheNumericTypes) {
    constexpr ULONGLONG kMaxU64 = std::numeric_limits<ULONGLONG>::max();
    const VARIANT none = Make(VT_EMPTY);
    // Narrowings that do not fit overflow, yet I4 -1 to VT_UI4 keeps its bits. True is -1, so as
    // an unsigned type it is that type's maximum. Halves round to even: 254.5 gives 254, currency
    // -2.5 gives -2, and 0.00005 is 0.5 in ten-thousandths, so it gives 0. Reals become decimals
    // with 15 significant digits, so 0.1 is exactly 1 at scale 1. A scale of 29 is an invalid
    // argument.
    const Conversion cases[] = {
        {"negative to byte", I4(-1), VT_UI1, DISP_E_OVERFLOW, none},
        {"word beyond smallint", UI2(65535), VT_I2, DISP_E_OVERFLOW, none},
        {"integer to longword keeps the bits", I4(-1), VT_UI4, S_OK, UI4(0xFFFFFFFFu)},
        {"longword beyond smallint", UI4(70000), VT_I2, DISP_E_OVERFLOW, none},
        {"true as word", Bool(VARIANT_TRUE), VT_UI2, S_OK, UI2(65535)},
        {"true as uint64", Bool(VARIANT_TRUE), VT_UI8, S_OK, UI8(kMaxU64)},
        {"true as shortint", Bool(VARIANT_TRUE), VT_I1, S_OK, I1(-1)},
        {"uint64 beyond int64", UI8(kMaxU64), VT_I8, DISP_E_OVERFLOW, none},
        {"int64 minimum as real", I8(std::numeric_limits<LONGLONG>::min()), VT_R8, S_OK,
         R8(-9223372036854775808.0)},
        {"real beyond int64", R8(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, none},
        {"NaN as integer", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, none},
        {"real half to byte", R8(254.5), VT_UI1, S_OK, UI1(254)},
        {"real beyond single", R8(1e300), VT_R4, DISP_E_OVERFLOW, none},
        {"single as real", R4(0.5f), VT_R8, S_OK, R8(0.5)},
        {"real to currency", R8(2.5), VT_CY, S_OK, Cy(25000)},
        {"real fraction of currency rounds", R8(0.00005), VT_CY, S_OK, Cy(0)},
        {"real beyond currency", R8(1e15), VT_CY, DISP_E_OVERFLOW, none},
        {"currency to real", Cy(-12345), VT_R8, S_OK, R8(-1.2345)},
        {"currency to smallint", Cy(-25000), VT_I2, S_OK, I2(-2)},
        {"currency to decimal", Cy(15000), VT_DECIMAL, S_OK, Dec(false, 0, 15000, 4)},
        {"real to decimal keeps 15 digits", R8(0.1), VT_DECIMAL, S_OK, Dec(false, 0, 1, 1)},
        {"int64 to decimal", I8(-9223372036854775807LL), VT_DECIMAL, S_OK,
         Dec(true, 0, 9223372036854775807ULL, 0)},
        {"decimal to currency rounds", Dec(false, 0, 123456785, 9), VT_CY, S_OK, Cy(1235)},
        {"largest decimal as real", Dec(false, 0xFFFFFFFFu, kMaxU64, 0), VT_R8, S_OK,
         R8(79228162514264337593543950335.0)},
        {"decimal with a bad scale", Dec(false, 0, 1, 29), VT_I4, E_INVALIDARG, none},
        {"real beyond decimal", R8(1e30), VT_DECIMAL, DISP_E_OVERFLOW, none},
        {"empty to decimal", Make(VT_EMPTY), VT_DECIMAL, S_OK, Dec(false, 0, 0, 0)},
        {"empty to date", Make(VT_EMPTY), VT_DATE, S_OK, Date(0)},
        {"true to date", Bool(VARIANT_TRUE), VT_DATE, S_OK, Date(-1)},
        {"real beyond the dates", R8(3e6), VT_DATE, DISP_E_OVERFLOW, none},
        {"date as real", Date(45000.5), VT_R8, S_OK, R8(45000.5)},
        {"error to error", Error(DISP_E_PARAMNOTFOUND), VT_ERROR, S_OK,
         Error(DISP_E_PARAMNOTFOUND)},
        {"integer to error", I4(5), VT_ERROR, DISP_E_TYPEMISMATCH, none},
        {"null to empty", Make(VT_NULL), VT_EMPTY, DISP_E_TYPEMISMATCH, none},
    };
    for (const Conversion& c : cases) {
        OleVariant out;
        const HRESULT hr = VariantChangeTypeEx(out.Ptr(), &c.source, 0x0409, 0, c.target);
        EXPECT_EQ(hr, c.hr) << c.name;
        // On any failure the destination must stay VT_EMPTY, as it started. Otherwise the value is
        // compared in the member of the result type, and the signed and unsigned types of one
        // width share a member because their bits are equal.
        if (FAILED(hr) || FAILED(c.hr)) {
            EXPECT_EQ(out.Type(), VT_EMPTY) << c.name;
            continue;
        }
        const VARIANT& got = out.Raw();
        ASSERT_EQ(got.vt, c.expected.vt) << c.name;
        switch (got.vt) {
            case VT_R4:
                EXPECT_EQ(got.fltVal, c.expected.fltVal) << c.name;
                break;
            case VT_R8:
            case VT_DATE:
                EXPECT_EQ(got.dblVal, c.expected.dblVal) << c.name;
                break;
            case VT_DECIMAL:
                EXPECT_EQ(got.decVal.sign, c.expected.decVal.sign) << c.name;
                EXPECT_EQ(got.decVal.scale, c.expected.decVal.scale) << c.name;
                EXPECT_EQ(got.decVal.Hi32, c.expected.decVal.Hi32) << c.name;
                EXPECT_EQ(got.decVal.Lo64, c.expected.decVal.Lo64) << c.name;
                break;
            case VT_I1:
            case VT_UI1:
                EXPECT_EQ(got.bVal, c.expected.bVal) << c.name;
                break;
            case VT_I2:
            case VT_UI2:
                EXPECT_EQ(got.uiVal, c.expected.uiVal) << c.name;
                break;
            case VT_I4:
            case VT_UI4:
            case VT_ERROR:
                EXPECT_EQ(got.ulVal, c.expected.ulVal) << c.name;
                break;
            // The 64-bit member covers the VT_I8, VT_UI8 and VT_CY rows.
            default:
                EXPECT_EQ(got.ullVal, c.expected.ullVal) << c.name;
        }
    }
}

TEST(VariantChangeType, TextOfTheOtherTypes) {
    struct Case {
        VARIANT source;
        LCID lcid;
        const char16_t* expected;
    };
    // The currency minimum keeps all four fraction digits. The comma locale writes decimals and
    // singles with a comma and a two-digit exponent. Infinity is "INF". A value with a zero day
    // prints only its time, and one with no time only its date.
    const Case cases[] = {
        {Cy(std::numeric_limits<LONGLONG>::min()), 0x0409, u"-922337203685477.5808"},
        {Dec(true, 0, 5, 28), 0x2C0A, u"-0,0000000000000000000000000005"},
        {Dec(false, 0xFFFFFFFFu, std::numeric_limits<ULONGLONG>::max(), 0), 0x0409,
         u"79228162514264337593543950335"},
        {R4(-1e-7f), 0x2C0A, u"-1E-07"},
        {R8(std::numeric_limits<double>::infinity()), 0x0409, u"INF"},
        {Date(2958465.99999), 0x0409, u"12/31/9999 11:59:59 PM"},
        {Date(-657434), 0x2C0A, u"1/1/0100"},
        {Date(1.0 / 86400 * 3661), 0x2C0A, u"01:01:01"},
        {Date(45000.999999), 0x0409, u"3/16/2023"},
        {UI8(std::numeric_limits<ULONGLONG>::max()), 0x2C0A, u"18446744073709551615"},
        {I1(-128), 0x0409, u"-128"},
    };
    for (const Case& c : cases) {
        OleVariant out;
        ASSERT_EQ(VariantChangeTypeEx(out.Ptr(), &c.source, c.lcid, 0, VT_BSTR), S_OK)
            << c.source.vt;
        EXPECT_EQ(BstrView(out.Raw().bstrVal), std::u16string_view(c.expected)) << c.source.vt;
    }
    OleVariant out;
    // A date past the last day written above overflows. A VT_BSTR whose pointer is null reads as
    // empty text but fails as a number.
    const VARIANT tooLate = Date(2958466.5);
    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), &tooLate, 0x0409, 0, VT_BSTR), DISP_E_OVERFLOW);
    VARIANT nullText = Make(VT_BSTR);
    ASSERT_EQ(VariantChangeTypeEx(out.Ptr(), &nullText, 0x0409, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(out.Raw().bstrVal), u"");
    EXPECT_EQ(VariantChangeTypeEx(out.Ptr(), &nullText, 0x0409, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VarNot, TakesReferencesAndMayWriteOverItsArgument) {
    OleVariant text = OleVariant::FromString(u"5");
    // The result may be the argument itself: "5" is read as an integer and gives ~5 = -6. A VT_I2
    // reference yields a VT_I2 result by value and leaves number at 0. VT_UI4 0xFFFFFFFF gives a
    // VT_I4 result of 0. On the overflow from "1e10", result keeps its 77.
    ASSERT_EQ(VarNot(text.Ptr(), text.Ptr()), S_OK);
    EXPECT_EQ(text.Type(), VT_I4);
    EXPECT_EQ(text.Raw().lVal, -6);

    SHORT number = 0;
    VARIANT byRef = Make(VT_I2 | VT_BYREF);
    byRef.piVal = &number;
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(VarNot(&byRef, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, -1);
    EXPECT_EQ(number, 0);

    const VARIANT word = UI4(0xFFFFFFFFu);
    ASSERT_EQ(VarNot(&word, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);

    const OleVariant big = OleVariant::FromString(u"1e10");
    result = I4(77);
    EXPECT_EQ(VarNot(big.Ptr(), &result), DISP_E_OVERFLOW);
    EXPECT_EQ(result.lVal, 77);
    EXPECT_EQ(VarNot(nullptr, &result), E_INVALIDARG);
    EXPECT_EQ(VarNot(big.Ptr(), nullptr), E_INVALIDARG);
}

}  // namespace
