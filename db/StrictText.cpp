/*
 * Decides whether typed text has the strict form of a number, or of a date and time, in a given
 * locale, without converting it. A Scanner walks the text once, left to right, and never past its
 * end. Each public check runs the helpers in order over one Scanner, and each helper consumes what
 * it accepts. A check succeeds only when the scanner stops exactly at the end of the text.
 * IntegerPart reads digit groups, DatePart and TimePart read dates and times, and DayExists checks
 * the calendar.
 */
#include "db/StrictText.h"

#include <array>
#include <vector>

#include "com/NumberParse.h"
#include "com/TextCase.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A small reader over the text, which never goes past its end.
class Scanner {
  public:
    explicit Scanner(std::u16string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    // At the end Peek gives u'\0', so a test for a separator, a group or an 'e' simply fails
    // there.
    char16_t Peek() const { return AtEnd() ? u'\0' : text_[at_]; }
    std::u16string_view Rest() const { return text_.substr(at_); }
    bool Take(char16_t c) {
        if (AtEnd() || text_[at_] != c) {
            return false;
        }
        ++at_;
        return true;
    }
    bool TakeText(std::u16string_view word) {
        // The word is compared with EqualsIgnoreCase; an empty word is never taken.
        if (word.empty() || Rest().size() < word.size() ||
            !EqualsIgnoreCase(Rest().substr(0, word.size()), word)) {
            return false;
        }
        at_ += word.size();
        return true;
    }
    // The count of blanks skipped.
    size_t SkipBlanks() {
        const size_t start = at_;
        while (!AtEnd() && IsBlank(text_[at_])) {
            ++at_;
        }
        return at_ - start;
    }
    // Digits from here: their count, and their value while it stays small.
    size_t Digits(unsigned* value = nullptr) {
        const size_t start = at_;
        unsigned number = 0;
        while (!AtEnd() && IsDigit(text_[at_])) {
            // Only the first nine digits build the value, so it stays at or below 999999999 and
            // never overflows; later digits still count.
            if (at_ - start < 9) {
                number = number * 10 + static_cast<unsigned>(text_[at_] - u'0');
            }
            ++at_;
        }
        if (value) {
            *value = number;
        }
        return at_ - start;
    }

  private:
    std::u16string_view text_;
    size_t at_ = 0;
};

// The integer part: plain digits, or groups of three after a first group of one to three.
// The count of its digits; false when a group separator stands where the locale puts none.
bool IntegerPart(Scanner& in, char16_t group, size_t& digits) {
    // Plain digits such as "1234" end here with 4 digits; so does text with no digits at all,
    // which the caller refuses.
    digits = in.Digits();
    if (digits == 0 || in.Peek() != group) {
        return true;
    }
    // A first group longer than three, as in "1234,567", cannot start grouping.
    if (digits > 3) {
        return false;
    }
    // Each separator needs exactly three digits after it: "1,234,567" gives 7 digits, while
    // "12,34" fails.
    while (in.Take(group)) {
        if (in.Digits() != 3) {
            return false;
        }
        digits += 3;
    }
    return true;
}

// --- Dates ---------------------------------------------------------------------------------

bool IsLeapYear(unsigned year) {
    // 2024 and 2000 are leap years; 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool DayExists(unsigned year, unsigned month, unsigned day) {
    constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A day or month of 0 fails here, as with "/5/2020", whose first number has no digits and so
    // the value 0.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const unsigned last = month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
    return day <= last;
}

struct DateNumber {
    unsigned value = 0;
    size_t digits = 0;
};

bool DatePart(Scanner& in, const LocaleData& locale) {
    std::vector<DateNumber> numbers;
    DateNumber first;
    first.digits = in.Digits(&first.value);
    numbers.push_back(first);
    // The first separator fixes the one used for the whole date, so "1/2-2020" stops after two
    // numbers and the caller refuses the "-2020" left over.
    const char16_t separator = in.Peek();
    if (separator != u'/' && separator != u'-' && separator != locale.dateSeparator) {
        return false;
    }
    while (numbers.size() < 3 && in.Take(separator)) {
        DateNumber next;
        next.digits = in.Digits(&next.value);
        if (next.digits == 0) {
            return false;
        }
        numbers.push_back(next);
    }
    // With only two numbers the year is left out and the current year is used.
    if (numbers.size() < 2 || numbers[0].digits > 2 || numbers[1].digits > 2) {
        return false;
    }
    unsigned year = static_cast<unsigned>(CurrentYear());
    if (numbers.size() == 3) {
        const DateNumber& y = numbers[2];
        if (y.digits == 2) {
            // Two-digit years pivot at 30: "29" gives 2029 and "30" gives 1930; a year of three
            // digits fails.
            year = y.value < 30 ? 2000 + y.value : 1900 + y.value;
        } else if (y.digits == 4) {
            year = y.value;
        } else {
            return false;
        }
    }
    const bool monthFirst = locale.dateOrder == DateOrder::MonthDayYear;
    const unsigned month = monthFirst ? numbers[0].value : numbers[1].value;
    const unsigned day = monthFirst ? numbers[1].value : numbers[0].value;
    return DayExists(year, month, day);
}

bool Meridiem(Scanner& in, const LocaleData& locale) {
    for (std::u16string_view marker :
         {locale.am, locale.pm, std::u16string_view(u"AM"), std::u16string_view(u"PM")}) {
        if (in.TakeText(marker)) {
            return true;
        }
    }
    return false;
}

bool TimePart(Scanner& in, const LocaleData& locale) {
    unsigned hours = 0;
    const size_t hourDigits = in.Digits(&hours);
    if (hourDigits == 0 || hourDigits > 2) {
        return false;
    }
    size_t parts = 1;
    while (parts < 3 && in.Take(u':')) {
        unsigned value = 0;
        const size_t digits = in.Digits(&value);
        // Minutes and seconds take one or two digits each, up to 59; `parts` counts the hours too.
        if (digits == 0 || digits > 2 || value > 59) {
            return false;
        }
        ++parts;
    }
    in.SkipBlanks();
    if (Meridiem(in, locale)) {
        // With a marker the hours must be 1 to 12, so "9 PM" passes while "0 AM" and "13:00 PM"
        // fail.
        return hours >= 1 && hours <= 12;
    }
    // Without a marker a bare hour such as "9" is not a time.
    return parts > 1 && hours <= 23;
}

}  // namespace

