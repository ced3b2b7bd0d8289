// Typed text is read by the locale's strict rules: a group separator only between groups of
// three digits of the integer part, dates only in the locale's day and month order with a
// two- or four-digit year, and every refusal with the field's own message. What every cell
// shows reads back to the same value in each locale.

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "db/ADODataSet.h"
#include "db/StrictText.h"

namespace {

// One field of each kind the reader tells apart: double, currency, integer, date and numeric, each
// with its size.
std::vector<FieldSpec> Columns() {
    return {{"Cantidad", adDouble, 8},
            {"Precio", adCurrency, 8},
            {"Renglon", adInteger, 4},
            {"Fecha", adDate, 8},
            {"Importe", adNumeric, 19}};
}

struct StrictCase {
    LCID locale;
    const char* field;
    const char* typed;
    // The empty string works as the refusal flag, tested through its first character.
    const char* stored;  // the value as English text; "" when refused
};

class LocaleReset : public ::testing::Test {
  protected:
    // Runs after each test, passing or failing, so a locale or year set by one test does not reach
    // the next.
    void TearDown() override {
        OverrideUserDefaultLCID(0);
        OverrideCurrentYear(0);
    }
};

class StrictReading : public LocaleReset, public ::testing::WithParamInterface<StrictCase> {};

// Converting with the en-US locale makes expected values read the same whichever locale the test
// set; a failed conversion gives "(no text)", which matches no expected value.
std::string EnglishText(const OleVariant& value) {
    OleVariant text;
    if (FAILED(VariantChangeTypeEx(text.Ptr(), value.Ptr(), LCID_EN_US, 0, VT_BSTR))) {
        return "(no text)";
    }
    return Utf16ToAnsi(BstrView(text.Raw().bstrVal));
}

TEST_P(StrictReading, TakesTheLocalesFormAndRefusesTheRestWithTheFieldsMessage) {
    const StrictCase& c = GetParam();
    OverrideUserDefaultLCID(c.locale);
    // The year is fixed because a date typed without a year takes the current one ("1/2" gives
    // 1/2/2026), and two-digit years are read relative to it in the table: 29 gives 2029, 30 gives
    // 1930.
    OverrideCurrentYear(2026);
    TADODataSet ds("ADODSRenglon");
    // One row with no values, so each field has a record to belong to while its text is read.
    ds.SetRecordset(MakeRecordset(Columns(), {{}}));
    const TField& field = ds.FieldByName(c.field);
    std::string stored;
    std::string error;
    try {
        stored = EnglishText(field.ValueFromText(c.typed));
    } catch (const Exception& e) {
        error = e.Message;
    }
    // A case either parses with no error to the English text, or it is refused with no value.
    if (*c.stored) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(stored, c.stored);
    } else {
        // The message names the kind by data type; double and numeric both end up as "floating
        // point", so Importe "2,5" in English gives "'2,5' is not a valid floating point value for
        // field 'Importe'".
        const char* kind = field.DataType() == adCurrency  ? "currency"
                           : field.DataType() == adInteger ? "integer"
                           : field.DataType() == adDate    ? "date and time"
                                                           : "floating point";
        EXPECT_EQ(error, "'" + std::string(c.typed) + "' is not a valid " + kind +
                             " value for field '" + c.field + "'");
    }
}

constexpr LCID EN = LCID_EN_US;
constexpr LCID AR = LCID_ES_AR;

