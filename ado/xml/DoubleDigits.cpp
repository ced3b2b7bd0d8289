#include "ado/xml/DoubleDigits.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kPow10[20] = {1,
                                 10,
                                 100,
                                 1000,
                                 10000,
                                 100000,
                                 1000000,
                                 10000000,
                                 100000000,
                                 1000000000,
                                 10000000000,
                                 100000000000,
                                 1000000000000,
                                 10000000000000,
                                 100000000000000,
                                 1000000000000000,
                                 10000000000000000,
                                 100000000000000000,
                                 1000000000000000000,
                                 10000000000000000000u};

// round(m * 10^q / 2^shift), halves to even, for m < 2^53, q <= 22, 0 < shift < 128.
uint64_t Scaled(uint64_t m, int q, int shift) {
    U128 product = m;
    // 10^q in two steps, so the factor stays within 64 bits.
    product *= kPow10[q > 19 ? 19 : q];
    if (q > 19) {
        product *= kPow10[q - 19];
    }
    const U128 quotient = product >> shift;
    const U128 remainder = product - (quotient << shift);
    const U128 half = U128{1} << (shift - 1);
    auto n = static_cast<uint64_t>(quotient);
    if (remainder > half || (remainder == half && (n & 1) != 0)) {
        ++n;
    }
    return n;
}

}  // namespace

size_t DoubleDigits::Write(double value, char* out) {
    const auto bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) {
        // Zero, subnormals, infinities and NaN.
        return 0;
    }
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = biased - 1075;  // value = m * 2^e
    // 1e-4 <= |value| < 1e16 lies within 2^-14 and 2^54; integers (e >= 0) are left out.
    if (e >= 0 || e < -66) {
        return 0;
    }
    // The decimal exponent, from the binary one (log10(2) ~ 0.30103), then corrected on the
    // digits: 17 of them, from 10^16 up to below 10^17.
    int exponent = ((e + 52) * 78913) >> 18;
    int q = 16 - exponent;
    if (q < 0 || q > 22) {
        return 0;
    }
    uint64_t digits = Scaled(m, q, -e);
    if (digits >= kPow10[17]) {
        ++exponent;
        --q;
        if (q < 0) {
            return 0;
        }
        digits = Scaled(m, q, -e);
    } else if (digits < kPow10[16]) {
        --exponent;
        ++q;
        if (q > 22) {
            return 0;
        }
        digits = Scaled(m, q, -e);
    }
    // Rounding up may carry into an 18th digit (9.99...95 becomes 10.000...).
    if (digits >= kPow10[17]) {
        digits /= 10;
        ++exponent;
    }
    if (exponent < -4 || exponent >= 16 || digits < kPow10[16]) {
        // Scientific notation, or beyond what this path was checked for.
        return 0;
    }
    char text[17];
    for (int k = 16; k >= 0; --k) {
        text[k] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int last = 16;
    while (last > 0 && text[last] == '0') {
        --last;
    }
    size_t n = 0;
    if (negative) {
        out[n++] = '-';
    }
    if (exponent >= 0) {
        const int whole = exponent + 1;
        std::memcpy(out + n, text, static_cast<size_t>(whole));
        n += static_cast<size_t>(whole);
        if (last >= whole) {
            out[n++] = '.';
            std::memcpy(out + n, text + whole, static_cast<size_t>(last - whole + 1));
            n += static_cast<size_t>(last - whole + 1);
        }
    } else {
        out[n++] = '0';
        out[n++] = '.';
        for (int k = 0; k < -exponent - 1; ++k) {
            out[n++] = '0';
        }
        std::memcpy(out + n, text, static_cast<size_t>(last + 1));
        n += static_cast<size_t>(last + 1);
    }
    return n;
}
