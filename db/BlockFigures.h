#pragma once
// The figures a spreadsheet shows for a selected block: how many of its cells hold a number,
// and their sum. Whole numbers and currency add up exactly (currency to the ten-thousandth);
// once a floating-point or decimal value comes in, or an exact sum would overflow, the sum is
// a double. Null cells and cells of other types are not counted.

#include <cstdint>
#include <string>

#include "com/OleVariant.h"

class BlockFigures {
  public:
    // Adds one cell's value.
    void Add(const VARIANT& value);

    // Cells that held a number.
    int64_t Count() const { return count_; }
    // The sum as a value of the widest kind added: 8-byte integer, currency or double.
    OleVariant Sum() const;
    // The sum as the grid shows numbers (the automation's text in the user's locale).
    std::string SumText() const;

  private:
    void AddExact(int64_t units);
    void AddInexact(double value);

    int64_t count_ = 0;
    // The exact sum in ten-thousandths while it is exact.
    int64_t units_ = 0;
    double inexact_ = 0;
    bool exact_ = true;
    bool currency_ = false;
};
