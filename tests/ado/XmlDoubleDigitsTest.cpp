// Doubles are written with 17 significant digits, as ADO writes them; the fast path must give
// the general conversion's text exactly wherever it answers, and answer for the values order
// files hold.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "ado/xml/DoubleDigits.h"

namespace {

// "%.17g" with trailing fraction zeros and a bare point removed (fixed notation only, which
// is all the fast path writes).
std::string General(double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    std::string s(text, r.ptr);
    if (s.find('e') != std::string::npos) {
        return "scientific";
    }
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    return s;
}

std::string Fast(double value) {
    char text[64];
    const size_t n = DoubleDigits::Write(value, text);
    return n == 0 ? "declined" : std::string(text, n);
}

void ExpectSame(double value, size_t& answered) {
    const std::string fast = Fast(value);
    if (fast != "declined") {
        ++answered;
        ASSERT_EQ(fast, General(value)) << std::bit_cast<uint64_t>(value);
    }
}

TEST(DoubleDigits, WriteWhatTheGeneralConversionWrites) {
    size_t answered = 0;
    std::mt19937_64 random(12345);
    // Any bit pattern with an exponent around the range, either sign.
    for (int i = 0; i < 300000; ++i) {
        const uint64_t exponent = 1023 - 20 + random() % 80;
        const uint64_t bits = (random() & 0x800FFFFFFFFFFFFFu) | (exponent << 52);
        ExpectSame(std::bit_cast<double>(bits), answered);
    }
    // Amounts, prices, discounts and quantities as typed, and their neighbours.
    for (int64_t k = -20000; k <= 20000; ++k) {
        for (const double scale : {1.0, 10.0, 100.0, 1000.0, 10000.0, 1e8}) {
            const double value = static_cast<double>(k * 7919) / scale;
            ExpectSame(value, answered);
            ExpectSame(std::nextafter(value, 0.0), answered);
            ExpectSame(std::nextafter(value, 1e300), answered);
        }
    }
    // The edges: rounding up into an 18th digit, the range's ends, powers of two.
    for (const double value : {9.9999999999999995, 99.999999999999995, 0.99999999999999995, 1e-4,
                               1e-4 * (1 - 1e-16), 9.9999999999999e15, 1e16, 4503599627370495.5,
                               0.5, 0.25, 0.125, 0.0001220703125, 1.0 / 3, 2.0 / 3, 0.1, 0.195}) {
        ExpectSame(value, answered);
        ExpectSame(-value, answered);
    }
    for (int power = -14; power < 53; ++power) {
        ExpectSame(std::ldexp(1.0, power), answered);
        ExpectSame(std::ldexp(1.0, power) * 3, answered);
    }
    EXPECT_GT(answered, 300000u) << "the fast path answers for most values in its range";
}

TEST(DoubleDigits, DeclineWhatIsOutsideTheRange) {
    for (const double value :
         {0.0, -0.0, 1e-5, 5e-324, 1e300, 1e16 * 10, 9007199254740992.0,
          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Fast(value), "declined") << value;
    }
    EXPECT_EQ(Fast(0.195), "0.19500000000000001");
    EXPECT_EQ(Fast(-2.5), "-2.5");
    EXPECT_EQ(Fast(123.0), "123");
}

}  // namespace
