#pragma once
// Calendar arithmetic for the date and time columns: the automation DATE (days since
// 1899-12-30, the time of day as the fraction, which counts forward from midnight even for
// negative days), the broken-down timestamp the XML format writes, and FILETIME ticks.
// Proleptic Gregorian calendar throughout, as the platform's conversions use it.

#include <cstdint>

#include "ado/model/CellTypes.h"
#include "com/Types.h"

class DateParts {
  public:
    // The automation DATE's own range: 0100-01-01 .. 9999-12-31 23:59:59.
    static constexpr DATE kMinDate = -657434.0;
    static constexpr DATE kMaxDate = 2958465.99999999;

    // A DATE as a timestamp, rounded to whole seconds (`milliseconds` false: what adDate
    // keeps) or to whole milliseconds (the DATE's own resolution); false when the DATE is
    // not finite or outside the DATE range.
    [[nodiscard]] static bool FromDate(DATE date, bool milliseconds, DbTimestamp& out);
    // The DATE of a timestamp (the fraction rounded to DATE's precision); false for a
    // timestamp outside the DATE range.
    [[nodiscard]] static bool ToDate(const DbTimestamp& ts, DATE& out);
    // The same for a timestamp already known to be a valid calendar date and time (IsValid):
    // only the year range is checked.
    [[nodiscard]] static bool ValidToDate(const DbTimestamp& ts, DATE& out);

    // FILETIME ticks (100 ns since 1601-01-01) and timestamps; false when out of range
    // (years 1601 .. 30827) or not a valid date.
    [[nodiscard]] static bool FromFileTime(FileTimeTicks ticks, DbTimestamp& out);
    [[nodiscard]] static bool ToFileTime(const DbTimestamp& ts, FileTimeTicks& out);

    // Whether the fields name a real day (base/Calendar.h) and time (hour 0..23, minute and
    // second 0..59, fraction below one second).
    [[nodiscard]] static bool IsValid(const DbTimestamp& ts);
};
