// Text to a date, as the platform reads dates typed by people: numbers joined by date
// separators ('/', '-', blanks, commas) in the locale's day and month order, month names,
// a time of day with ':' or '.' between its parts and an optional AM / PM marker.

#include <optional>
#include <string_view>
#include <vector>

#include "com/Locale.h"
#include "com/NumberParse.h"
#include "com/TextCase.h"
#include "com/Variant.h"

namespace {

struct Token {
    enum Kind { Number, Month, Meridiem, TimeSeparator } kind;
    unsigned value = 0;  // the number, the month (1-12), or 12 for PM and 0 for AM
    size_t digitCount = 0;
};

bool IsDigit(OLECHAR c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetter(OLECHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// A month named in English or in the locale, in full or abbreviated.
std::optional<unsigned> MonthNamed(std::u16string_view word, const LocaleData& locale) {
    for (const LocaleData* data : {&EnglishLocaleData(), &locale}) {
        for (unsigned m = 0; m < 12; ++m) {
            if (EqualsIgnoreCase(word, data->months[m]) ||
                EqualsIgnoreCase(word, data->monthAbbreviations[m])) {
                return m + 1;
            }
        }
    }
    return std::nullopt;
}

bool IsWeekdayName(std::u16string_view word, const LocaleData& locale) {
    for (const LocaleData* data : {&EnglishLocaleData(), &locale}) {
        for (unsigned d = 0; d < 7; ++d) {
            if (EqualsIgnoreCase(word, data->weekdays[d]) ||
                EqualsIgnoreCase(word, data->weekdayAbbreviations[d])) {
                return true;
            }
        }
    }
    return false;
}

// A time marker at the start of `text` ("AM", "PM", or the locale's own, such as "p.m."),
// ending where a letter cannot continue it. Its length, or 0.
size_t MeridiemAt(std::u16string_view text, const LocaleData& locale, unsigned& value) {
    const std::u16string_view markers[] = {locale.am, locale.pm, u"AM", u"PM"};
    for (size_t k = 0; k < 4; ++k) {
        const std::u16string_view marker = markers[k];
        if (StartsWithIgnoringCase(text, marker) &&
            (text.size() == marker.size() || !IsLetter(text[marker.size()]))) {
            value = k % 2 == 0 ? 0 : 12;
            return marker.size();
        }
    }
    return 0;
}

// Splits the text into numbers, month names, AM / PM markers and time separators; date
// separators, blanks, commas and weekday names only part them. False for anything else.
bool Tokenize(std::u16string_view text, const LocaleData& locale, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < text.size()) {
        const OLECHAR c = text[i];
        unsigned meridiem = 0;
        if (const size_t length = MeridiemAt(text.substr(i), locale, meridiem)) {
            tokens.push_back({Token::Meridiem, meridiem});
            i += length;
        } else if (IsDigit(c)) {
            const size_t start = i;
            unsigned value = 0;
            while (i < text.size() && IsDigit(text[i])) {
                if (i - start >= 9) {
                    return false;
                }
                value = value * 10 + static_cast<unsigned>(text[i] - u'0');
                ++i;
            }
            tokens.push_back({Token::Number, value, i - start});
        } else if (IsLetter(c)) {
            const size_t start = i;
            while (i < text.size() && IsLetter(text[i])) {
                ++i;
            }
            const std::u16string_view word = text.substr(start, i - start);
            if (const auto month = MonthNamed(word, locale)) {
                tokens.push_back({Token::Month, *month});
            } else if (!IsWeekdayName(word, locale)) {
                return false;
            }
            // A period closing an abbreviated name ("Mar.") is part of the name.
            if (i < text.size() && text[i] == u'.') {
                ++i;
            }
        } else if (c == u':' || c == u'.') {
            tokens.push_back({Token::TimeSeparator});
            ++i;
        } else if (c == u'/' || c == u'-' || c == u',' || c == locale.dateSeparator || IsBlank(c)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

struct DateParts {
    std::vector<Token> numbers;  // the numbers of the date, in the order typed
    unsigned month = 0;          // a month given by name, or 0
    bool hasTime = false;
    unsigned time[3] = {0, 0, 0};
};

// Sorts the tokens into the date's numbers and the time of day; false when they do not
// make one date and one time.
bool Assemble(const std::vector<Token>& tokens, DateParts& parts) {
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        const bool timeFollows =
            k + 1 < tokens.size() &&
            (tokens[k + 1].kind == Token::TimeSeparator || tokens[k + 1].kind == Token::Meridiem);
        if (token.kind == Token::Number && timeFollows) {
            if (parts.hasTime) {
                return false;
            }
            parts.hasTime = true;
            parts.time[0] = token.value;
            size_t field = 1;
            while (k + 1 < tokens.size() && tokens[k + 1].kind == Token::TimeSeparator) {
                if (field == 3 || k + 2 >= tokens.size() || tokens[k + 2].kind != Token::Number) {
                    return false;
                }
                parts.time[field++] = tokens[k + 2].value;
                k += 2;
            }
            if (k + 1 < tokens.size() && tokens[k + 1].kind == Token::Meridiem) {
                if (parts.time[0] > 12) {
                    return false;
                }
                parts.time[0] = parts.time[0] % 12 + tokens[k + 1].value;
                ++k;
            }
        } else if (token.kind == Token::Number) {
            parts.numbers.push_back(token);
        } else if (token.kind == Token::Month && parts.month == 0) {
            parts.month = token.value;
        } else {
            return false;
        }
    }
    return parts.hasTime || parts.month != 0 || !parts.numbers.empty();
}

// A year typed with one or two digits falls in 1930-2029.
unsigned FullYear(const Token& number) {
    if (number.digitCount > 2) {
        return number.value;
    }
    return number.value < 30 ? 2000 + number.value : 1900 + number.value;
}

bool Valid(unsigned year, unsigned month, unsigned day) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    DATE ignored = 0;
    return year <= 9999 && month <= 12 && day <= 31 && SystemTimeToVariantTime(&time, &ignored);
}

// The calendar day the date's numbers name, trying the locale's order first and the other
// order when that gives no valid day.
bool ResolveDay(const DateParts& parts, DateOrder order, unsigned& year, unsigned& month,
                unsigned& day) {
    const std::vector<Token>& n = parts.numbers;
    const unsigned currentYear = static_cast<unsigned>(CurrentYear());
    auto accept = [&](unsigned y, unsigned m, unsigned d) {
        if (!Valid(y, m, d)) {
            return false;
        }
        year = y;
        month = m;
        day = d;
        return true;
    };
    if (parts.month != 0) {
        if (n.size() == 1) {
            return n[0].digitCount <= 2 && n[0].value <= 31
                       ? accept(currentYear, parts.month, n[0].value)
                       : accept(FullYear(n[0]), parts.month, 1);
        }
        if (n.size() == 2) {
            const bool yearFirst = n[0].digitCount > 2 || n[0].value > 31;
            return yearFirst ? accept(n[0].value, parts.month, n[1].value)
                             : accept(FullYear(n[1]), parts.month, n[0].value);
        }
        return false;
    }
    const bool monthFirst = order == DateOrder::MonthDayYear;
    if (n.size() == 2) {
        const unsigned a = n[0].value;
        const unsigned b = n[1].value;
        return (monthFirst ? accept(currentYear, a, b) : accept(currentYear, b, a)) ||
               (monthFirst ? accept(currentYear, b, a) : accept(currentYear, a, b)) ||
               accept(FullYear(n[1]), a, 1);
    }
    if (n.size() == 3) {
        if (n[0].digitCount > 2 || n[0].value > 31) {
            return accept(n[0].value, n[1].value, n[2].value);
        }
        const unsigned y = FullYear(n[2]);
        return (monthFirst ? accept(y, n[0].value, n[1].value)
                           : accept(y, n[1].value, n[0].value)) ||
               (monthFirst ? accept(y, n[1].value, n[0].value) : accept(y, n[0].value, n[1].value));
    }
    return false;
}

}  // namespace

HRESULT VarDateFromStr(const OLECHAR* str, LCID lcid, ULONG flags, DATE* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    std::vector<Token> tokens;
    DateParts parts;
    if (!str || !Tokenize(str, *locale, tokens) || !Assemble(tokens, parts)) {
        return DISP_E_TYPEMISMATCH;
    }
    SYSTEMTIME time{};
    time.wYear = 1899;
    time.wMonth = 12;
    time.wDay = 30;
    const bool hasDate = parts.month != 0 || !parts.numbers.empty();
    if (hasDate && !(flags & VAR_TIMEVALUEONLY)) {
        unsigned year = 0;
        unsigned month = 0;
        unsigned day = 0;
        if (!ResolveDay(parts, locale->dateOrder, year, month, day)) {
            return DISP_E_TYPEMISMATCH;
        }
        time.wYear = static_cast<WORD>(year);
        time.wMonth = static_cast<WORD>(month);
        time.wDay = static_cast<WORD>(day);
    }
    if (parts.hasTime && !(flags & VAR_DATEVALUEONLY)) {
        if (parts.time[0] > 23 || parts.time[1] > 59 || parts.time[2] > 59) {
            return DISP_E_TYPEMISMATCH;
        }
        time.wHour = static_cast<WORD>(parts.time[0]);
        time.wMinute = static_cast<WORD>(parts.time[1]);
        time.wSecond = static_cast<WORD>(parts.time[2]);
    }
    DATE value = 0;
    if (!SystemTimeToVariantTime(&time, &value)) {
        return DISP_E_TYPEMISMATCH;
    }
    *out = value;
    return S_OK;
}
