#pragma once
// The locale data the conversions read: separators, currency symbol, truth-value words,
// month names and the short date and time layouts. The data is built in, so conversions
// never depend on which locales a machine has generated. Two data sets exist, English
// (United States) and Spanish (Argentina); other locale identifiers are not known.

#include <array>
#include <string_view>

#include "com/Types.h"

enum class DateOrder { MonthDayYear, DayMonthYear };

struct LocaleData {
    LCID lcid;
    OLECHAR decimal;
    OLECHAR thousands;
    std::u16string_view currency;
    // Truth-value words (VARIANT_LOCALBOOL), and the yes/no and on/off pairs.
    std::u16string_view trueWord;
    std::u16string_view falseWord;
    std::u16string_view yesWord;
    std::u16string_view noWord;
    std::u16string_view onWord;
    std::u16string_view offWord;
    // Short date: day, month and year as numbers, in this order, joined by `dateSeparator`.
    DateOrder dateOrder;
    OLECHAR dateSeparator;
    // Time: a 12-hour clock with an unpadded hour and `am` / `pm` after it, or a 24-hour
    // clock with a two-digit hour.
    bool twelveHourClock;
    std::u16string_view am;
    std::u16string_view pm;
    std::array<std::u16string_view, 12> months;
    std::array<std::u16string_view, 12> monthAbbreviations;
    std::array<std::u16string_view, 7> weekdays;  // Sunday first
    std::array<std::u16string_view, 7> weekdayAbbreviations;
};

inline constexpr LCID LCID_EN_US = 0x0409;
inline constexpr LCID LCID_ES_AR = 0x2C0A;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;

// The data for `lcid`. LOCALE_USER_DEFAULT, LOCALE_NEUTRAL and LOCALE_SYSTEM_DEFAULT
// resolve to the process locale; LOCALE_INVARIANT reads as English; any other identifier
// resolves by its primary language (English or Spanish). Null for any other language.
const LocaleData* FindLocaleData(LCID lcid);

// The English (United States) data: the platform's own words ("True", month names in
// English) that every locale accepts besides its own.
const LocaleData& EnglishLocaleData();

// The locale identifier for a POSIX locale name such as "es_AR.UTF-8": Spanish names give
// es-AR, every other name (English, "C", "POSIX", empty) en-US.
LCID LcidFromLocaleName(std::string_view name);

// For tests: makes LOCALE_USER_DEFAULT (and the system default) mean `lcid` until called
// with 0, whatever the process environment says.
void OverrideUserDefaultLCID(LCID lcid);

// The current year (local time), which dates typed without a year take. For tests:
// OverrideCurrentYear fixes it until called with 0.
int CurrentYear();
void OverrideCurrentYear(int year);
