// What a cell shows for each kind of column, and what typed text becomes: stored as the
// column's type, or refused with a message naming the text and the field while the row
// keeps what it had.

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "base/Exception.h"
#include "db/ADODataSet.h"

namespace {

// One column for each kind of value; the text sizes 10 and 3 are the character limits that the
// table's too-long cases check.
std::vector<FieldSpec> AllKinds() {
    return {
        {"Cantidad", adInteger, 4},   {"Bulto", adUnsignedTinyInt, 1}, {"Corto", adSmallInt, 2},
        {"Articulo", adVarWChar, 10}, {"Codigo", adChar, 3},           {"Precio", adCurrency, 8},
        {"Peso", adDouble, 8},        {"Activo", adBoolean, 2},        {"Fecha", adDate, 8},
        {"Importe", adNumeric, 19},   {"Datos", adVarBinary, 16}};
}

struct TypedCase {
    const char* field;
    const char* typed;
    const char* shown;  // the cell's text afterwards
    const char* error;  // "" when accepted
};

class TypedText : public ::testing::TestWithParam<TypedCase> {};

// The row starts with one value per column. The text shown before typing is kept so that a refusal
// can be checked against it, and an accepted value is posted and read again.
TEST_P(TypedText, IsStoredAsTheColumnsTypeOrRefused) {
    const TypedCase& c = GetParam();
    TADODataSet ds("ADODSRenglon");
    ds.SetRecordset(MakeRecordset(
        AllKinds(), {{"5", "6", "7", "old", "abc", "1.5", "2.25", "True", "1/2/2024", "3", ""}}));
    ds.Edit();
    TField& field = ds.FieldByName(c.field);
    std::string before = field.Text();
    std::string error;
    try {
        field.SetText(c.typed);
    } catch (const Exception& e) {
        error = e.Message;
    }
    EXPECT_EQ(error, c.error);
    // *c.error is true for a non-empty message, so a refusal expects the old text and an
    // acceptance expects the shown one.
    EXPECT_EQ(field.Text(), *c.error ? before : c.shown);
    if (*c.error) {
        EXPECT_FALSE(ds.Modified()) << "a refused text leaves the row as it was";
    } else {
        ds.Post();
        EXPECT_EQ(field.Text(), c.shown) << "the recordset holds the same value";
    }
}

// Ranges follow each column's integer type: "300" in the one-byte Bulto is outside 0 to 255.
// Articulo counts characters, so ten characters, nine of them ñ, pass, while the eleven of "ñandú
// ñandú" are refused. Booleans read back as "True" or "False", so "0" shows "False". Spaces around
// an integer are dropped, empty text is accepted and shows blank, and the binary Datos refuses any
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedText,
    ::testing::Values(
        TypedCase{"Cantidad", "42", "42", ""}, TypedCase{"Cantidad", " -3 ", "-3", ""},
        TypedCase{"Cantidad", "", "", ""},
        TypedCase{"Cantidad", "abc", "", "'abc' is not a valid integer value for field 'Cantidad'"},
        TypedCase{"Cantidad", "3000000000", "",
                  "'3000000000' is not a valid value for field 'Cantidad'. The allowed range "
                  "is -2147483648 to 2147483647"},
        TypedCase{"Bulto", "300", "",
                  "'300' is not a valid value for field 'Bulto'. The allowed range is 0 to 255"},
        TypedCase{"Corto", "-40000", "",
                  "'-40000' is not a valid value for field 'Corto'. The allowed range is "
                  "-32768 to 32767"},
        TypedCase{"Articulo", "ABCDEFGHIJ", "ABCDEFGHIJ", ""},
        TypedCase{"Articulo", "ñandú ñandú", "",
                  "'ñandú ñandú' is too long for field 'Articulo': at most 10 characters"},
        TypedCase{"Articulo", "ñññññññññn", "ñññññññññn", ""},
        TypedCase{"Codigo", "abcd", "",
                  "'abcd' is too long for field 'Codigo': at most 3 characters"},
        TypedCase{"Precio", "12.5", "12.5", ""},
        TypedCase{"Precio", "x", "", "'x' is not a valid currency value for field 'Precio'"},
        TypedCase{"Peso", "1.125", "1.125", ""},
        TypedCase{"Peso", "pesado", "",
                  "'pesado' is not a valid floating point value for field 'Peso'"},
        TypedCase{"Activo", "false", "False", ""}, TypedCase{"Activo", "0", "False", ""},
        TypedCase{"Activo", "quizás", "",
                  "'quizás' is not a valid boolean value for field 'Activo'"},
        TypedCase{"Fecha", "3/4/2025", "3/4/2025", ""},
        TypedCase{"Fecha", "nunca", "",
                  "'nunca' is not a valid date and time value for field 'Fecha'"},
        TypedCase{"Importe", "12", "12", ""},
        TypedCase{"Importe", "diez", "",
                  "'diez' is not a valid floating point value for field 'Importe'"},
        TypedCase{"Datos", "00", "", "Field 'Datos' cannot be modified"}));

TEST(ShownText, EachKindOfValueReadsAsAPersonWouldTypeIt) {
    TADODataSet ds("ADODSRenglon");
    ds.SetRecordset(MakeRecordset(
        AllKinds(),
        {{"5", "6", "7", "old", "abc", "1.5", "2.25", "True", "1/2/2024", "3", ""}, {}}));
    std::vector<std::string> first, second;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        first.push_back(ds.CellText(0, i));
        second.push_back(ds.CellText(1, i));
    }
    // Each value reads back exactly as it was given in the row.
    EXPECT_EQ(first, (std::vector<std::string>{"5", "6", "7", "old", "abc", "1.5", "2.25", "True",
                                               "1/2/2024", "3", ""}));
    EXPECT_EQ(second, std::vector<std::string>(AllKinds().size(), "")) << "nulls show blank";
    // Currency counts as numeric and text does not; the binary column cannot be edited as text.
    EXPECT_TRUE(ds.FieldByName("Precio").IsNumeric());
    EXPECT_FALSE(ds.FieldByName("Articulo").IsNumeric());
    EXPECT_FALSE(ds.FieldByName("Datos").CanEditAsText());
}

}  // namespace
