/*
 * Converts between OLE DATE values, 100-ns file-time ticks and broken-down DbTimestamp parts by
 * counting whole days from each format's epoch with the civil calendar helpers and carrying the
 * time of day separately. FromDate and FromFileTime split a count into a calendar day and a time;
 * ToDate and ToFileTime validate the parts and rebuild the count.
 */
#include "ado/model/DateParts.h"

#include <cmath>

#include "base/Calendar.h"

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

int64_t DateEpochDays() {
    return DaysFromCivil(1899, 12, 30);
}
int64_t FileTimeEpochDays() {
    return DaysFromCivil(1601, 1, 1);
}

}  // namespace

bool DateParts::IsValid(const DbTimestamp& ts) {
    return IsValidDay(ts.Year, ts.Month, ts.Day) && ts.Hour < 24 && ts.Minute < 60 &&
           ts.Second < 60 && ts.Fraction < 1'000'000'000u;
}

// Parts are written to out only on success; a false return leaves out unchanged.
bool DateParts::FromDate(DATE date, bool milliseconds, DbTimestamp& out) {
    if (!std::isfinite(date) || date < kMinDate - 1 || date > kMaxDate + 1) {
        return false;
    }
    const double whole = std::trunc(date);
    int64_t days = static_cast<int64_t>(whole);
    // A negative DATE keeps its time as a forward fraction from that day's midnight: -1.25
    // truncates to day -1 with fraction 0.25, which is 06:00 on 1899-12-29.
    const double fraction = std::fabs(date - whole);
    int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    if (!milliseconds) {
        // Without milliseconds, rounds to the nearest whole second: 1499 ms gives 1999 / 1000 *
        // 1000 = 1000.
        ms = (ms + 500) / 1000 * 1000;
    }
    if (ms >= kMsPerDay) {
        // Rounded up to the next midnight: the next calendar day, for negative days too (the
        // fraction counts forward from the day's midnight either way).
        ms -= kMsPerDay;
        days += 1;
    }
    int64_t year;
    unsigned month, day;
    CivilFromDays(days + DateEpochDays(), year, month, day);
    // The year check is the real range rule; the earlier DATE bound only keeps the day count sane.
    if (year < 100 || year > 9999) {
        return false;
    }
    out.Year = static_cast<int16_t>(year);
    out.Month = static_cast<uint16_t>(month);
    out.Day = static_cast<uint16_t>(day);
    const int64_t seconds = ms / 1000;
    out.Hour = static_cast<uint16_t>(seconds / 3600);
    out.Minute = static_cast<uint16_t>(seconds / 60 % 60);
    out.Second = static_cast<uint16_t>(seconds % 60);
    // Milliseconds become nanoseconds, so Fraction is always a multiple of 1,000,000 here.
    out.Fraction = static_cast<uint32_t>(ms % 1000) * 1'000'000u;
    return true;
}

bool DateParts::ToDate(const DbTimestamp& ts, DATE& out) {
    return IsValid(ts) && ValidToDate(ts, out);
}

bool DateParts::ValidToDate(const DbTimestamp& ts, DATE& out) {
    if (ts.Year < 100 || ts.Year > 9999) {
        return false;
    }
    const int64_t days = DaysFromCivil(ts.Year, ts.Month, ts.Day) - DateEpochDays();
    const double time =
        (static_cast<double>(ts.Hour * 3600 + ts.Minute * 60 + ts.Second) + ts.Fraction / 1e9) /
        static_cast<double>(kSecondsPerDay);
    // Mirrors FromDate's sign rule: 1899-12-29 06:00 gives days -1 and time 0.25, so -1 - 0.25 =
    // -1.25.
    out = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

bool DateParts::FromFileTime(FileTimeTicks ticks, DbTimestamp& out) {
    // Ticks are unsigned, so no value falls before 1601; only the upper year limit can fail.
    const uint64_t seconds = ticks.Ticks / kTicksPerSecond;
    const auto days = static_cast<int64_t>(seconds / kSecondsPerDay);
    int64_t year;
    unsigned month, day;
    CivilFromDays(days + FileTimeEpochDays(), year, month, day);
    if (year > 30827) {
        return false;
    }
    const auto secondOfDay = static_cast<unsigned>(seconds % kSecondsPerDay);
    out.Year = static_cast<int16_t>(year);
    out.Month = static_cast<uint16_t>(month);
    out.Day = static_cast<uint16_t>(day);
    out.Hour = static_cast<uint16_t>(secondOfDay / 3600);
    out.Minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    out.Second = static_cast<uint16_t>(secondOfDay % 60);
    out.Fraction = static_cast<uint32_t>(ticks.Ticks % kTicksPerSecond) * 100u;
    return true;
}

bool DateParts::ToFileTime(const DbTimestamp& ts, FileTimeTicks& out) {
    if (!IsValid(ts) || ts.Year < 1601 || ts.Year > 30827) {
        return false;
    }
    const int64_t days = DaysFromCivil(ts.Year, ts.Month, ts.Day) - FileTimeEpochDays();
    const int64_t seconds = days * kSecondsPerDay + ts.Hour * 3600 + ts.Minute * 60 + ts.Second;
    // Nanoseconds below 100 are truncated, since a tick is 100 ns.
    out.Ticks = static_cast<uint64_t>(seconds) * kTicksPerSecond + ts.Fraction / 100;
    return true;
}
