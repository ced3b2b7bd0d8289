// The program's readings of automation values: truth values, negation, text and integers,
// with the errors a Pascal-style program raises.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Exception.h"
#include "com/Locale.h"
#include "com/VarConv.h"

namespace {

OleVariant Text(const char16_t* s) {
    return OleVariant::FromString(s);
}

// Sets the 64-bit member whatever the type, so the smaller members read the low bytes on a
// little-endian target. This allows values such as VT_BOOL holding 1, which the ordinary
// constructors never produce.
OleVariant Typed(VARTYPE vt, LONGLONG bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = bits;
    return OleVariant::Attach(v);
}

// Currency is a 64-bit integer scaled by 10000, so 35000 is 3.5. That case reads as integer 4 and
// real 2.5 reads as 2, so halves round to the even neighbour.
OleVariant Currency(LONGLONG scaled) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal.int64 = scaled;
    return OleVariant::Attach(v);
}

// Runs `read` and gives what it returned as text, or the kind and message of its error.
template <class T>
std::string Outcome(const std::function<T()>& read) {
    // Only the overflow and type-cast errors become text, each with its kind as a prefix; any
    // other exception escapes and fails the test. Other results pass through std::to_string, so a
    // bool reads as "0" or "1".
    try {
        if constexpr (std::is_same_v<T, std::string>) {
            return read();
        } else {
            return std::to_string(read());
        }
    } catch (const EVariantOverflowError& e) {
        return "overflow: " + e.Message;
    } catch (const EVariantTypeCastError& e) {
        return "cast: " + e.Message;
    }
}

class VarConv : public ::testing::Test {
  protected:
    // Pins the user default locale to 0x0409 for each test so text such as "2.5" reads with a
    // period, and passes 0 once the test is done.
    void SetUp() override { OverrideUserDefaultLCID(0x0409); }
    void TearDown() override { OverrideUserDefaultLCID(0); }
};

