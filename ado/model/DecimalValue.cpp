/*
 * Implements DecimalValue by joining a DECIMAL's Hi32 and Lo64 into one unsigned 128-bit integer,
 * so that parsing, printing, rescaling and digit counting are plain integer arithmetic checked
 * against the 96-bit limit. Each method reads the magnitude through Magnitude, works on it, then
 * writes it back with SetMagnitude together with the scale and, where it changes, the sign.
 */
#include "ado/model/DecimalValue.h"

#include <algorithm>

namespace {

// 128 bits hold any 96-bit magnitude times ten plus a digit, so overflow can be tested after each
// step instead of before it.
__extension__ typedef unsigned __int128 U128;

constexpr U128 kMax96 = (U128{1} << 96) - 1;

U128 Magnitude(const DECIMAL& d) {
    return (U128{d.Hi32} << 64) | d.Lo64;
}

void SetMagnitude(DECIMAL& d, U128 m) {
    d.Hi32 = static_cast<ULONG>(m >> 64);
    d.Lo64 = static_cast<ULONGLONG>(m);
}

}  // namespace

// Integer digits that push the magnitude past 96 bits make the parse fail, while decimal digits
// that would do so are rounded away. Only the first dropped digit decides, so a 29th decimal of 5
// or more rounds the 28th up. Example: "-12.5" gives magnitude 125, scale 1 and a negative sign.
bool DecimalValue::Parse(std::string_view text, DECIMAL& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // The first 19 digits go into 64 bits, which is all most numbers need: neither rounding
    // nor the 96-bit limit can come into play before the 20th digit.
    uint64_t head = 0;
    int headDigits = 0;
    bool wide = false;
    U128 magnitude = 0;
    int scale = 0;
    bool digits = false;
    bool point = false;
    bool roundUp = false;
    bool dropping = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // This is checked before the dropping test, so a second point or any other character still
        // fails after digits have been rounded away.
        if (c < '0' || c > '9') {
            return false;
        }
        digits = true;
        if (!wide) {
            if (headDigits < 19) {
                head = head * 10 + static_cast<unsigned>(c - '0');
                ++headDigits;
                scale += point ? 1 : 0;
                continue;
            }
            magnitude = head;
            wide = true;
        }
        if (dropping) {
            continue;
        }
        if (point && scale == kMaxScale) {
            // Rounded at the 29th decimal; later digits no longer matter.
            roundUp = c >= '5';
            dropping = true;
            continue;
        }
        const U128 next = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (next > kMax96) {
            if (!point) {
                return false;
            }
            roundUp = c >= '5';
            dropping = true;
            continue;
        }
        magnitude = next;
        if (point) {
            ++scale;
        }
    }
    if (!digits) {
        return false;
    }
    if (!wide) {
        magnitude = head;
    }
    // Rounding up can itself cross the 96-bit limit when the magnitude is already at its maximum,
    // and that fails.
    if (roundUp) {
        if (magnitude + 1 > kMax96) {
            return false;
        }
        ++magnitude;
    }
    DECIMAL d{};
    d.scale = static_cast<BYTE>(scale);
    // A zero result, such as "-0.00", is stored positive.
    d.sign = negative && magnitude != 0 ? DECIMAL_NEG : 0;
    SetMagnitude(d, magnitude);
    out = d;
    return true;
}

// Digits are collected least significant first and padded with zeros up to scale + 1, so at least
// one integer digit exists: magnitude 5 at scale 2 becomes 0.05.
std::string DecimalValue::Format(const DECIMAL& value, bool leadingZero) {
    U128 m = Magnitude(value);
    char digits[64];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    const int scale = value.scale;
    while (n <= scale) {
        digits[n++] = '0';
    }
    std::string out;
    out.reserve(static_cast<size_t>(n) + 3);
    if (value.sign & DECIMAL_NEG && !IsZero(value)) {
        out.push_back('-');
    }
    const int intDigits = n - scale;
    for (int k = n - 1; k >= scale; --k) {
        // Only that lone padded integer zero is skipped, so 0.05 prints as ".05", while "0" at
        // scale 0 keeps its zero.
        if (!(k == scale && intDigits == 1 && digits[k] == '0' && scale > 0 && !leadingZero)) {
            out.push_back(digits[k]);
        }
    }
    if (scale > 0) {
        out.push_back('.');
        for (int k = scale - 1; k >= 0; --k) {
            out.push_back(digits[k]);
        }
    }
    return out;
}

// The method works on a copy of the magnitude, so a failure leaves the value untouched. Example:
// 1.25 (125, scale 2) to scale 1 divides by 10 with rest 5; since 5 * 2 >= 10, the result rounds
// to 13, giving 1.3.
bool DecimalValue::Rescale(DECIMAL& value, int scale) {
    if (scale < 0 || scale > kMaxScale) {
        return false;
    }
    U128 m = Magnitude(value);
    int current = value.scale;
    while (current < scale) {
        m *= 10;
        if (m > kMax96) {
            return false;
        }
        ++current;
    }
    if (current > scale) {
        U128 divisor = 1;
        for (int k = current; k > scale; --k) {
            divisor *= 10;
        }
        const U128 rest = m % divisor;
        m /= divisor;
        if (rest * 2 >= divisor) {
            ++m;
            if (m > kMax96) {
                return false;
            }
        }
    }
    SetMagnitude(value, m);
    value.scale = static_cast<BYTE>(scale);
    // A result of zero loses its sign, so rounding -0.004 to scale 2 gives 0.00, not -0.00.
    if (m == 0) {
        value.sign = 0;
    }
    return true;
}

int DecimalValue::Digits(const DECIMAL& value) {
    U128 m = Magnitude(value);
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// Trailing zeros go one at a time: 1.500 becomes 1.5, and 0.00 becomes 0 at scale 0. The sign is
// left as it is.
void DecimalValue::Normalize(DECIMAL& value) {
    U128 m = Magnitude(value);
    int scale = value.scale;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    SetMagnitude(value, m);
    value.scale = static_cast<BYTE>(scale);
}
