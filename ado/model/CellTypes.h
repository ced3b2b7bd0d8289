#pragma once
// The native forms in which a rowset holds its values, one per kind of column, so that no
// value travels as text inside the program. Each is a plain value that is copied into a
// row record with memcpy.
//
//   integers, adSingle, adDouble  the C++ type of that width
//   adCurrency                    CY (the 64-bit count of ten-thousandths)
//   adBoolean                     VARIANT_BOOL
//   adDate                        DATE (days since 1899-12-30, the time as the fraction)
//   adDBDate / adDBTime           DbDate / DbTime
//   adDBTimeStamp                 DbTimestamp (nanosecond fraction)
//   adFileTime                    FileTimeTicks (100-ns ticks since 1601-01-01)
//   adDecimal, adNumeric,
//   adVarNumeric                  DECIMAL (its own scale)
//   adGUID                        GUID
//   strings, binary               TextRef into the rowset's arena (UTF-8 text / raw bytes)
//   adVariant                     VariantCell
//   adChapter                     ChapterRef (an index into the rowset's chapter lists)

#include <cstdint>

#include "com/Guid.h"
#include "com/Types.h"

// Row identifiers are stable for the rowset's lifetime: a removed row leaves a gap, never a
// renumbering.
using RowId = uint32_t;
inline constexpr RowId kNoRow = UINT32_MAX;

struct DbDate {
    int16_t Year;
    uint16_t Month;
    uint16_t Day;
};

struct DbTime {
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
};

struct DbTimestamp {
    int16_t Year;
    uint16_t Month;
    uint16_t Day;
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
    // Nanoseconds, 0..999,999,999.
    uint32_t Fraction;
};

struct FileTimeTicks {
    uint64_t Ticks;
};

// A string's or byte string's place in the rowset's arena. The arena holds the length in
// front of the bytes, so a reference is all a cell needs.
struct TextRef {
    uint32_t Block;
    uint32_t Offset;
};

// An adVariant cell: the subtype and its payload, 16 bytes. VT_EMPTY and VT_NULL carry
// nothing; VT_BSTR (text read from a file) keeps its UTF-8 text in the arena with the TextRef
// in Payload; a VT_DECIMAL uses the scale, sign and high word as well; every other subtype
// keeps its value's bits in Payload (RowStore::GetVariant / PutVariant do the packing).
struct VariantCell {
    VARTYPE Vt;
    BYTE DecScale;
    BYTE DecSign;
    uint32_t DecHi32;
    uint64_t Payload;
};
static_assert(sizeof(VariantCell) == 16);

struct ChapterRef {
    uint32_t Index;
};