// In English "1,234,567" is taken but "1234,567" is not, since a separator must come after every
// three digits of the integer part; "12,34" and ",5" fail for the same reason. Argentine cases
// swap the two separators. "1E3" is refused for integers, while "1.5E3" is accepted as a double. A
// date that leaves out the year takes 2026. A time needs no date, but a bare "4" is not taken as a
// time.
INSTANTIATE_TEST_SUITE_P(
    Table, StrictReading,
    ::testing::Values(
        // Groups of three only, in the integer part only.
        StrictCase{EN, "Cantidad", "1,234.5", "1234.5"}, StrictCase{EN, "Cantidad", "2,5", ""},
        StrictCase{EN, "Cantidad", "1.234,50", ""}, StrictCase{EN, "Cantidad", "12,34", ""},
        StrictCase{EN, "Cantidad", "1234,567", ""},
        StrictCase{EN, "Cantidad", "1,234,567", "1234567"}, StrictCase{EN, "Cantidad", "1,", ""},
        StrictCase{EN, "Cantidad", ",5", ""}, StrictCase{EN, "Cantidad", "1.2,3", ""},
        StrictCase{EN, "Cantidad", " -0.25 ", "-0.25"}, StrictCase{EN, "Cantidad", ".5", "0.5"},
        StrictCase{EN, "Cantidad", "1.5E3", "1500"}, StrictCase{EN, "Cantidad", "1e", ""},
        StrictCase{EN, "Cantidad", "-", ""}, StrictCase{EN, "Cantidad", "1 000", ""},
        StrictCase{EN, "Cantidad", "(5)", ""}, StrictCase{AR, "Cantidad", "2.5", ""},
        StrictCase{AR, "Cantidad", "2,5", "2.5"}, StrictCase{AR, "Cantidad", "1.234,50", "1234.5"},
        StrictCase{AR, "Cantidad", "1,234.5", ""},
        StrictCase{AR, "Cantidad", "1.234.567", "1234567"},
        // Currency: the symbol once, before or after; integers: no fraction at all.
        StrictCase{EN, "Precio", "$1,234.50", "1234.5"}, StrictCase{EN, "Precio", "-$3", "-3"},
        StrictCase{EN, "Precio", "3 $", "3"}, StrictCase{EN, "Precio", "$3$", ""},
        StrictCase{EN, "Precio", "2,5", ""}, StrictCase{AR, "Precio", "$ 2,5", "2.5"},
        StrictCase{AR, "Precio", "2.50", ""}, StrictCase{EN, "Renglon", "1,234", "1234"},
        StrictCase{EN, "Renglon", "2.5", ""}, StrictCase{EN, "Renglon", "2,5", ""},
        StrictCase{AR, "Renglon", "2,5", ""}, StrictCase{AR, "Renglon", "1.000", "1000"},
        StrictCase{EN, "Renglon", "1E3", ""}, StrictCase{EN, "Importe", "1,234.5", "1234.5"},
        StrictCase{EN, "Importe", "2,5", ""}, StrictCase{AR, "Importe", "2.5", ""},
        // Dates in the locale's order only; the year in two or four digits.
        StrictCase{EN, "Fecha", "12/31/2026", "12/31/2026"},
        StrictCase{EN, "Fecha", "31/12/2026", ""},
        StrictCase{AR, "Fecha", "31/12/2026", "12/31/2026"},
        StrictCase{AR, "Fecha", "12/31/2026", ""}, StrictCase{AR, "Fecha", "3/2/2026", "2/3/2026"},
        StrictCase{EN, "Fecha", "3/2/2026", "3/2/2026"},
        StrictCase{EN, "Fecha", "1-2-26", "1/2/2026"},
        StrictCase{EN, "Fecha", "1/2/29", "1/2/2029"},
        StrictCase{EN, "Fecha", "1/2/30", "1/2/1930"}, StrictCase{EN, "Fecha", "1/2/126", ""},
        StrictCase{EN, "Fecha", "1/2/2", ""}, StrictCase{EN, "Fecha", "1/2/02026", ""},
        StrictCase{EN, "Fecha", "2/29/2025", ""}, StrictCase{EN, "Fecha", "2/29/2024", "2/29/2024"},
        StrictCase{EN, "Fecha", "1/2", "1/2/2026"}, StrictCase{EN, "Fecha", "1/2-2026", ""},
        StrictCase{EN, "Fecha", "001/2/2026", ""}, StrictCase{EN, "Fecha", "2026/1/2", ""},
        StrictCase{EN, "Fecha", "Jan 2 2026", ""},
        StrictCase{EN, "Fecha", "1/2/2026 4:05:06 PM", "1/2/2026 4:05:06 PM"},
        StrictCase{EN, "Fecha", "1/2/2026 16:05", "1/2/2026 4:05:00 PM"},
        StrictCase{EN, "Fecha", "1/2/2026 13:05 PM", ""},
        StrictCase{EN, "Fecha", "1/2/2026 24:00", ""}, StrictCase{EN, "Fecha", "1/2/2026 4:60", ""},
        StrictCase{EN, "Fecha", "1/2/20264:05", ""}, StrictCase{EN, "Fecha", "4 PM", "4:00:00 PM"},
        StrictCase{EN, "Fecha", "4", ""},
        StrictCase{AR, "Fecha", "3/2/2001 16:05", "2/3/2001 4:05:00 PM"},
        StrictCase{AR, "Fecha", "3/2/2001 4:05 p.m.", "2/3/2001 4:05:00 PM"},
        StrictCase{AR, "Fecha", "30/2/2001", ""}));

// Each value, negative and fractional, integer minimum, date with time, bare time and empty cells,
// is shown in the locale and then read back by the same field.
TEST_F(LocaleReset, WhatEveryCellShowsReadsBackToTheSameValue) {
    for (LCID locale : {EN, AR}) {
        OverrideUserDefaultLCID(locale);
        TADODataSet ds("ADODSRenglon");
        ds.SetRecordset(MakeRecordset(Columns(), {{"1234567.125", "-9876.5", "-2147483648",
                                                   "12/31/1999 11:59:58 PM", "123456789.0123"},
                                                  {"0.001", "0", "7", "1/1/2000", "-0.5"},
                                                  {"", "", "", "4:05:06 AM", ""}}));
        // Every row and column is visited for each locale, so the reading is checked for both.
        for (int row = 0; row < ds.RecordCount(); ++row) {
            for (int column = 0; column < ds.FieldCount(); ++column) {
                const std::string shown = ds.CellText(row, column);
                if (shown.empty()) {
                    // Empty text is not read back, since nothing was shown for it.
                    continue;
                }
                // The current record is moved to row because Value reads the field on the current
                // record, while CellText takes the row as an argument.
                ds.MoveTo(row);
                const OleVariant back = ds.Fields(column).ValueFromText(shown);
                EXPECT_EQ(EnglishText(back), EnglishText(ds.Fields(column).Value()))
                    << "locale " << locale << ", \"" << shown << "\"";
            }
        }
    }
}

}  // namespace
