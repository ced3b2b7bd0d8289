#pragma once
// Arithmetic on the automation DECIMAL (a 96-bit magnitude, a power-of-ten scale 0..28 and a
// sign) that the decimal and numeric columns need: exact text in and out, rescaling with
// rounding, and the digit count that a column's precision limits.

#include <string>
#include <string_view>

#include "com/Types.h"

class DecimalValue {
  public:
    static constexpr int kMaxScale = 28;
    static constexpr int kMaxDigits = 29;

    // Plain decimal text: an optional sign, digits with an optional point (".5" and "5." are
    // accepted), no exponent, no blanks. More than 28 decimals are rounded away; false when the
    // text is not a number or its magnitude exceeds 96 bits.
    [[nodiscard]] static bool Parse(std::string_view text, DECIMAL& out);

    // The value with exactly its scale's decimals ("-12.340", "0.5"), or without the leading
    // zero below one when `leadingZero` is false (".5", "-.00"). Negative zero prints with its
    // sign only when the magnitude is non-zero.
    static std::string Format(const DECIMAL& value, bool leadingZero = true);

    // Changes the scale to `scale`, rounding half away from zero; false (value unchanged) when
    // the result does not fit in 96 bits.
    [[nodiscard]] static bool Rescale(DECIMAL& value, int scale);

    // Digits in the magnitude (0 has 1), so a numeric(p, s) column holds the value rescaled to
    // s when Digits <= p.
    static int Digits(const DECIMAL& value);

    // Removes trailing zero decimals (the scale shrinks, the value stays).
    static void Normalize(DECIMAL& value);

    [[nodiscard]] static bool IsZero(const DECIMAL& value) {
        return value.Hi32 == 0 && value.Lo64 == 0;
    }
};
