// Dates: the day count behind a DATE, the calendar time it stands for, and its text in
// the locale's short date and time layout.

#include <cmath>
#include <string>

#include "base/Calendar.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/Variant.h"

namespace {

// Day 0 of a DATE, 30 December 1899, counted from 1 January 1970.
constexpr long kDayZero = -25569;
// 1 January 100 and 31 December 9999: the days a DATE may name.
constexpr long kFirstDay = -657434;
constexpr long kLastDay = 2958465;
constexpr long kSecondsPerDay = 86400;

// Writes value in decimal, padded with leading zeros to at least width digits; a longer number is
// kept whole. With width 2, 7 gives "07"; width 1 never pads.
void AppendNumber(std::u16string& text, unsigned value, size_t width) {
    const std::string digits = std::to_string(value);
    text.append(digits.size() < width ? width - digits.size() : 0, u'0');
    text.append(digits.begin(), digits.end());
}

}  // namespace

INT VariantTimeToSystemTime(DATE value, SYSTEMTIME* out) {
    // The open bounds let part of the first or last day through, such as kLastDay + 0.5. A NaN
    // fails both comparisons and is refused.
    if (!out || !(value > kFirstDay - 1.0 && value < kLastDay + 1.0)) {
        return FALSE;
    }
    // The day is cut toward zero and the time is taken from the size of the fraction, so for both
    // signs time counts forward from midnight. For example, -1.25 gives day -1 and 21600 seconds,
    // which is 06:00:00.
    long day = static_cast<long>(std::trunc(value));
    long seconds = std::lround(std::fabs(value - static_cast<double>(day)) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        // The time rounded up to the next midnight, away from day 0 for negative dates.
        seconds = 0;
        day += value < 0 ? -1 : 1;
    }
    // Rounding up can carry a value just below kLastDay + 1 onto a day past the range.
    if (day < kFirstDay || day > kLastDay) {
        return FALSE;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    const long unixDay = day + kDayZero;
    CivilFromDays(unixDay, year, month, dayOfMonth);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(dayOfMonth);
    // 1 January 1970 was a Thursday.
    time.wDayOfWeek = static_cast<WORD>(((unixDay % 7) + 7 + 4) % 7);
    time.wHour = static_cast<WORD>(seconds / 3600);
    time.wMinute = static_cast<WORD>(seconds / 60 % 60);
    time.wSecond = static_cast<WORD>(seconds % 60);
    *out = time;
    return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out) {
    // Every field is checked before anything is written, so a refused time leaves *out as it was.
    if (!time || !out || time->wYear < 100 || time->wYear > 9999 || time->wMonth < 1 ||
        time->wMonth > 12 || time->wDay < 1 ||
        time->wDay > DaysInMonth(time->wYear, time->wMonth) || time->wHour > 23 ||
        time->wMinute > 59 || time->wSecond > 59) {
        return FALSE;
    }
    const double day =
        static_cast<double>(DaysFromCivil(time->wYear, time->wMonth, time->wDay) - kDayZero);
    const double fraction =
        static_cast<double>(time->wHour * 3600 + time->wMinute * 60 + time->wSecond) /
        kSecondsPerDay;
    *out = day >= 0 ? day + fraction : day - fraction;
    return TRUE;
}

HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(value, &time)) {
        return DISP_E_OVERFLOW;
    }
    const bool dayZero = time.wYear == 1899 && time.wMonth == 12 && time.wDay == 30;
    const bool midnight = time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0;
    bool showDate = !dayZero;
    // Value 0, which is midnight of day 0, would otherwise show neither part, so it shows its time
    // rather than empty text.
    bool showTime = !midnight || dayZero;
    // VAR_TIMEVALUEONLY is tested first, so it wins when both flags are set.
    if (flags & VAR_TIMEVALUEONLY) {
        showDate = false;
        showTime = true;
    } else if (flags & VAR_DATEVALUEONLY) {
        showDate = true;
        showTime = false;
    }

    std::u16string text;
    if (showDate) {
        const bool monthFirst = locale->dateOrder == DateOrder::MonthDayYear;
        // Any order other than MonthDayYear puts the day first. The year is padded to four digits,
        // so 845 becomes "0845".
        AppendNumber(text, monthFirst ? time.wMonth : time.wDay, 1);
        text += locale->dateSeparator;
        AppendNumber(text, monthFirst ? time.wDay : time.wMonth, 1);
        text += locale->dateSeparator;
        AppendNumber(text, time.wYear, 4);
    }
    if (showTime) {
        if (showDate) {
            text += u' ';
        }
        if (locale->twelveHourClock) {
            // Hours 0 and 12 both show as 12, and 13 shows as 1, with no padding; the 24-hour form
            // pads to two digits.
            AppendNumber(text, time.wHour % 12 == 0 ? 12 : time.wHour % 12, 1);
        } else {
            AppendNumber(text, time.wHour, 2);
        }
        text += u':';
        AppendNumber(text, time.wMinute, 2);
        text += u':';
        AppendNumber(text, time.wSecond, 2);
        if (locale->twelveHourClock) {
            text += u' ';
            text += time.wHour < 12 ? locale->am : locale->pm;
        }
    }
    BSTR bstr = SysAllocStringFrom(text);
    if (!bstr) {
        return E_OUTOFMEMORY;
    }
    *out = bstr;
    return S_OK;
}
