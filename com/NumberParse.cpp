// The platform's number grammar and the exact decimal form behind the numeric conversions.

#include "com/NumberParse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/TextScan.h"
#include "com/Variant.h"

namespace {

// Wide enough for a DECIMAL's 96-bit mantissa and the text-to-mantissa conversions below.
__extension__ typedef unsigned __int128 Uint128;

// Digits kept from a text: more than any conversion target can use, so only a tie far
// beyond them could be decided differently (see DecimalNumber::inexact).
constexpr size_t kMaxDigits = 800;
// Exponents are clamped here; every target overflows or underflows long before.
constexpr long kMaxExponent = 100000;

// The largest 96-bit mantissa of a DECIMAL, in decimal.
constexpr std::string_view kMaxDecMantissa = "79228162514264337593543950335";
constexpr int kMaxDecScale = 28;

bool IsDigit(OLECHAR c) {
    return c >= u'0' && c <= u'9';
}

// Reads the digits of "&H..." or "&O..." from `i`; false when there are none.
bool ReadRadixDigits(std::u16string_view text, size_t& i, int shift, uint64_t& bits,
                     bool& overflow) {
    // Shift 4 gives base 16, shift 3 gives base 8; a digit valid in hex but not below the base
    // (e.g. '8' in octal) ends the run.
    const int base = 1 << shift;
    const size_t start = i;
    while (i < text.size()) {
        const int value = HexDigitValue(text[i]);
        if (value < 0 || value >= base) {
            break;
        }
        // Overflow is only flagged and the scan goes on, so the whole run is consumed; Scan can
        // then still refuse malformed text before it reports overflow.
        if (bits > (std::numeric_limits<uint64_t>::max() >> shift)) {
            overflow = true;
        }
        bits = (bits << shift) | static_cast<uint64_t>(value);
        ++i;
    }
    return i > start;
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    // Carries right to left: "199" becomes "200", and when every digit is '9' a leading '1' is
    // added, so "99" becomes "100" and "" becomes "1".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

bool AnyNonZero(std::string_view digits) {
    return digits.find_first_not_of('0') != digits.npos;
}

// Drops the last `drop` digits, rounding half to even; `inexact` says non-zero digits were
// already dropped beyond these, and says so afterwards when any dropped digit was non-zero.
std::string RoundOffDigits(const std::string& digits, size_t drop, bool& inexact) {
    if (drop == 0) {
        return digits;
    }
    std::string kept;
    char first = '0';
    std::string_view rest;
    // When drop exceeds the length, every digit lies beyond the first dropped place, which counts
    // as '0', so the result is empty (zero).
    if (drop <= digits.size()) {
        kept = digits.substr(0, digits.size() - drop);
        first = digits[digits.size() - drop];
        rest = std::string_view(digits).substr(digits.size() - drop + 1);
    } else {
        rest = digits;
    }
    const bool restNonZero = AnyNonZero(rest) || inexact;
    inexact = restNonZero || first != '0';
    const bool odd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
    // Half to even: "125" dropping 1 keeps "12", "135" gives "14", and "1251" dropping 2 gives
    // "13" because the rest is non-zero. "5" dropping 1 gives zero.
    if (first > '5' || (first == '5' && (restNonZero || odd))) {
        IncrementDigits(kept);
    }
    const size_t nonZero = kept.find_first_not_of('0');
    // Leading zeros are removed, and an all-zero result becomes the empty string, which means
    // zero.
    return nonZero == kept.npos ? std::string() : kept.substr(nonZero);
}

// Comparing lengths first and then the strings is numeric only when digits has no leading zeros,
// which every caller's digits satisfy.
bool FitsDecMantissa(const std::string& digits) {
    if (digits.size() != kMaxDecMantissa.size()) {
        return digits.size() < kMaxDecMantissa.size();
    }
    return digits <= kMaxDecMantissa;
}

// Zero gives an empty string, the form of zero throughout.
std::string DigitsOf(Uint128 value) {
    std::string digits;
    while (value != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

// The position of the decimal point counted from the first digit: the value lies in
// [10^(m-1), 10^m).
long Magnitude(const DecimalNumber& number) {
    // For digits "123" with exponent -1 (12.3) this gives 2, and 12.3 lies in [10, 100).
    return static_cast<long>(number.digits.size()) + number.exponent;
}

template <class Real>
HRESULT DecimalToReal(const DecimalNumber& number, long maxMagnitude, long minMagnitude,
                      Real* out) {
    // The magnitude bounds keep from_chars away from exponents in the thousands; anything below
    // minMagnitude reads as zero, anything above maxMagnitude overflows, and the band in between
    // is left to from_chars.
    if (number.IsZero() || Magnitude(number) < minMagnitude) {
        *out = 0;
        return S_OK;
    }
    if (Magnitude(number) > maxMagnitude) {
        return DISP_E_OVERFLOW;
    }
    // For example, digits "123" with exponent -1 become "123e-1".
    std::string text = number.digits;
    text += 'e';
    text += std::to_string(number.exponent);
    Real value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports both overflow and underflow as result_out_of_range and leaves value
    // untouched; a positive magnitude tells overflow, anything else is an underflow read as zero.
    if (result.ec == std::errc::result_out_of_range) {
        if (Magnitude(number) > 0) {
            return DISP_E_OVERFLOW;
        }
        value = 0;
    } else if (result.ec != std::errc() || std::isinf(value)) {
        return DISP_E_OVERFLOW;
    }
    *out = number.negative ? -value : value;
    return S_OK;
}

}  // namespace

// The listed code points and the range 0x2000–0x200A count as blanks; everything else, the
// terminator included, does not.
bool IsBlank(OLECHAR c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// One left-to-right pass over a number's text in the steps the platform reads it: signs,
// currency and an opening parenthesis in front; &H / &O digits or decimal digits with the
// locale's separators and an exponent; then the trailing signs, currency and the closing
// parenthesis. Each step leaves `pos_` on the first character it did not take.
class NumberScanner {
  public:
    // Both the text and the locale are borrowed, so they must outlive the scanner.
    NumberScanner(std::u16string_view text, const LocaleData& locale)
        : text_(text), locale_(locale) {}

    // *out is written only on success. Zero is never negative; a minus in front or behind, or a
    // pair of parentheses, makes the value negative, so in English "(1,234)" and "+5-" both read
    // as negative.
    HRESULT Scan(ParsedNumber* out) {
        ReadAffixes(true);
        ParsedNumber number;
        bool radixOverflow = false;
        if (AtRadixPrefix()) {
            if (!ReadRadix(number, radixOverflow)) {
                return DISP_E_TYPEMISMATCH;
            }
        } else if (HRESULT hr = ReadDecimal(number.decimal); FAILED(hr)) {
            return hr;
        }
        ReadAffixes(false);
        // An unmatched "(" fails here, and a ")" without one is never consumed, so it fails too.
        if (pos_ != text_.size() || openParen_ != closedParen_) {
            return DISP_E_TYPEMISMATCH;
        }
        // Checked after the shape of the text, so malformed text reports DISP_E_TYPEMISMATCH even
        // when its digits would also overflow.
        if (radixOverflow) {
            return DISP_E_OVERFLOW;
        }
        number.decimal.negative =
            !number.decimal.IsZero() && (leadingMinus_ || trailingMinus_ || openParen_);
        *out = std::move(number);
        return S_OK;
    }

  private:
    // Matches once per number; an empty currency never matches.
    bool AtCurrency() const {
        const std::u16string_view currency = locale_.currency;
        return !sawCurrency_ && !currency.empty() &&
               text_.substr(pos_, currency.size()) == currency;
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    // Blanks, one plus and one minus, the currency symbol once, and one parenthesis: opening
    // in front of the digits, closing after them. A trailing sign may not repeat a leading one.
    void ReadAffixes(bool leading) {
        // These references pick the flags this pass sets; the extra checks on the leading flags
        // stop a trailing sign from repeating a leading one, so "-5-" stops at the second '-' and
        // Scan refuses it.
        bool& plus = leading ? leadingPlus_ : trailingPlus_;
        bool& minus = leading ? leadingMinus_ : trailingMinus_;
        while (pos_ < text_.size()) {
            const OLECHAR c = text_[pos_];
            if (IsBlank(c)) {
                SkipBlanks();
            } else if (c == u'+' && !leadingPlus_ && !plus) {
                plus = true;
                ++pos_;
            } else if (c == u'-' && !leadingMinus_ && !minus) {
                minus = true;
                ++pos_;
            } else if (AtCurrency()) {
                sawCurrency_ = true;
                pos_ += locale_.currency.size();
            } else if (leading && c == u'(' && !openParen_) {
                openParen_ = true;
                ++pos_;
            } else if (!leading && c == u')' && openParen_ && !closedParen_) {
                closedParen_ = true;
                ++pos_;
            } else {
                break;
            }
        }
    }

    // Needs two characters, so a lone "&" falls through to ReadDecimal and fails there.
    bool AtRadixPrefix() const {
        if (pos_ + 1 >= text_.size() || text_[pos_] != u'&') {
            return false;
        }
        const OLECHAR kind = text_[pos_ + 1];
        return kind == u'H' || kind == u'h' || kind == u'O' || kind == u'o';
    }

    // "&H" with no digits after it returns false, which Scan turns into DISP_E_TYPEMISMATCH.
    bool ReadRadix(ParsedNumber& number, bool& overflow) {
        const OLECHAR kind = text_[pos_ + 1];
        const int shift = (kind == u'H' || kind == u'h') ? 4 : 3;
        pos_ += 2;
        number.radix = true;
        return ReadRadixDigits(text_, pos_, shift, number.bits, overflow);
    }

    // Digits with thousands separators after the first digit, one decimal separator, and an
    // exponent. Digits past the kept precision only move the exponent (and mark the value
    // inexact when they are not zeros); leading zeros are not kept.
    HRESULT ReadDecimal(DecimalNumber& decimal) {
        bool sawDigit = false;
        bool sawDecimal = false;
        bool sawExponent = false;
        long exponent = 0;
        while (pos_ < text_.size()) {
            const OLECHAR c = text_[pos_];
            if (IsDigit(c)) {
                sawDigit = true;
                // Leading zeros are not stored but still move the exponent after the point: "0.05"
                // keeps digits "5" with exponent -2.
                if (decimal.digits.empty() && c == u'0') {
                    exponent -= sawDecimal ? 1 : 0;
                } else if (decimal.digits.size() < kMaxDigits) {
                    decimal.digits += static_cast<char>(c);
                    exponent -= sawDecimal ? 1 : 0;
                } else {
                    exponent += sawDecimal ? 0 : 1;
                    decimal.inexact = decimal.inexact || c != u'0';
                }
                ++pos_;
            } else if (c == locale_.thousands && sawDigit) {
                ++pos_;
            } else if (c == locale_.decimal && !sawDecimal && !sawExponent) {
                sawDecimal = true;
                ++pos_;
            } else if ((c == u'e' || c == u'E') && sawDigit && !sawExponent) {
                long value = 0;
                if (!ReadExponent(value)) {
                    return DISP_E_TYPEMISMATCH;
                }
                exponent += value;
                sawExponent = true;
            } else {
                break;
            }
            // Clamping after every character keeps the long from overflowing however many digits
            // follow.
            exponent = std::clamp(exponent, -kMaxExponent, kMaxExponent);
        }
        // Text with no digit, such as "." or "$", is refused.
        if (!sawDigit) {
            return DISP_E_TYPEMISMATCH;
        }
        decimal.exponent = static_cast<int>(exponent);
        return S_OK;
    }

    // From the 'e': an optional sign and at least one digit; the value saturates.
    bool ReadExponent(long& value) {
        // pos_ moves only on success, so a failed exponent leaves the scanner where the 'e' was.
        size_t j = pos_ + 1;
        bool negative = false;
        if (j < text_.size() && (text_[j] == u'+' || text_[j] == u'-')) {
            negative = text_[j] == u'-';
            ++j;
        }
        value = 0;
        const size_t firstDigit = j;
        while (j < text_.size() && IsDigit(text_[j])) {
            // Saturates at kMaxExponent after each digit, so a long exponent cannot overflow.
            value = std::min(kMaxExponent, value * 10 + (text_[j] - u'0'));
            ++j;
        }
        if (j == firstDigit) {
            return false;
        }
        value = negative ? -value : value;
        pos_ = j;
        return true;
    }

    std::u16string_view text_;
    const LocaleData& locale_;
    size_t pos_ = 0;
    bool leadingPlus_ = false;
    bool leadingMinus_ = false;
    bool trailingPlus_ = false;
    bool trailingMinus_ = false;
    bool sawCurrency_ = false;
    bool openParen_ = false;
    bool closedParen_ = false;
};

}  // namespace

// Text after the first NUL is ignored.
HRESULT ParseNumber(std::u16string_view text, const LocaleData& locale, ParsedNumber* out) {
    const size_t end = text.find(u'\0');
    if (end != text.npos) {
        text = text.substr(0, end);
    }
    return NumberScanner(text, locale).Scan(out);
}

// An unknown language is refused before any parsing; a null text is parsed as empty, which fails
// for lack of a digit.
HRESULT ParseNumberText(const OLECHAR* text, LCID lcid, ParsedNumber* out) {
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    return ParseNumber(text ? std::u16string_view(text) : std::u16string_view(), *locale, out);
}

DecimalNumber ParsedToDecimal(const ParsedNumber& number) {
    if (!number.radix) {
        return number.decimal;
    }
    // Values that fit in 32 bits are read as signed 32-bit, so "&HFFFFFFFF" is -1 and "&H80000000"
    // is -2147483648; wider values are read as signed 64-bit.
    const int64_t value = number.bits <= 0xFFFFFFFFu
                              ? static_cast<int64_t>(static_cast<int32_t>(number.bits))
                              : static_cast<int64_t>(number.bits);
    const bool negative = value < 0;
    return DecimalFromInteger(
        negative, negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
}

DecimalNumber DecimalFromInteger(bool negative, uint64_t magnitude) {
    DecimalNumber number;
    // Zero has empty digits and is never negative.
    number.negative = negative && magnitude != 0;
    number.digits = DigitsOf(magnitude);
    return number;
}

// A CY is an integer count of ten-thousandths: 12345 becomes digits "12345" with exponent -4,
// which is 1.2345.
DecimalNumber DecimalFromCy(CY value) {
    const bool negative = value.int64 < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value.int64) : static_cast<uint64_t>(value.int64);
    DecimalNumber number = DecimalFromInteger(negative, magnitude);
    number.exponent = -4;
    return number;
}

HRESULT DecimalFromDec(const DECIMAL& value, DecimalNumber* out) {
    // Scales above 28 are refused; the mantissa is Hi32's 32 bits above Lo64's 64.
    if (value.scale > kMaxDecScale) {
        return E_INVALIDARG;
    }
    const Uint128 mantissa = (static_cast<Uint128>(value.Hi32) << 64) | value.Lo64;
    DecimalNumber number;
    number.digits = DigitsOf(mantissa);
    number.negative = (value.sign & DECIMAL_NEG) != 0 && !number.digits.empty();
    number.exponent = -static_cast<int>(value.scale);
    *out = std::move(number);
    return S_OK;
}

HRESULT DecimalFromReal(double value, int significant, DecimalNumber* out) {
    if (!std::isfinite(value)) {
        return DISP_E_OVERFLOW;
    }
    DecimalNumber number;
    if (value != 0) {
        char text[64];
        // Scientific form with significant-1 fraction digits rounds to `significant` significant
        // digits; 0.1 with 15 gives "1.00000000000000e-01".
        const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                          std::chars_format::scientific, significant - 1);
        const std::string_view written(text, static_cast<size_t>(result.ptr - text));
        const size_t e = written.find('e');
        for (char c : written.substr(0, e)) {
            if (c != '.') {
                number.digits += c;
            }
        }
        int exponent = 0;
        const std::string_view power = written.substr(e + 1);
        // from_chars for integers does not accept a leading '+', so it is skipped.
        std::from_chars(power.data() + (power[0] == '+' ? 1 : 0), power.data() + power.size(),
                        exponent);
        // For 0.1 with 15 significant digits: -1 - 14 = -15, and stripping the fourteen trailing
        // zeros below leaves digits "1" with exponent -1.
        number.exponent = exponent - (significant - 1);
        while (!number.digits.empty() && number.digits.back() == '0') {
            number.digits.pop_back();
            ++number.exponent;
        }
        number.negative = value < 0;
    }
    *out = std::move(number);
    return S_OK;
}

HRESULT RoundToInteger(const DecimalNumber& number, bool* negative, uint64_t* magnitude) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    auto appendDigit = [&](char digit) {
        const uint64_t d = static_cast<uint64_t>(digit - '0');
        // Refuses any digit that would push the value past the largest uint64.
        if (value > (kMax - d) / 10) {
            return false;
        }
        value = value * 10 + d;
        return true;
    };
    const std::string& digits = number.digits;
    const long integerLength = Magnitude(number);
    if (number.exponent >= 0) {
        // The largest uint64 has 20 digits, so longer integer parts overflow at once instead of
        // looping over up to kMaxExponent zeros.
        if (integerLength > 20) {
            return DISP_E_OVERFLOW;
        }
        for (char d : digits) {
            if (!appendDigit(d)) {
                return DISP_E_OVERFLOW;
            }
        }
        for (int k = 0; k < number.exponent; ++k) {
            if (!appendDigit('0')) {
                return DISP_E_OVERFLOW;
            }
        }
    } else if (!digits.empty()) {
        bool inexact = number.inexact;
        const size_t drop = static_cast<size_t>(-number.exponent);
        if (integerLength > 20) {
            return DISP_E_OVERFLOW;
        }
        // Drops the fraction digits with half-to-even rounding: 2.5 gives 2, 3.5 gives 4, 0.5
        // gives 0.
        const std::string kept = RoundOffDigits(digits, drop, inexact);
        for (char d : kept) {
            if (!appendDigit(d)) {
                return DISP_E_OVERFLOW;
            }
        }
    }
    *negative = number.negative && value != 0;
    *magnitude = value;
    return S_OK;
}

HRESULT DecimalToDouble(const DecimalNumber& number, double* out) {
    // The bounds bracket double's range; from_chars settles the values in between.
    return DecimalToReal(number, 310, -330, out);
}

HRESULT DecimalToFloat(const DecimalNumber& number, float* out) {
    return DecimalToReal(number, 40, -50, out);
}

HRESULT DecimalToCy(const DecimalNumber& number, CY* out) {
    DecimalNumber scaled = number;
    // Scaling by 10^4 turns the value into ten-thousandths before rounding: 1.23456 becomes
    // 12345.6, which rounds to 12346.
    scaled.exponent += 4;
    bool negative = false;
    uint64_t magnitude = 0;
    const HRESULT hr = RoundToInteger(scaled, &negative, &magnitude);
    if (FAILED(hr)) {
        return hr;
    }
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    // Negative values may reach 2^63 and positive ones 2^63-1.
    if (magnitude > (negative ? kLimit : kLimit - 1)) {
        return DISP_E_OVERFLOW;
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the most negative value.
    out->int64 = negative ? static_cast<LONGLONG>(0 - magnitude) : static_cast<LONGLONG>(magnitude);
    return S_OK;
}

HRESULT DecimalToDec(const DecimalNumber& number, DECIMAL* out) {
    std::string digits = number.digits;
    int scale = 0;
    bool inexact = number.inexact;
    if (digits.empty()) {
        // Zero keeps its scale: "0.00" parses to empty digits with exponent -2, giving scale 2.
        scale = std::clamp(-number.exponent, 0, kMaxDecScale);
    } else if (number.exponent >= 0) {
        // More digits than the largest mantissa has can never fit.
        if (digits.size() + static_cast<size_t>(number.exponent) > kMaxDecMantissa.size()) {
            return DISP_E_OVERFLOW;
        }
        digits.append(static_cast<size_t>(number.exponent), '0');
    } else {
        scale = -number.exponent;
        if (scale > kMaxDecScale) {
            // Fraction digits beyond 28 are rounded away, carrying the inexact flag.
            digits = RoundOffDigits(digits, static_cast<size_t>(scale - kMaxDecScale), inexact);
            scale = kMaxDecScale;
        }
        // While the mantissa is too large, one fraction digit at a time is rounded off; a carry
        // may lengthen the digits, which the next test catches. With no fraction left it
        // overflows.
        while (!FitsDecMantissa(digits)) {
            if (scale == 0) {
                return DISP_E_OVERFLOW;
            }
            digits = RoundOffDigits(digits, 1, inexact);
            --scale;
        }
    }
    // Catches the integer path, whose 29 digits may still exceed the largest mantissa.
    if (!FitsDecMantissa(digits)) {
        return DISP_E_OVERFLOW;
    }
    Uint128 mantissa = 0;
    for (char d : digits) {
        // Cannot overflow, since the digits were just checked against the 96-bit maximum.
        mantissa = mantissa * 10 + static_cast<unsigned>(d - '0');
    }
    DECIMAL value{};
    value.scale = static_cast<BYTE>(scale);
    value.sign = (number.negative && mantissa != 0) ? DECIMAL_NEG : 0;
    value.Hi32 = static_cast<ULONG>(mantissa >> 64);
    value.Lo64 = static_cast<ULONGLONG>(mantissa);
    *out = value;
    return S_OK;
}

// Plain notation with no exponent or thousands separators: digits "12" with exponent 2 give
// "1200", and "12300" with exponent -4 gives "1.23" once trailing fraction zeros are removed.
std::u16string DecimalToText(const DecimalNumber& number, OLECHAR decimal) {
    if (number.IsZero()) {
        return u"0";
    }
    std::string integerPart;
    std::string fraction;
    const long integerLength = Magnitude(number);
    if (number.exponent >= 0) {
        integerPart = number.digits + std::string(static_cast<size_t>(number.exponent), '0');
    } else if (integerLength <= 0) {
        integerPart = "0";
        // Zeros fill the gap between the point and the first digit: digits "5" with exponent -3
        // have magnitude -2, giving "005" and so "0.005".
        fraction = std::string(static_cast<size_t>(-integerLength), '0') + number.digits;
    } else {
        integerPart = number.digits.substr(0, static_cast<size_t>(integerLength));
        fraction = number.digits.substr(static_cast<size_t>(integerLength));
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::u16string text;
    if (number.negative) {
        text += u'-';
    }
    text.append(integerPart.begin(), integerPart.end());
    if (!fraction.empty()) {
        text += decimal;
        text.append(fraction.begin(), fraction.end());
    }
    return text;
}
