#include "ado/model/DateParts.h"

#include <cmath>

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

int64_t DateEpochDays() {
    return DateParts::DaysFromCivil(1899, 12, 30);
}
int64_t FileTimeEpochDays() {
    return DateParts::DaysFromCivil(1601, 1, 1);
}

}  // namespace

// H. Hinnant's civil-from-days algorithms (public domain), for the proleptic Gregorian
// calendar.
int64_t DateParts::DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void DateParts::CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

bool DateParts::IsValidDay(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool DateParts::IsValid(const DbTimestamp& ts) {
    return IsValidDay(ts.Year, ts.Month, ts.Day) && ts.Hour < 24 && ts.Minute < 60 &&
           ts.Second < 60 && ts.Fraction < 1'000'000'000u;
}

bool DateParts::FromDate(DATE date, bool milliseconds, DbTimestamp& out) {
    if (!std::isfinite(date) || date < kMinDate - 1 || date > kMaxDate + 1) {
        return false;
    }
    const double whole = std::trunc(date);
    int64_t days = static_cast<int64_t>(whole);
    const double fraction = std::fabs(date - whole);
    int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    if (!milliseconds) {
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
    out.Fraction = static_cast<uint32_t>(ms % 1000) * 1'000'000u;
    return true;
}

bool DateParts::ToDate(const DbTimestamp& ts, DATE& out) {
    if (!IsValid(ts) || ts.Year < 100 || ts.Year > 9999) {
        return false;
    }
    const int64_t days = DaysFromCivil(ts.Year, ts.Month, ts.Day) - DateEpochDays();
    const double time =
        (static_cast<double>(ts.Hour * 3600 + ts.Minute * 60 + ts.Second) + ts.Fraction / 1e9) /
        static_cast<double>(kSecondsPerDay);
    out = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

bool DateParts::FromFileTime(FileTimeTicks ticks, DbTimestamp& out) {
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
    out.Ticks = static_cast<uint64_t>(seconds) * kTicksPerSecond + ts.Fraction / 100;
    return true;
}
