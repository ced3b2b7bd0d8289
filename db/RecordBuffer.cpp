/*
 * Begin, Set and Clear keep the three vectors the same size, so a field index valid for one is
 * valid for all.
 */
#include "db/RecordBuffer.h"

#include <utility>

void TRecordBuffer::Begin(Operation op, std::vector<OleVariant> original) {
    op_ = op;
    // Copied before original is moved from.
    current_ = original;
    original_ = std::move(original);
    touched_.assign(current_.size(), false);
    modified_ = false;
}

void TRecordBuffer::Clear() {
    op_ = Operation::None;
    original_.clear();
    current_.clear();
    touched_.clear();
    modified_ = false;
}

void TRecordBuffer::Set(size_t field, OleVariant value) {
    current_.at(field) = std::move(value);
    touched_.at(field) = true;
    modified_ = true;
}
