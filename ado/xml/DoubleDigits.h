#pragma once
// A double as "%.17g" prints it, trailing zeros of the fraction and a bare point removed, for
// the values order files are full of (magnitudes from 1e-4 to below 1e16), by exact integer
// arithmetic: the general conversion works digit by digit through big numbers and costs
// several times as much. Outside that range, and for zero, it declines.

#include <cstddef>

class DoubleDigits {
  public:
    // Writes the text into `out` (at least 32 bytes) and returns its length; 0 when the value
    // is outside the range (the caller then uses the general conversion).
    static size_t Write(double value, char* out);
};
