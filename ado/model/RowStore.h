#pragma once
// The compact row layout of a rowset: every row is one fixed-size record (a status byte, a
// flag byte, one null bit per column, then one fixed-size cell per column in the native forms
// of CellTypes.h), records live in large blocks so growing never moves them, and all text and
// binary values live in one arena of large blocks. Memory is time here: a record is a few
// dozen bytes where a variant per cell would take 24 and a heap string more.
//
// RowStore knows nothing of pending changes; Rowset keeps those (status byte, originals).
// Cells are read and written natively: Get<T> / Put<T> for the fixed-size forms, Text /
// PutText for strings and binary. A column's cell form must match its type (FieldRules);
// callers check the column, RowStore does not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "ado/model/CellTypes.h"
#include "ado/model/DataTypes.h"
#include "base/HugePages.h"

class RowStore {
  public:
    RowStore() = default;
    // Lays the records out for these column types; only while the store holds no rows.
    explicit RowStore(const std::vector<DataTypeEnum>& types);
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    size_t ColumnCount() const { return offsets_.size(); }
    size_t RowCount() const { return rows_; }
    size_t RecordSize() const { return recordSize_; }
    // The adVariant columns, in order.
    const std::vector<uint32_t>& VariantColumns() const { return variants_; }

    // A new record at the end: every column null, status and flags 0.
    RowId Append();
    // Copies the values of record `from` of `source` (same layout) over record `to`, text
    // included; `to` keeps its status and flags.
    void CopyRecord(RowId to, const RowStore& source, RowId from);
    // Moves every record of `source` (same layout) to the end of this store, text, status and
    // flags included, and returns the first: source's arena blocks are taken over, its
    // records copied a block at a time and each of its record blocks freed, or reused for
    // this store's next, once copied, so that the two never stand whole side by side.
    // `source` is left with no rows.
    RowId AppendAll(RowStore& source);
    // The same for one column: its value (or null) of record `from` over record `to`.
    void CopyCell(RowId to, size_t column, const RowStore& source, RowId from);

    uint8_t Status(RowId row) const { return *Record(row); }
    void SetStatus(RowId row, uint8_t status) { *Record(row) = status; }
    uint8_t Flags(RowId row) const { return Record(row)[1]; }
    void SetFlags(RowId row, uint8_t flags) { Record(row)[1] = flags; }

    bool IsNull(RowId row, size_t column) const { return View(row).IsNull(column); }
    // Marks the cell null (its old value is forgotten).
    void SetNull(RowId row, size_t column);

    template <class T>
    T Get(RowId row, size_t column) const {
        return View(row).template Get<T>(column);
    }
    // Stores the value and clears the null bit.
    template <class T>
    void Put(RowId row, size_t column, const T& value) {
        Cells(row).Put(column, value);
    }

    // A string's UTF-8 bytes or a binary value's bytes; empty for null.
    std::string_view Text(RowId row, size_t column) const;
    // Stores a copy of the bytes in the arena and clears the null bit.
    void PutText(RowId row, size_t column, std::string_view bytes);

    // One record's cells with its place found once, for code that reads a whole row.
    class RecordView {
      public:
        uint8_t Flags() const { return record_[1]; }
        bool IsNull(size_t column) const { return (record_[2 + column / 8] >> (column % 8)) & 1; }
        template <class T>
        T Get(size_t column) const {
            T value;
            std::memcpy(&value, record_ + store_->offsets_[column], sizeof(T));
            return value;
        }
        // As RowStore::Text.
        std::string_view Text(size_t column) const {
            return IsNull(column) ? std::string_view() : store_->Bytes(Get<TextRef>(column));
        }

      private:
        friend class RowStore;
        RecordView(const RowStore* store, const uint8_t* record) : store_(store), record_(record) {}
        const RowStore* store_;
        const uint8_t* record_;
    };
    RecordView View(RowId row) const { return RecordView(this, Record(row)); }

    // The same for writing a row's cells, as a reader filling a new row does.
    class RecordCells {
      public:
        // As RowStore::Put, PutText, SetNull and StoreBytes.
        template <class T>
        void Put(size_t column, const T& value) {
            std::memcpy(record_ + store_->offsets_[column], &value, sizeof(T));
            record_[2 + column / 8] &= static_cast<uint8_t>(~(1u << (column % 8)));
        }
        void PutText(size_t column, std::string_view bytes) {
            Put(column, store_->StoreBytes(bytes));
        }
        void SetNull(size_t column) { store_->SetNull(row_, column); }
        TextRef StoreBytes(std::string_view bytes) { return store_->StoreBytes(bytes); }

