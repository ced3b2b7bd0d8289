// Cell values through automation variants: what each column type accepts, the error ADO
// gives for what it does not, and the value read back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "XmlTestSupport.h"
#include "ado/model/Rowset.h"
#include "base/Text.h"

namespace {

using testsupport::Make;
using testsupport::Str;

// A variant as "type:value", enough to tell results apart.
std::string Show(const VARIANT& v) {
    // Each branch prefixes the value with its variant type, so 12 held as an i4 shows "i4:12"
    // while the same number held as an i8 shows "i8:12" and fails the comparison; a type with no
    // branch falls back to "vt" plus its numeric tag, so an unexpected type still shows up in the
    // mismatch.
    switch (v.vt) {
        case VT_NULL:
            return "null";
        case VT_EMPTY:
            return "empty";
        case VT_BSTR:
            return "str:" + Utf16ToUtf8(BstrView(v.bstrVal));
        case VT_I1:
            return "i1:" + std::to_string(static_cast<int>(v.cVal));
        case VT_UI1:
            return "ui1:" + std::to_string(v.bVal);
        case VT_I2:
            return "i2:" + std::to_string(v.iVal);
        case VT_I4:
            return "i4:" + std::to_string(v.lVal);
        case VT_I8:
            return "i8:" + std::to_string(v.llVal);
        case VT_UI8:
            return "ui8:" + std::to_string(v.ullVal);
        case VT_R8:
            // std::to_string prints a double with six decimals, which is why the expected strings
            // read "r8:0.250000" and "date:1.500000".
            return "r8:" + std::to_string(v.dblVal);
        case VT_CY:
            // Currency is shown as its raw 64-bit integer, which is the amount times 10000, so
            // 12.5 shows as "cy:125000".
            return "cy:" + std::to_string(v.cyVal.int64);
        case VT_BOOL:
            return std::string("bool:") + (v.boolVal ? "true" : "false");
        case VT_DATE:
            return "date:" + std::to_string(v.date);
        case VT_DECIMAL:
            // Only Lo64, the sign and the scale are shown, so every decimal case keeps its
            // mantissa below 2^64; a mantissa of 12346 with scale 2 shows as "dec:12346e-2",
            // meaning 123.46.
            return "dec:" + std::string(v.decVal.sign ? "-" : "") + std::to_string(v.decVal.Lo64) +
                   "e-" + std::to_string(v.decVal.scale);
        default:
            return "vt" + std::to_string(v.vt);
    }
}

// Builds a decimal from a mantissa and a scale, with Hi32 cleared so that Lo64 is the whole
// mantissa: Dec(123456, 3) is 123.456 and Dec(15, 1) is 1.5.
OleVariant Dec(ULONGLONG lo, BYTE scale, bool negative = false) {
    OleVariant v;
    v.Ptr()->decVal.Lo64 = lo;
    v.Ptr()->decVal.Hi32 = 0;
    v.Ptr()->decVal.scale = scale;
    v.Ptr()->decVal.sign = negative ? DECIMAL_NEG : 0;
    v.Ptr()->vt = VT_DECIMAL;
    return v;
}

// One case of the table below: a single column (type, defined size, and optionally precision and
// scale), the variant put into it, and either the text Show gives for the value read back or the
// error expected.
struct ValueCase {
    const char* name;
    DataTypeEnum type;
    LONG size;
    OleVariant input;
    // "" when the value must be refused with `error`.
    std::string shown;
    // Most refusals report multiple-step errors, so only the cases that expect another error name
    // one.
    AdoError error = AdoError::MultipleStepErrors;
    // A precision of 0 leaves the column's own precision and scale untouched; see the loop below.
    BYTE precision = 0;
    BYTE scale = 0;
};

TEST(CellValues, ConvertOrAreRefusedAsAdoDoes) {
    // Sizes count in the column's own units. The wchar column of size 2 takes one emoji because it
    // is two UTF-16 units. The two Korean characters take 6 bytes in UTF-8, so a char column of 4
    // refuses them and one of 7 pads them with a single space. A binary column of 3 pads "ff" with
    // zero bytes to "ff0000". The double 2.5 becomes 2 in an integer column, so halves do not
    // simply round up.
    const ValueCase cases[] = {
        {"integer from text", adInteger, 0, Str(u"12"), "i4:12"},
        {"integer from a double rounds", adInteger, 0, OleVariant::FromR8(2.5), "i4:2"},
        {"integer overflow", adInteger, 0, OleVariant::FromR8(3e10), ""},
        {"integer from words", adInteger, 0, Str(u"abc"), ""},
        {"tinyint range", adTinyInt, 0, OleVariant::FromI4(-128), "i1:-128"},
        {"tinyint overflow", adTinyInt, 0, OleVariant::FromI4(200), ""},
        {"unsigned tinyint", adUnsignedTinyInt, 0, OleVariant::FromI4(255), "ui1:255"},
        {"unsigned below zero", adUnsignedBigInt, 0, OleVariant::FromI4(-1), ""},
        {"bigint", adBigInt, 0, Make(VT_I8, int64_t{-9223372036854775807 - 1}),
         "i8:-9223372036854775808"},
        {"boolean from text", adBoolean, 0, Str(u"True"), "bool:true"},
        {"boolean from a number", adBoolean, 0, OleVariant::FromI4(5), "bool:true"},
        {"currency from text", adCurrency, 0, Str(u"12.5"), "cy:125000"},
        {"double", adDouble, 0, OleVariant::FromR8(0.25), "r8:0.250000"},
        {"date", adDate, 0, Make(VT_DATE, 1.5), "date:1.500000"},
        {"date out of range", adDate, 0, Make(VT_DATE, 3e6), ""},
        {"db date drops the time", adDBDate, 0, Make(VT_DATE, 1.75), "date:1.000000"},
        {"db time drops the day", adDBTime, 0, Make(VT_DATE, 1.75), "date:0.750000"},
        {"timestamp keeps milliseconds", adDBTimeStamp, 0, Make(VT_DATE, 0.5), "date:0.500000"},
        {"file time before 1601", adFileTime, 0, Make(VT_DATE, -200000.0), ""},
        {"varwchar", adVarWChar, 5, Str(u"caf\u00e9"), "str:caf\u00e9"},
        {"varwchar too long", adVarWChar, 3, Str(u"abcd"), ""},
        {"wchar is padded", adWChar, 5, Str(u"ab"), "str:ab   "},
        {"wchar counts UTF-16 units", adWChar, 2, Str(u"\U0001F600"), "str:\U0001F600"},
        {"char counts UTF-8 bytes", adChar, 4, Str(u"\ud55c\uad6d"), ""},
        {"char is padded in bytes", adChar, 7, Str(u"\ud55c\uad6d"), "str:\ud55c\uad6d "},
        {"bstr is unbounded", adBSTR, 0, Str(u"long enough"), "str:long enough"},
        {"number into text", adVarWChar, 10, OleVariant::FromI4(42), "str:42"},
        {"guid", adGUID, 0, Str(u"{01234567-89ab-cdef-0123-456789ABCDEF}"),
         "str:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"guid without braces", adGUID, 0, Str(u"01234567-89ab-cdef-0123-456789ABCDEF"), ""},
        {"binary from hex", adVarBinary, 4, Str(u"0A0b"), "str:0a0b"},
        {"binary is padded", adBinary, 3, Str(u"ff"), "str:ff0000"},
        {"binary too long", adVarBinary, 1, Str(u"0102"), ""},
        {"binary odd digits", adVarBinary, 4, Str(u"123"), ""},
        {"numeric rounds to its scale", adNumeric, 0, Dec(123456, 3), "dec:12346e-2",
         AdoError::MultipleStepErrors, 5, 2},
        {"numeric over its precision", adNumeric, 0, Dec(123456, 2), "",
         AdoError::MultipleStepErrors, 5, 2},
        {"decimal keeps a shorter scale", adDecimal, 0, Dec(15, 1), "dec:15e-1",
         AdoError::MultipleStepErrors, 9, 4},
        {"numeric from text", adNumeric, 0, Str(u"-1.5"), "dec:-150e-2",
         AdoError::MultipleStepErrors, 9, 2},
        {"variant keeps numbers", adVariant, 0, Make(VT_UI8, uint64_t{18446744073709551615u}),
         "ui8:18446744073709551615"},
        {"variant keeps empty", adVariant, 0, OleVariant(), "empty"},
        {"variant refuses text", adVariant, 0, Str(u"text"), "", AdoError::UnsupportedConversion},
        {"objects convert to nothing", adInteger, 0, OleVariant::FromUnknown(nullptr), "",
         AdoError::UnsupportedConversion},
        {"null into a nullable column", adInteger, 0, OleVariant::Null(), "null"},
    };
    // Each case gets a fresh rowset with one nullable column and one new row, so every cell starts
    // as null and no case can see another's value.
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rowset rowset;
        // The column is nullable so that the null case is accepted and a refused value can be seen
        // to leave the cell null.
        ASSERT_TRUE(rowset.AppendField("F", c.type, c.size, adFldIsNullable).Ok());
        // With precision 5 and scale 2, 123.456 is rounded to 123.46 (shown as 12346e-2), but
        // 1234.56 needs six digits and is refused; a shorter scale is kept, so 1.5 in a scale-4
        // decimal stays 15e-1.
        if (c.precision) {
            rowset.MutableField(0).Precision = c.precision;
            rowset.MutableField(0).NumericScale = c.scale;
        }
        const RowId row = rowset.AddRow();
        // The result is kept and the cell is read back whatever it says, so both branches below
        // can check what the cell holds afterwards.
        const AdoResult r = rowset.SetValue(row, 0, c.input.Raw());
        OleVariant back;
        ASSERT_TRUE(rowset.GetValue(row, 0, back.Ptr()).Ok());
        if (c.shown.empty()) {
            // A refusal must match ADO in both its numeric code and its description text.
            EXPECT_EQ(r.Code, AdoErrorCode(c.error)) << r.Detail;
            EXPECT_EQ(r.Description, AdoErrorDescription(c.error));
            // A refused value leaves the cell as it was.
            EXPECT_EQ(Show(back.Raw()), c.type == adVariant ? "empty" : "null");
        } else {
            // Accepted values must convert exactly to the expected type and value, not merely
            // succeed.
            EXPECT_TRUE(r.Ok()) << r.Detail;
            EXPECT_EQ(Show(back.Raw()), c.shown);
        }
    }
}

// CheckValue tests a value against a column without storing it. ID has no nullability flag, so it
// refuses both null and empty with DB_E_ERRORSOCCURRED, while the MAYBE column, flagged
// adFldMayBeNull, takes a null.
TEST(CellValues, NullIsRefusedWhereTheColumnForbidsIt) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("ID", adInteger, 0, adFldUnspecified).Ok());
    ASSERT_TRUE(rowset.AppendField("MAYBE", adInteger, 0, adFldMayBeNull).Ok());
    const RowId row = rowset.AddRow();
    EXPECT_EQ(rowset.CheckValue(0, OleVariant::Null().Raw()).Code, DB_E_ERRORSOCCURRED);
    EXPECT_EQ(rowset.CheckValue(0, OleVariant().Raw()).Code, DB_E_ERRORSOCCURRED);
    EXPECT_TRUE(rowset.SetValue(row, 1, OleVariant::Null().Raw()).Ok());
}