TEST_F(VarConv, ReadsEachKindOfValue) {
    struct Case {
        const char* name;
        OleVariant value;
        const char* boolean;
        const char* integer;
        const char* text;
    };
    // Each row gives the Boolean, Integer and text readings. Empty reads as 0 and "", while Null
    // fails all three. VT_BOOL holding 1 reads like true, as -1. A number in blanks parses but
    // keeps its blanks as text. "$1F" and "0xFFFFFFFF" read as hexadecimal integers, the latter
    // wrapping to -1, yet both fail as Booleans. "$5" reads as 5 either way. "True" and "#FALSE#"
    // are Boolean words, and empty text fails as a number.
    const Case cases[] = {
        {"empty", OleVariant(), "0", "0", ""},
        {"null", OleVariant::Null(),
         "cast: Could not convert variant of type (Null) into type (Boolean)",
         "cast: Could not convert variant of type (Null) into type (Integer)",
         "cast: Could not convert variant of type (Null) into type (String)"},
        {"true", OleVariant::FromBool(true), "1", "-1", "True"},
        {"false", OleVariant::FromBool(false), "0", "0", "False"},
        {"odd true", Typed(VT_BOOL, 1), "1", "-1", "True"},
        {"zero", OleVariant::FromI4(0), "0", "0", "0"},
        {"integer", OleVariant::FromI4(-7), "1", "-7", "-7"},
        {"real half", OleVariant::FromR8(2.5), "1", "2", "2.5"},
        {"real beyond", OleVariant::FromR8(3e9), "1",
         "overflow: Overflow while converting variant of type (Double) into type (Integer)",
         "3000000000"},
        {"currency", Currency(35000), "1", "4", "3.5"},
        {"int64 beyond", Typed(VT_I8, 1LL << 40), "1",
         "overflow: Overflow while converting variant of type (Int64) into type (Integer)",
         "1099511627776"},
        {"longword beyond", Typed(VT_UI4, 0xFFFFFFFFLL), "1",
         "overflow: Overflow while converting variant of type (LongWord) into type (Integer)",
         "4294967295"},
        {"number text", Text(u" 12 "), "1", "12", " 12 "},
        {"rounded text", Text(u"2.5"), "1", "2", "2.5"},
        {"text beyond", Text(u"99999999999"), "1",
         "overflow: Overflow while converting variant of type (OleStr) into type (Integer)",
         "99999999999"},
        {"Pascal hexadecimal", Text(u"$1F"),
         "cast: Could not convert variant of type (OleStr) "
         "into type (Boolean)",
         "31", "$1F"},
        {"C hexadecimal", Text(u"0xFFFFFFFF"),
         "cast: Could not convert variant of type (OleStr) into type (Boolean)", "-1",
         "0xFFFFFFFF"},
        {"hexadecimal beyond", Text(u"0x100000000"),
         "cast: Could not convert variant of type (OleStr) into type (Boolean)",
         "overflow: Overflow while converting variant of type (OleStr) into type (Integer)",
         "0x100000000"},
        {"currency text", Text(u"$5"), "1", "5", "$5"},
        {"true text", Text(u"True"), "1", "1", "True"},
        {"false text", Text(u"#FALSE#"), "0", "0", "#FALSE#"},
        {"other text", Text(u"abc"),
         "cast: Could not convert variant of type (OleStr) into type (Boolean)",
         "cast: Could not convert variant of type (OleStr) into type (Integer)", "abc"},
        {"empty text", Text(u""),
         "cast: Could not convert variant of type (OleStr) into type (Boolean)",
         "cast: Could not convert variant of type (OleStr) into type (Integer)", ""},
        {"error", OleVariant::Missing(),
         "cast: Could not convert variant of type (Error) into type (Boolean)",
         "cast: Could not convert variant of type (Error) into type (Integer)",
         "cast: Could not convert variant of type (Error) into type (String)"},
    };
    // Each value is read three ways through Outcome, and the row's name is streamed into any
    // failure to identify it.
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome<bool>([&] { return VarToBoolean(c.value); }), c.boolean) << c.name;
        EXPECT_EQ(Outcome<LONG>([&] { return VarToInteger(c.value); }), c.integer) << c.name;
        EXPECT_EQ(Outcome<std::string>([&] { return VarToAnsiString(c.value); }), c.text) << c.name;
    }
}

// The VT_BYREF variant points at number, and every reading goes through the pointer. VarNegate's
// -42 is the bitwise not of 41, not its arithmetic negative.
TEST_F(VarConv, ReadsReferencesAsTheirValues) {
    LONG number = 41;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &number;
    const OleVariant reference(byRef);
    EXPECT_EQ(VarToInteger(reference), 41);
    EXPECT_TRUE(VarToBoolean(reference));
    EXPECT_EQ(VarToAnsiString(reference), "41");
    EXPECT_EQ(VarNegate(reference).Raw().lVal, -42);
}

