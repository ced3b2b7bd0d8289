// The calendar and decimal arithmetic under the date and numeric columns, at the edges the
// fixtures do not reach: negative dates that round across midnight, the DATE range, file
// times, decimal text at the 96-bit and 28-decimal limits, and rounding when rescaling.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ado/model/DateParts.h"
#include "ado/model/DecimalValue.h"
#include "ado/xml/ValueFormat.h"

namespace {

// Date writes into a buffer of the formatter's fixed size and returns the count written, so an
// empty string means it refused the value.
std::string DateText(DATE date) {
    char out[ValueFormat::kBufferSize];
    const size_t n = ValueFormat::Date(date, out);
    return std::string(out, n);
}

TEST(DateParts, RoundDatesToSecondsAcrossMidnightBothSidesOfDayZero) {
    const std::pair<DATE, const char*> cases[] = {
        {0.0, "1899-12-30T00:00:00"},
        {-0.5, "1899-12-30T12:00:00"},
        {-1.5, "1899-12-29T12:00:00"},
        {1.0 - 1e-9, "1899-12-31T00:00:00"},
        {-1.0 - (1.0 - 1e-9), "1899-12-30T00:00:00"},
        {DateParts::kMinDate, "0100-01-01T00:00:00"},
        {2958465.999988426, "9999-12-31T23:59:59"},
        {45000.25, "2023-03-15T06:00:00"},
    };
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateText(date), text);
    }
    // NaN and 3e6, which lies past the largest case here, both produce no text.
    EXPECT_EQ(DateText(std::nan("")), "");
    EXPECT_EQ(DateText(3e6), "");
}

// Each date must come back from a DbTimestamp within 1e-9 of a day, on both sides of day zero.
TEST(DateParts, ConvertTimestampsAndFileTimesBothWays) {
    for (const DATE date : {-657434.0, -1.25, 0.0, 0.75, 36526.5, 2958465.0}) {
        SCOPED_TRACE(date);
        DbTimestamp ts;
        ASSERT_TRUE(DateParts::FromDate(date, true, ts));
        DATE back;
        ASSERT_TRUE(DateParts::ToDate(ts, back));
        EXPECT_NEAR(back, date, 1e-9);
    }
    // The file-time epoch, 1601-01-01, is tick 0, and any earlier day is refused rather than
    // wrapped.
    const DbTimestamp first{1601, 1, 1, 0, 0, 0, 0};
    FileTimeTicks ticks;
    ASSERT_TRUE(DateParts::ToFileTime(first, ticks));
    EXPECT_EQ(ticks.Ticks, 0u);
    const DbTimestamp quarter{2026, 6, 12, 14, 30, 15, 250000000};
    ASSERT_TRUE(DateParts::ToFileTime(quarter, ticks));
    DbTimestamp back;
    ASSERT_TRUE(DateParts::FromFileTime(ticks, back));
    // A quarter of a second, given in nanoseconds, must survive the trip through ticks unchanged.
    EXPECT_EQ(back.Fraction, 250000000u);
    EXPECT_EQ(back.Second, 15);
    EXPECT_FALSE(DateParts::ToFileTime(DbTimestamp{1600, 12, 31, 0, 0, 0, 0}, ticks));
    // 2023 is not a leap year; 2024 is, and its last nanosecond of the day is still valid.
    EXPECT_FALSE(DateParts::IsValid(DbTimestamp{2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_TRUE(DateParts::IsValid(DbTimestamp{2024, 2, 29, 23, 59, 59, 999999999}));
}

// 79228162514264337593543950335 is 2^96-1, the largest value a 96-bit mantissa holds, so one more
// is refused; 29 decimal places are rounded to 28, so ...15 becomes ...2.
TEST(DecimalValue, ParsesFormatsAndRescalesAtTheLimits) {
    struct Case {
        const char* text;
        bool ok;
        const char* formatted;
    };
    const Case cases[] = {
        {"0", true, "0"},
        {"-0.00", true, "0.00"},
        {".5", true, "0.5"},
        {"5.", true, "5"},
        {"79228162514264337593543950335", true, "79228162514264337593543950335"},
        {"79228162514264337593543950336", false, ""},
        {"0.00000000000000000000000000015", true, "0.0000000000000000000000000002"},
        {"1e5", false, ""},
        {"", false, ""},
        {"-", false, ""},
        {"1.2.3", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DECIMAL d;
        ASSERT_EQ(DecimalValue::Parse(c.text, d), c.ok);
        if (c.ok) {
            EXPECT_EQ(DecimalValue::Format(d), c.formatted);
        }
    }
    DECIMAL d;
    ASSERT_TRUE(DecimalValue::Parse("-2.345", d));
    // Rescaling rounds half away from zero, so -2.345 becomes -2.35.
    ASSERT_TRUE(DecimalValue::Rescale(d, 2));
    EXPECT_EQ(DecimalValue::Format(d, false), "-2.35");
    ASSERT_TRUE(DecimalValue::Parse("-0.004", d));
    ASSERT_TRUE(DecimalValue::Rescale(d, 2));
    // -0.004 rounds to zero at scale 2; with the false argument it prints without a sign or a
    // leading zero.
    EXPECT_EQ(DecimalValue::Format(d, false), ".00");
    ASSERT_TRUE(DecimalValue::Parse("79228162514264337593543950335", d));
    // The 29-digit maximum has no room for one more place, so the rescale fails.
    EXPECT_FALSE(DecimalValue::Rescale(d, 1));
    EXPECT_EQ(DecimalValue::Digits(d), 29);
}

}  // namespace