      private:
        friend class RowStore;
        RecordCells(RowStore* store, uint8_t* record, RowId row)
            : store_(store), record_(record), row_(row) {}
        // Records never move (see the blocks), so the place stays good while text is added.
        RowStore* store_;
        uint8_t* record_;
        RowId row_;
    };
    RecordCells Cells(RowId row) { return RecordCells(this, Record(row), row); }

    // Bytes the arena and records occupy (for the memory benchmark and tests).
    size_t MemoryBytes() const;

    // Arena access for the VT_BSTR payload of adVariant cells. Inline for the common value, a
    // short one the current block has room for: its length is then one byte.
    TextRef StoreBytes(std::string_view bytes) {
        if (bytes.size() < 0x80 && smallBlock_ != kNoBlock) {
            ArenaBlock& block = arena_[smallBlock_];
            if (block.capacity - block.used > bytes.size()) {
                const TextRef ref{static_cast<uint32_t>(smallBlock_),
                                  static_cast<uint32_t>(block.used)};
                char* out = block.data.get() + block.used;
                *out = static_cast<char>(bytes.size());
                std::memcpy(out + 1, bytes.data(), bytes.size());
                block.used += 1 + bytes.size();
                return ref;
            }
        }
        return StoreBytesInNewPlace(bytes);
    }
    std::string_view Bytes(TextRef ref) const;

  private:
    // StoreBytes for a long value or one that needs a new block.
    TextRef StoreBytesInNewPlace(std::string_view bytes);

    // Blocks grow from 256 rows, doubling, to 32768 rows, then stay at that size: a small
    // rowset costs a few pages, a large one never moves a record.
    static size_t BlockOf(RowId row, size_t& offset) {
        if (row < kFirstBlockRows) {
            offset = row;
            return 0;
        }
        if (row < kRowsPerBlock) {
            const unsigned log = 31u - static_cast<unsigned>(__builtin_clz(row));
            offset = row - (RowId{1} << log);
            return log - kFirstBlockLog2 + 1;
        }
        offset = row & (kRowsPerBlock - 1);
        return kRowsPerBlockLog2 - kFirstBlockLog2 + (row >> kRowsPerBlockLog2);
    }
    static size_t BlockRows(size_t block) {
        if (block == 0) {
            return kFirstBlockRows;
        }
        const size_t log = block + kFirstBlockLog2 - 1;
        return log < kRowsPerBlockLog2 ? size_t{1} << log : kRowsPerBlock;
    }
    uint8_t* Record(RowId row) {
        size_t offset;
        const size_t block = BlockOf(row, offset);
        return blocks_[block].get() + offset * recordSize_;
    }
    const uint8_t* Record(RowId row) const {
        size_t offset;
        const size_t block = BlockOf(row, offset);
        return blocks_[block].get() + offset * recordSize_;
    }
    TextRef CopyBytesFrom(const RowStore& source, TextRef ref);
    // Adds `base` to the arena block of every reference the record holds.
    void MoveReferences(uint8_t* record, size_t base) const;
    // Gives a copied cell its own copy of the arena bytes it refers to.
    void OwnBytes(uint8_t* cell, size_t column, const RowStore& source);
    size_t CellBytes(size_t column) const {
        return (column + 1 < offsets_.size() ? offsets_[column + 1] : recordSize_) -
               offsets_[column];
    }
    void ClearNull(RowId row, size_t column) {
        Record(row)[2 + column / 8] &= static_cast<uint8_t>(~(1u << (column % 8)));
    }

    static constexpr unsigned kFirstBlockLog2 = 8;
    static constexpr size_t kFirstBlockRows = size_t{1} << kFirstBlockLog2;
    static constexpr unsigned kRowsPerBlockLog2 = 15;
    static constexpr size_t kRowsPerBlock = size_t{1} << kRowsPerBlockLog2;

    enum class CellKind : uint8_t { Plain, Text, Variant };

    std::vector<uint32_t> offsets_;
    std::vector<CellKind> kinds_;
    std::vector<uint32_t> variants_;
    // The text and adVariant columns: those whose cells may refer to the arena.
    std::vector<uint32_t> referring_;
    size_t recordSize_ = 2;
    // A new record as Append writes it: every cell null and zero.
    std::vector<uint8_t> blank_ = std::vector<uint8_t>(2, 0);
    size_t rows_ = 0;
    std::vector<FillablePtr<uint8_t>> blocks_;

    struct ArenaBlock {
        FillablePtr<char> data;
        size_t used = 0;
        size_t capacity = 0;
    };
    static constexpr size_t kNoBlock = SIZE_MAX;
    std::vector<ArenaBlock> arena_;
    // The block that receives small values.
    size_t smallBlock_ = kNoBlock;
};