TEST(CellValues, ActualSizeCountsInTheUnitsOfTheType) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("W", adVarWChar, 10, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("A", adVarChar, 10, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("B", adVarBinary, 10, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("I", adInteger, 0, adFldIsNullable).Ok());
    const RowId row = rowset.AddRow();
    ASSERT_TRUE(rowset.SetValue(row, 0, Str(u"\u00e9\U0001F600").Raw()).Ok());
    ASSERT_TRUE(rowset.SetValue(row, 1, Str(u"\u00e9").Raw()).Ok());
    ASSERT_TRUE(rowset.SetValue(row, 2, Str(u"010203").Raw()).Ok());
    EXPECT_EQ(rowset.ActualSize(row, 0), 3);
    EXPECT_EQ(rowset.ActualSize(row, 1), 2);
    EXPECT_EQ(rowset.ActualSize(row, 2), 3);
    EXPECT_EQ(rowset.ActualSize(row, 3), 0);
    ASSERT_TRUE(rowset.SetValue(row, 3, OleVariant::FromI4(1).Raw()).Ok());
    EXPECT_EQ(rowset.ActualSize(row, 3), 4);
}

// The value is read through the VT_BYREF pointer when it is set, so reading it back gives a plain
// i4 of 77 and not a reference.
TEST(CellValues, ByReferenceValuesAreRead) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("I", adInteger, 0, 0).Ok());
    const RowId row = rowset.AddRow();
    LONG target = 77;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    ASSERT_TRUE(rowset.SetValue(row, 0, ref).Ok());
    OleVariant back;
    ASSERT_TRUE(rowset.GetValue(row, 0, back.Ptr()).Ok());
    EXPECT_EQ(Show(back.Raw()), "i4:77");
}

}  // namespace

namespace {

TEST(CellValues, TextOfEverySizeIsKeptWhole) {
    // Sizes around the arena's block sizes: small values fill a block, then one larger than
    // the next block's doubling, then one that gets a block of its own.
    RowStore store({adLongVarWChar});
    // Each value is filled with its own letter ('a' plus its index), and the empty value is
    // included, so text that lands in the wrong row or overlaps another value fails the
    // comparison.
    std::vector<std::string> values;
    for (size_t size : {size_t{3000}, size_t{900}, size_t{10000}, size_t{5}, size_t{70000},
                        size_t{300000}, size_t{0}, size_t{65}}) {
        values.push_back(std::string(size, static_cast<char>('a' + values.size())));
    }
    for (const std::string& value : values) {
        // The check loop assumes that Append hands out row ids 0, 1, 2 and so on in order.
        store.PutText(store.Append(), 0, value);
    }
    for (RowId row = 0; row < values.size(); ++row) {
        EXPECT_EQ(store.Text(row, 0), values[row]);
    }
}

}  // namespace