bool IsStrictNumberText(std::u16string_view text, StrictNumberKind kind, const LocaleData& locale) {
    Scanner in(text);
    in.SkipBlanks();
    // At most one sign, and only before the currency symbol, so "+-1" and "$-5" both fail.
    if (!in.Take(u'+')) {
        in.Take(u'-');
    }
    bool currency = false;
    if (kind == StrictNumberKind::Currency && in.TakeText(locale.currency)) {
        currency = true;
        in.SkipBlanks();
    }
    size_t digits = 0;
    if (!IntegerPart(in, locale.thousands, digits)) {
        return false;
    }
    // Integer columns take no decimal separator, so in "1.5" the ".5" stays unread and the end
    // check fails.
    if (kind != StrictNumberKind::Integer && in.Take(locale.decimal)) {
        digits += in.Digits();
    }
    // ".5" passes on its fraction digit; "." alone, or a sign alone, fails.
    if (digits == 0) {
        return false;
    }
    if (kind == StrictNumberKind::Real && (in.Peek() == u'e' || in.Peek() == u'E')) {
        in.Take(in.Peek());
        if (!in.Take(u'+')) {
            in.Take(u'-');
        }
        // "1e" and "1e+" fail; "1.5E3" and "2e-4" pass.
        if (in.Digits() == 0) {
            return false;
        }
    }
    in.SkipBlanks();
    // A symbol already read before the digits is not taken again, so "$5$" fails.
    if (kind == StrictNumberKind::Currency && !currency) {
        in.TakeText(locale.currency);
        in.SkipBlanks();
    }
    return in.AtEnd();
}

bool IsStrictDateText(std::u16string_view text, const LocaleData& locale) {
    Scanner in(text);
    in.SkipBlanks();
    bool any = false;
    // A date comes first when its first number is followed by a date separator.
    Scanner ahead = in;
    ahead.Digits();
    const char16_t after = ahead.Peek();
    // A locale separator of ':' is not taken as a date mark, so "10:30" is read as a time.
    if (after == u'/' || after == u'-' || (after == locale.dateSeparator && after != u':')) {
        if (!DatePart(in, locale)) {
            return false;
        }
        any = true;
        // A date must be followed by blanks or by the end: "5/3/2024T10" fails.
        if (in.SkipBlanks() == 0 && !in.AtEnd()) {
            return false;
        }
    }
    if (!in.AtEnd()) {
        if (!TimePart(in, locale)) {
            return false;
        }
        any = true;
        in.SkipBlanks();
    }
    // Empty or all-blank text has neither part and fails.
    return any && in.AtEnd();
}
