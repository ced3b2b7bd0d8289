/*
 * Implements RowStore. The constructor lays out each record and sorts columns into plain cells,
 * arena references and variants. Append hands out records from blocks that never move. Text and
 * binary values are written once to the arena as a varint length followed by the bytes, and are
 * found again through a TextRef holding a block index and an offset. Because arena entries are
 * never edited, copies within one store share references. Copies from another store either store
 * the bytes again (OwnBytes) or, when AppendAll takes over the whole arena, shift each reference's
 * block index (MoveReferences).
 */
#include "ado/model/RowStore.h"

#include <algorithm>

#include "ado/model/FieldRules.h"

namespace {

// Arena blocks start small, so a recordset of a few rows costs a few pages, and double up to
// this size, large enough for huge pages (see MakeFillable); a value larger than a quarter of
// it gets a block of its own.
constexpr size_t kFirstArenaBlock = 4096;
constexpr size_t kMaxArenaBlock = size_t{4} << 20;

// The length prefix uses seven bits per byte: 127 takes 1 byte, while 128 and 300 take 2.
size_t VarintSize(size_t n) {
    size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

}  // namespace

// Byte 0 is the status, byte 1 the flags, then one null bit per column, then the cells. Ten
// columns give two null bytes and put the first cell at offset 4.
RowStore::RowStore(const std::vector<DataTypeEnum>& types) {
    const size_t nullBytes = (types.size() + 7) / 8;
    size_t offset = 2 + nullBytes;
    offsets_.reserve(types.size());
    kinds_.reserve(types.size());
    for (DataTypeEnum type : types) {
        offsets_.push_back(static_cast<uint32_t>(offset));
        offset += FieldRules::CellSize(type);
        if (type == adVariant) {
            variants_.push_back(static_cast<uint32_t>(kinds_.size()));
            referring_.push_back(static_cast<uint32_t>(kinds_.size()));
            kinds_.push_back(CellKind::Variant);
        } else if (FieldRules::IsText(type) || FieldRules::IsBinary(type) ||
                   !FieldRules::IsStorable(type)) {
            referring_.push_back(static_cast<uint32_t>(kinds_.size()));
            kinds_.push_back(CellKind::Text);
        } else {
            kinds_.push_back(CellKind::Plain);
        }
    }
    recordSize_ = offset;
    blank_.assign(recordSize_, 0);
    // Every null bit starts set, including the unused high bits of the last null byte.
    std::fill_n(blank_.begin() + 2, nullBytes, uint8_t{0xFF});
}

RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

RowId RowStore::Append() {
    size_t offset;
    const size_t block = BlockOf(static_cast<RowId>(rows_), offset);
    // Rows are added one at a time, so a row that begins a new block always has a block index
    // equal to the block count.
    if (block == blocks_.size()) {
        // Rows are written as they arrive, so the block's pages are touched only as the
        // rowset grows.
        blocks_.push_back(MakeFillable<uint8_t>(BlockRows(block) * recordSize_));
    }
    const RowId row = static_cast<RowId>(rows_++);
    std::memcpy(Record(row), blank_.data(), recordSize_);
    return row;
}

void RowStore::SetNull(RowId row, size_t column) {
    Record(row)[2 + column / 8] |= static_cast<uint8_t>(1u << (column % 8));
    // Zeroing the cell makes a nulled cell byte-for-byte like a blank one.
    std::memset(Record(row) + offsets_[column], 0, CellBytes(column));
}

void RowStore::CopyRecord(RowId to, const RowStore& source, RowId from) {
    uint8_t* dest = Record(to);
    // The status and flag bytes belong to the destination row.
    std::memcpy(dest + 2, source.Record(from) + 2, recordSize_ - 2);
    if (&source == this) {
        // Arena entries are never changed in place, so references may be shared.
        return;
    }
    // Each non-null text or variant cell still refers to source's arena, so its bytes are copied
    // into this store's arena.
    for (size_t column = 0; column < kinds_.size(); ++column) {
        if (kinds_[column] != CellKind::Plain && !IsNull(to, column)) {
            OwnBytes(dest + offsets_[column], column, source);
        }
    }
}

RowId RowStore::AppendAll(RowStore& source) {
    const RowId first = static_cast<RowId>(rows_);
    // Source's arena block i becomes block base + i here; that is the shift MoveReferences
    // applies.
    const size_t base = arena_.size();
    for (ArenaBlock& block : source.arena_) {
        arena_.push_back(std::move(block));
    }
    source.arena_.clear();
    source.smallBlock_ = kNoBlock;
    // A whole block of source's, copied: its pages are in memory already.
    FillablePtr<uint8_t> copied;
    const size_t count = source.rows_;
    for (size_t row = 0; row < count;) {
        size_t from;
        const size_t sourceBlock = BlockOf(static_cast<RowId>(row), from);
        size_t to;
        const size_t block = BlockOf(static_cast<RowId>(rows_), to);
        if (block == blocks_.size()) {
            // A spare source block is reused only for a full-size block, the one size it was
            // allocated for.
            blocks_.push_back(copied && BlockRows(block) == kRowsPerBlock
                                  ? std::move(copied)
                                  : MakeFillable<uint8_t>(BlockRows(block) * recordSize_));
        }
        // Source and destination blocks need not line up, so rows move in chunks. Appending 300
        // rows to a store of 100 copies 156 rows, then 100, then 44.
        const size_t n =
            std::min({BlockRows(sourceBlock) - from, BlockRows(block) - to, count - row});
        uint8_t* const dest = blocks_[block].get() + to * recordSize_;
        std::memcpy(dest, source.blocks_[sourceBlock].get() + from * recordSize_, n * recordSize_);
        if (base != 0) {
            // Else the arena was this store's first: the references hold as they are.
            for (size_t i = 0; i < n; ++i) {
                MoveReferences(dest + i * recordSize_, base);
            }
        }
        rows_ += n;
        row += n;
        // A drained source block is freed, unless no spare is held and the block is full-size; in
        // that case it becomes the spare.
        if (from + n == BlockRows(sourceBlock) || row == count) {
            if (!copied && BlockRows(sourceBlock) == kRowsPerBlock) {
                copied = std::move(source.blocks_[sourceBlock]);
            } else {
                source.blocks_[sourceBlock].reset();
            }
        }
    }
    source.blocks_.clear();
    source.rows_ = 0;
    return first;
}

void RowStore::MoveReferences(uint8_t* record, size_t base) const {
    const uint8_t* const nulls = record + 2;
    for (const uint32_t column : referring_) {
        // A null cell is zeroed and holds no reference.
        if ((nulls[column / 8] >> (column % 8)) & 1) {
            continue;
        }
        uint8_t* cell = record + offsets_[column];
        // A text cell is its reference; a variant cell holds one for a string payload.
        size_t at = 0;
        if (kinds_[column] == CellKind::Variant) {
            VariantCell value;
            std::memcpy(&value, cell, sizeof value);
            // Only a VT_BSTR payload lives in the arena; other variant values are stored inline.
            if (value.Vt != VT_BSTR) {
                continue;
            }
            at = offsetof(VariantCell, Payload);
        }
        TextRef ref;
        std::memcpy(&ref, cell + at, sizeof ref);
        ref.Block += static_cast<uint32_t>(base);
        std::memcpy(cell + at, &ref, sizeof ref);
    }
}

void RowStore::CopyCell(RowId to, size_t column, const RowStore& source, RowId from) {
    if (source.IsNull(from, column)) {
        SetNull(to, column);
        return;
    }
    uint8_t* cell = Record(to) + offsets_[column];
    std::memcpy(cell, source.Record(from) + offsets_[column], CellBytes(column));
    ClearNull(to, column);
    // Within one store the arena reference can be shared, as in CopyRecord.
    if (kinds_[column] != CellKind::Plain && &source != this) {
        OwnBytes(cell, column, source);
    }
}

void RowStore::OwnBytes(uint8_t* cell, size_t column, const RowStore& source) {
    if (kinds_[column] == CellKind::Text) {
        TextRef ref;
        std::memcpy(&ref, cell, sizeof ref);
        ref = CopyBytesFrom(source, ref);
        std::memcpy(cell, &ref, sizeof ref);
        return;
    }
    VariantCell value;
    std::memcpy(&value, cell, sizeof value);
    if (value.Vt == VT_BSTR) {
        TextRef ref;
        std::memcpy(&ref, &value.Payload, sizeof ref);
        ref = CopyBytesFrom(source, ref);
        std::memcpy(&value.Payload, &ref, sizeof ref);
        std::memcpy(cell, &value, sizeof value);
    }
}

TextRef RowStore::CopyBytesFrom(const RowStore& source, TextRef ref) {
    return StoreBytes(source.Bytes(ref));
}

// Null and empty both read as an empty view; IsNull tells them apart.
std::string_view RowStore::Text(RowId row, size_t column) const {
    if (IsNull(row, column)) {
        return {};
    }
    return Bytes(Get<TextRef>(row, column));
}

void RowStore::PutText(RowId row, size_t column, std::string_view bytes) {
    Put(row, column, StoreBytes(bytes));
}

// A value larger than a quarter of the biggest block (1 MiB) gets a block of its own and leaves
// smallBlock_ unchanged, so small values keep filling the current block.
TextRef RowStore::StoreBytesInNewPlace(std::string_view bytes) {
    const size_t need = VarintSize(bytes.size()) + bytes.size();
    size_t target;
    if (need > kMaxArenaBlock / 4) {
        // A large value gets a block of its own; small values keep filling the current one.
        ArenaBlock big;
        big.capacity = need;
        big.data = MakeFillable<char>(need);
        arena_.push_back(std::move(big));
        target = arena_.size() - 1;
    } else {
        if (smallBlock_ == kNoBlock ||
            arena_[smallBlock_].capacity - arena_[smallBlock_].used < need) {
            // Capacities run 4096, 8192 and so on up to 4 MiB. Whatever room the replaced block
            // had left stays unused.
            ArenaBlock block;
            // Doubling from the last one, and never smaller than the value at hand.
            block.capacity =
                std::max(need, smallBlock_ == kNoBlock
                                   ? kFirstArenaBlock
                                   : std::min(arena_[smallBlock_].capacity * 2, kMaxArenaBlock));
            block.data = MakeFillable<char>(block.capacity);
            arena_.push_back(std::move(block));
            smallBlock_ = arena_.size() - 1;
        }
        target = smallBlock_;
    }
    ArenaBlock& block = arena_[target];
    const TextRef ref{static_cast<uint32_t>(target), static_cast<uint32_t>(block.used)};
    char* out = block.data.get() + block.used;
    size_t n = bytes.size();
    // The low seven bits come first, and the high bit marks that more bytes follow: a length of
    // 300 is written as 0xAC 0x02.
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
    // An empty value is just its one length byte. The copy is skipped because an empty view's data
    // pointer may be null.
    if (!bytes.empty()) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    block.used += need;
    return ref;
}

// Decodes the length prefix and returns a view of the bytes that follow it.
std::string_view RowStore::Bytes(TextRef ref) const {
    const char* in = arena_[ref.Block].data.get() + ref.Offset;
    size_t n = 0;
    unsigned shift = 0;
    for (;;) {
        const auto byte = static_cast<uint8_t>(*in++);
        n |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            break;
        }
        shift += 7;
    }
    return {in, n};
}

// Records are counted by rows in use, not by the blocks' allocated room, while arena blocks are
// counted by capacity, unused room included.
size_t RowStore::MemoryBytes() const {
    size_t bytes = rows_ * recordSize_ + blocks_.capacity() * sizeof(blocks_[0]);
    for (const ArenaBlock& block : arena_) {
        bytes += block.capacity;
    }
    return bytes;
}
