#pragma once
// The order in which a grid shows its fields, left to right, once the operator has dragged
// titles about. A block's columns (CellBlock's left and right) are positions in this order:
// what the operator sees side by side is what a copy, a paste or a fill takes side by side.
// The data set's fields keep their own order; only the grid's view of them moves.

#include <cstddef>
#include <utility>
#include <vector>

class ColumnOrder {
  public:
    // The structure's own order: every field at its own position.
    ColumnOrder() = default;
    // `fields`: the field shown at each position. It must name each field once.
    explicit ColumnOrder(std::vector<int> fields) : fields_(std::move(fields)) {
        positions_.assign(fields_.size(), 0);
        for (size_t shown = 0; shown < fields_.size(); ++shown) {
            positions_[static_cast<size_t>(fields_[shown])] = static_cast<int>(shown);
        }
    }

    // The field shown at position `shown`.
    int Field(int shown) const {
        return fields_.empty() ? shown : fields_[static_cast<size_t>(shown)];
    }
    // The position at which `field` is shown.
    int Position(int field) const {
        return positions_.empty() ? field : positions_[static_cast<size_t>(field)];
    }

  private:
    std::vector<int> fields_;
    std::vector<int> positions_;
};
