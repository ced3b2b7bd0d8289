#pragma once
// The pending change of the current row, kept apart from the recordset until it is posted:
// what kind of change it is, the values the row had when the change began, and the values
// typed since, with a flag for each field the operator touched. Cancel is exact: the
// original values are what the row goes back to.

#include <cstddef>
#include <vector>

#include "com/OleVariant.h"

class TRecordBuffer {
  public:
    enum class Operation {
        None,    // no pending change
        Update,  // an existing row is being changed
        Insert,  // a new row is being typed
    };

    Operation Op() const { return op_; }
    bool Pending() const { return op_ != Operation::None; }

    // Starts a change with the row's current values (nulls for a new row).
    void Begin(Operation op, std::vector<OleVariant> original);
    // Drops the change.
    void Clear();

    size_t Size() const { return current_.size(); }
    const OleVariant& Value(size_t field) const { return current_.at(field); }
    const OleVariant& Original(size_t field) const { return original_.at(field); }
    // Stores a typed value and marks the field touched; the row counts as modified from
    // then on, even when the value typed equals the original one.
    void Set(size_t field, OleVariant value);

    bool Modified() const { return modified_; }
    bool FieldModified(size_t field) const { return touched_.at(field); }

  private:
    Operation op_ = Operation::None;
    std::vector<OleVariant> original_;
    std::vector<OleVariant> current_;
    std::vector<bool> touched_;
    bool modified_ = false;
};
