#pragma once
// How a data-aware field reads the text a person typed, pasted or imported: by the locale's
// rules and nothing looser. The automation conversion, which the recordset's Value takes,
// reads a group separator anywhere in a number and swaps a date's day and month when the
// locale's order gives no valid day; a person who typed "2,5" or "31/12/2026" in the wrong
// locale would have their order go out wrong without a word. These checks only decide
// whether a text has the locale's form; a text that has it is then converted exactly as the
// automation conversion does (so rounding, ranges and the stored value do not change).

#include <string_view>

#include "com/Locale.h"

// What a number column holds, for the form its text may take.
enum class StrictNumberKind {
    Integer,   // digits only, grouped or not
    Currency,  // a fraction, and the locale's currency symbol before or after the number
    Real,      // a fraction and an exponent ("1.5E3")
};

// Blanks at both ends; one leading '+' or '-'; the integer part's digits, either plain or
// grouped in threes by the locale's group separator ("1,234,567"; "12,34" is refused); for
// currency and real columns the locale's decimal separator and the fraction's digits (no
// separator among them); for real columns an exponent; for currency columns the currency
// symbol once, before the digits or after them. At least one digit.
bool IsStrictNumberText(std::u16string_view text, StrictNumberKind kind, const LocaleData& locale);

// Blanks at both ends; a date, a time of day, or a date and a time parted by blanks. The
// date is day, month and year as numbers in the locale's order, joined by one separator
// ('/', '-' or the locale's own); the year has two digits (1930-2029) or four, or is left
// out for the current year; the day must exist in that month. The time is hours and
// minutes, with seconds or not, joined by ':', with the locale's or the English AM / PM
// marker (hours 1-12) or without it (hours 0-23); or hours and a marker alone.
bool IsStrictDateText(std::u16string_view text, const LocaleData& locale);
