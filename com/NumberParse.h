#pragma once
// Text to number by the platform's rules, and the exact decimal form every numeric
// conversion of the runtime goes through when rounding matters.
//
// The grammar, as the platform reads numbers: blanks at both ends; before the number, in
// any order and each at most once, '+', '-', the currency symbol and '('; digits with the
// locale's thousands separator anywhere after the first digit, one decimal separator, an
// exponent ("e", "E", optional sign, digits); after the number a sign (unless the same
// sign stood before), the currency symbol (unless it stood before) and the ')' closing a
// '('. Hexadecimal "&H1F" and octal "&O17" instead of the digits; their sign is ignored.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "com/Locale.h"
#include "com/Types.h"

// ±digits × 10^exponent, digits without leading zeros (empty for zero).
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    int exponent = 0;
    // Non-zero digits were dropped beyond the kept ones (very long text): the value lies
    // above the kept digits, which matters only for a tie when rounding.
    bool inexact = false;

    bool IsZero() const { return digits.empty(); }
};

// A parsed number: decimal, or a hexadecimal / octal bit pattern.
struct ParsedNumber {
    bool radix = false;
    uint64_t bits = 0;  // when `radix`
    DecimalNumber decimal;
};

// Blanks as the platform trims them: ASCII white space and the Unicode space separators.
bool IsBlank(OLECHAR c);

// Reads `text` (up to its terminator). DISP_E_TYPEMISMATCH when it is not a number,
// DISP_E_OVERFLOW when a hexadecimal or octal number needs more than 64 bits.
HRESULT ParseNumber(std::u16string_view text, const LocaleData& locale, ParsedNumber* out);
// The same for a terminated string (null reads as empty) by the locale of `lcid`;
// DISP_E_UNKNOWNLCID for a locale without data.
HRESULT ParseNumberText(const OLECHAR* text, LCID lcid, ParsedNumber* out);

// The decimal value of a parsed number. "&H" / "&O" patterns count as 32-bit signed values
// when they fit 32 bits, else as 64-bit ones: how the platform reads them for non-integers.
DecimalNumber ParsedToDecimal(const ParsedNumber& number);

// The exact decimal forms of the types that have one.
DecimalNumber DecimalFromInteger(bool negative, uint64_t magnitude);
DecimalNumber DecimalFromCy(CY value);
// E_INVALIDARG for a scale above 28.
HRESULT DecimalFromDec(const DECIMAL& value, DecimalNumber* out);
// The double as the platform carries it into a decimal: `significant` digits (15 for a
// double, 7 for a float), rounded half to even. DISP_E_OVERFLOW for infinities and NaN.
HRESULT DecimalFromReal(double value, int significant, DecimalNumber* out);

// Rounds half to even to a whole number; DISP_E_OVERFLOW when the magnitude exceeds 64 bits.
HRESULT RoundToInteger(const DecimalNumber& number, bool* negative, uint64_t* magnitude);

// Conversions of the decimal form; DISP_E_OVERFLOW when the value does not fit. Tiny
// magnitudes become zero.
HRESULT DecimalToDouble(const DecimalNumber& number, double* out);
HRESULT DecimalToFloat(const DecimalNumber& number, float* out);
HRESULT DecimalToCy(const DecimalNumber& number, CY* out);
// Keeps the number's scale where it fits 96 bits and 28 places, rounding half to even
// where it does not.
HRESULT DecimalToDec(const DecimalNumber& number, DECIMAL* out);

// Rounds half to even, as the platform does for every real-to-integer conversion.
inline double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double difference = value - floor;
    if (difference > 0.5) {
        return floor + 1;
    }
    if (difference < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// An integer given by sign and magnitude in T; DISP_E_OVERFLOW when out of T's range.
template <class T>
HRESULT IntegerToInteger(bool negative, uint64_t magnitude, T* out) {
    if (negative && magnitude != 0) {
        constexpr uint64_t limit =
            std::is_signed_v<T> ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1 : 0;
        if (magnitude > limit) {
            return DISP_E_OVERFLOW;
        }
        *out = static_cast<T>(0 - magnitude);
        return S_OK;
    }
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<T>(magnitude);
    return S_OK;
}

// The low bits of a two's complement pattern, as T.
template <class T>
T IntegerFromPattern(uint64_t bits) {
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// An "&H" / "&O" pattern read at T's width: wider patterns overflow; the top bit is the
// sign of a signed T.
template <class T>
HRESULT BitsToInteger(uint64_t bits, T* out) {
    constexpr int width = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
    if (width < 64 && bits > (uint64_t{1} << (width % 64)) - 1) {
        return DISP_E_OVERFLOW;
    }
    *out = IntegerFromPattern<T>(bits);
    return S_OK;
}

template <class T>
HRESULT DecimalToInteger(const DecimalNumber& number, T* out) {
    bool negative = false;
    uint64_t magnitude = 0;
    const HRESULT hr = RoundToInteger(number, &negative, &magnitude);
    return FAILED(hr) ? hr : IntegerToInteger(negative, magnitude, out);
}

template <class T>
HRESULT ParsedToInteger(const ParsedNumber& number, T* out) {
    return number.radix ? BitsToInteger(number.bits, out) : DecimalToInteger(number.decimal, out);
}

// A real rounded half to even in T; DISP_E_OVERFLOW out of range and for NaN.
template <class T>
HRESULT RealToInteger(double value, T* out) {
    const double rounded = RoundHalfEven(value);
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double beyond = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (!(rounded >= lowest && rounded < beyond)) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<T>(rounded);
    return S_OK;
}

// Plain notation: no exponent, no trailing fractional zeros, "0" for zero, `decimal` as
// the separator.
std::u16string DecimalToText(const DecimalNumber& number, OLECHAR decimal);