TEST_F(VarConv, NegatesAsTheLoginRuleNeedsIt) {
    struct Case {
        const char* name;
        OleVariant value;
        VARTYPE type;
        LONGLONG bits;  // the negation's value in its own type
    };
    // Negation is a bitwise not in the operand's own type: true (-1) becomes 0, byte 5 becomes 250
    // and word 0 becomes 65535. A non-zero VT_BOOL such as 1 counts as true, so it also gives 0
    // rather than -2. Empty, reals and numeric text are first read as a 32-bit integer: empty
    // gives ~0 = -1, 2.5 rounds to 2 and gives -3, and "-1" gives 0. The text "True" stays a
    // Boolean.
    const Case cases[] = {
        {"true", OleVariant::FromBool(true), VT_BOOL, 0},
        {"false", OleVariant::FromBool(false), VT_BOOL, -1},
        {"odd true is still true", Typed(VT_BOOL, 1), VT_BOOL, 0},
        {"integer -1", OleVariant::FromI4(-1), VT_I4, 0},
        {"integer 1", OleVariant::FromI4(1), VT_I4, -2},
        {"byte", Typed(VT_UI1, 5), VT_UI1, 250},
        {"word", Typed(VT_UI2, 0), VT_UI2, 65535},
        {"shortint", Typed(VT_I1, 5), VT_I1, -6},
        {"empty", OleVariant(), VT_I4, -1},
        {"real", OleVariant::FromR8(2.5), VT_I4, -3},
        {"text number", Text(u"-1"), VT_I4, 0},
        {"text word", Text(u"True"), VT_BOOL, 0},
    };
    for (const Case& c : cases) {
        const OleVariant negated = VarNegate(c.value);
        EXPECT_EQ(negated.Type(), c.type) << c.name;
        const VARIANT& v = negated.Raw();
        // Reads the member matching the expected type so signs come out right; the VT_I1 char is
        // cast to signed char before widening.
        const LONGLONG bits = c.type == VT_UI1    ? v.bVal
                              : c.type == VT_UI2  ? v.uiVal
                              : c.type == VT_I1   ? static_cast<signed char>(v.cVal)
                              : c.type == VT_BOOL ? v.boolVal
                                                  : v.lVal;
        EXPECT_EQ(bits, c.bits) << c.name;
    }
    // Null negates to Null. Text that is no number fails at negation, not at the Boolean reading,
    // so the error names the Integer conversion; 1e10 overflows that same 32-bit step.
    EXPECT_TRUE(VarNegate(OleVariant::Null()).IsNull());
    EXPECT_EQ(Outcome<bool>([] { return VarToBoolean(VarNegate(Text(u"abc"))); }),
              "cast: Could not convert variant of type (OleStr) into type (Integer)");
    EXPECT_EQ(Outcome<bool>([] { return VarToBoolean(VarNegate(OleVariant::FromR8(1e10))); }),
              "overflow: Overflow while converting variant of type (Double) into type (Integer)");
}

TEST_F(VarConv, ReadsTextInTheUsersLocale) {
    // Switches to a locale with a comma as decimal separator: "1,5" reads as 1.5 and rounds to 2,
    // 2.5 is written "2,5", and "0,0" reads as zero, so false. Text with non-ASCII letters comes
    // back unchanged.
    OverrideUserDefaultLCID(0x2C0A);
    EXPECT_EQ(VarToInteger(Text(u"1,5")), 2);
    EXPECT_EQ(VarToAnsiString(OleVariant::FromR8(2.5)), "2,5");
    EXPECT_FALSE(VarToBoolean(Text(u"0,0")));
    EXPECT_EQ(VarToAnsiString(Text(u"Compañía")), "Compañía");
}

TEST(VarTypeAsText, NamesTypesAsAPascalProgramDoes) {
    // VT_I2 is named Smallint and VT_UI4 LongWord. The VT_ARRAY and VT_BYREF flags become prefixes
    // before the base name, and a type with no name is written as $ followed by four hexadecimal
    // digits.
    const std::pair<VARTYPE, const char*> cases[] = {
        {VT_EMPTY, "Empty"},
        {VT_I2, "Smallint"},
        {VT_BSTR, "OleStr"},
        {VT_UI4, "LongWord"},
        {VT_DECIMAL, "Decimal"},
        {VT_ARRAY | VT_VARIANT, "Array Variant"},
        {VT_BYREF | VT_I4, "ByRef Integer"},
        {0x0FFE, "$0FFE"},
    };
    for (const auto& [vt, name] : cases) {
        EXPECT_EQ(VarTypeAsText(vt), name) << vt;
    }
}

TEST(VarInvalidOp, RaisesTheVariantError) {
    // The return inside the handler is the passing path; reaching FAIL means VarInvalidOp returned
    // normally.
    try {
        VarInvalidOp();
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message, "Invalid variant operation");
        return;
    }
    FAIL() << "no error raised";
}

}  // namespace
