#pragma once
// A rectangle of a grid's cells, by the data set's rows and the columns' positions as the grid
// shows them (ColumnOrder.h), corners included: what a block selection covers, what a copy
// takes and what a paste fills.

#include <algorithm>

struct CellBlock {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    // The block between two corners given in any order.
    static CellBlock Span(int row1, int column1, int row2, int column2) {
        return {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
                std::max(column1, column2)};
    }
    int Rows() const { return bottom - top + 1; }
    int Columns() const { return right - left + 1; }
    bool SingleCell() const { return top == bottom && left == right; }
    bool operator==(const CellBlock&) const = default;
};
