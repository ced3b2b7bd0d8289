#pragma once
// What each ADO data type is, in one table: its enumerator and name, how the XML format
// declares it (dt:type and rs:dbtype), the automation type its values travel as, its storage
// size, the bytes its cell takes in a row record, the native form of that cell, and whether it
// is fixed-length, long, text or binary. Every rule about a type reads this table; nothing
// else lists types.
//
// The table holds the types a rowset can store. The rest of DataTypeEnum (adEmpty, adError,
// adIDispatch, adIUnknown, adUserDefined, adPropVariant, adArray) has no row: FindDataType
// answers null for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "ado/model/CellTypes.h"
#include "com/Types.h"
#include "com/Variant.h"

enum DataTypeEnum : LONG {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
    adArray = 0x2000,
};

enum FieldAttributeEnum : LONG {
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldIsChapter = 0x2000,
    adFldNegativeScale = 0x4000,
    adFldKeyColumn = 0x8000,
    adFldIsRowURL = 0x10000,
    adFldIsDefaultStream = 0x20000,
    adFldIsCollection = 0x40000,
};

// The native form of a cell (CellTypes.h): what the codecs switch on.
enum class CellForm : uint8_t {
    I1,
    I2,
    I4,
    I8,
    UI1,
    UI2,
    UI4,
    UI8,
    R4,
    R8,
    Currency,
    Boolean,
    Decimal,
    Date,
    DbDate,
    DbTime,
    DbTimestamp,
    FileTime,
    Guid,
    Text,
    Binary,
    Variant,
    Chapter,
};

namespace TypeFlag {
// Carries adFldFixed: the fixed-size types and the padded adChar, adWChar and adBinary.
inline constexpr uint8_t FixedLength = 0x01;
// Carries adFldLong.
inline constexpr uint8_t Long = 0x02;
// A string of the code page (UTF-8 here): its size counts bytes.
inline constexpr uint8_t Ansi = 0x04;
// The type a reader takes for its dt:type when rs:dbtype names none of the type's kin.
inline constexpr uint8_t DtDefault = 0x08;
// Fields.Append takes it.
inline constexpr uint8_t Appendable = 0x10;
// A value of no bytes reads from a file as a null (the format writes zero-length binary so).
inline constexpr uint8_t EmptyIsNull = 0x20;
}  // namespace TypeFlag

struct DataTypeInfo {
    DataTypeEnum Type;
    std::string_view Name;
    // dt:type and rs:dbtype as ADO writes them ("" for no rs:dbtype).
    std::string_view DtType;
    std::string_view DbType;
    // A second dt:type name ADO reads as this type ("i4" for int), or "".
    std::string_view DtAlias;
    // The automation type of its values; VT_EMPTY where values keep their own (adVariant) or
    // are not assigned (adChapter).
    VARTYPE Vt;
    // The storage size a fixed-size type always has; 0 for the variable-length ones.
    uint32_t FixedSize;
    // Bytes a cell takes in a row record.
    uint8_t CellSize;
    CellForm Form;
    uint8_t Flags;

    constexpr bool Is(uint8_t flag) const { return (Flags & flag) != 0; }
    constexpr bool IsText() const { return Form == CellForm::Text; }
    constexpr bool IsBinary() const { return Form == CellForm::Binary; }
};

namespace detail {

using namespace TypeFlag;
constexpr uint8_t kFixed = FixedLength | DtDefault | Appendable;

// clang-format off
inline constexpr DataTypeInfo kDataTypes[] = {
    // type               name                  dt:type     rs:dbtype      alias       VARTYPE     size cell                         form                    flags
    {adTinyInt,          "adTinyInt",          "i1",       "",            "",         VT_I1,       1, 1,                            CellForm::I1,          kFixed},
    {adSmallInt,         "adSmallInt",         "i2",       "",            "",         VT_I2,       2, 2,                            CellForm::I2,          kFixed},
    {adInteger,          "adInteger",          "int",      "",            "i4",       VT_I4,       4, 4,                            CellForm::I4,          kFixed},
    {adBigInt,           "adBigInt",           "i8",       "",            "",         VT_I8,       8, 8,                            CellForm::I8,          kFixed},
    {adUnsignedTinyInt,  "adUnsignedTinyInt",  "ui1",      "",            "",         VT_UI1,      1, 1,                            CellForm::UI1,         kFixed},
    {adUnsignedSmallInt, "adUnsignedSmallInt", "ui2",      "",            "",         VT_UI2,      2, 2,                            CellForm::UI2,         kFixed},
    {adUnsignedInt,      "adUnsignedInt",      "ui4",      "",            "",         VT_UI4,      4, 4,                            CellForm::UI4,         kFixed},
    {adUnsignedBigInt,   "adUnsignedBigInt",   "ui8",      "",            "",         VT_UI8,      8, 8,                            CellForm::UI8,         kFixed},
    {adSingle,           "adSingle",           "r4",       "",            "",         VT_R4,       4, 4,                            CellForm::R4,          kFixed},
    {adDouble,           "adDouble",           "float",    "",            "r8",       VT_R8,       8, 8,                            CellForm::R8,          kFixed},
    {adCurrency,         "adCurrency",         "number",   "currency",    "currency", VT_CY,       8, sizeof(CY),                   CellForm::Currency,    FixedLength | Appendable},
    {adDecimal,          "adDecimal",          "number",   "decimal",     "decimal",  VT_DECIMAL, 16, sizeof(DECIMAL),              CellForm::Decimal,     FixedLength | Appendable},
    {adNumeric,          "adNumeric",          "number",   "numeric",     "",         VT_DECIMAL, 19, sizeof(DECIMAL),              CellForm::Decimal,     FixedLength | Appendable},
    {adVarNumeric,       "adVarNumeric",       "number",   "varnumeric",  "",         VT_DECIMAL,  0, sizeof(DECIMAL),              CellForm::Decimal,     DtDefault},
    {adBoolean,          "adBoolean",          "boolean",  "",            "",         VT_BOOL,     2, sizeof(VARIANT_BOOL),         CellForm::Boolean,     kFixed},
    {adDate,             "adDate",             "dateTime", "variantdate", "",         VT_DATE,    16, sizeof(DATE),                 CellForm::Date,        FixedLength | Appendable},
    {adDBDate,           "adDBDate",           "date",     "",            "",         VT_DATE,     6, sizeof(DbDate),               CellForm::DbDate,      kFixed},
    {adDBTime,           "adDBTime",           "time",     "",            "",         VT_DATE,     6, sizeof(DbTime),               CellForm::DbTime,      kFixed},
    {adDBTimeStamp,      "adDBTimeStamp",      "dateTime", "timestamp",   "",         VT_DATE,    16, sizeof(DbTimestamp),          CellForm::DbTimestamp, kFixed},
    {adFileTime,         "adFileTime",         "dateTime", "filetime",    "",         VT_DATE,    16, sizeof(FileTimeTicks),        CellForm::FileTime,    FixedLength | Appendable},
    {adGUID,             "adGUID",             "uuid",     "",            "",         VT_BSTR,    16, sizeof(GUID),                 CellForm::Guid,        kFixed},
    {adChar,             "adChar",             "string",   "str",         "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        FixedLength | Ansi | Appendable},
    {adVarChar,          "adVarChar",          "string",   "str",         "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        Ansi | Appendable},
    {adLongVarChar,      "adLongVarChar",      "string",   "str",         "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        Long | Ansi | Appendable},
    {adWChar,            "adWChar",            "string",   "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        FixedLength | Appendable},
    {adVarWChar,         "adVarWChar",         "string",   "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        Appendable},
    {adLongVarWChar,     "adLongVarWChar",     "string",   "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        Long | Appendable},
    {adBSTR,             "adBSTR",             "string",   "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Text,        Long | Appendable},
    {adBinary,           "adBinary",           "bin.hex",  "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Binary,      FixedLength | Appendable | EmptyIsNull},
    {adVarBinary,        "adVarBinary",        "bin.hex",  "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Binary,      Appendable | EmptyIsNull},
    {adLongVarBinary,    "adLongVarBinary",    "bin.hex",  "",            "",         VT_BSTR,     0, sizeof(TextRef),              CellForm::Binary,      Long | Appendable | EmptyIsNull},
    {adVariant,          "adVariant",          "string",   "",            "",         VT_EMPTY,    0, sizeof(VariantCell),          CellForm::Variant,     Appendable},
    {adChapter,          "adChapter",          "string",   "",            "",         VT_EMPTY,    0, sizeof(ChapterRef),           CellForm::Chapter,     0},
};
// clang-format on

}  // namespace detail

inline constexpr auto& kDataTypes = detail::kDataTypes;

namespace detail {

// Row numbers by enumerator (every storable type is below 256), so a lookup is one load: the
// writer and the codecs ask per cell.
inline constexpr uint8_t kNoRow = 0xFF;
constexpr std::array<uint8_t, 256> MakeRowIndex() {
    std::array<uint8_t, 256> index{};
    index.fill(kNoRow);
    for (std::size_t i = 0; i < std::size(kDataTypes); ++i) {
        index[static_cast<std::size_t>(kDataTypes[i].Type)] = static_cast<uint8_t>(i);
    }
    return index;
}
inline constexpr std::array<uint8_t, 256> kRowIndex = MakeRowIndex();

}  // namespace detail

// The row of a type; null for a type a rowset cannot store.
constexpr const DataTypeInfo* FindDataType(DataTypeEnum type) {
    const auto value = static_cast<std::make_unsigned_t<LONG>>(type);
    if (value >= detail::kRowIndex.size() || detail::kRowIndex[value] == detail::kNoRow) {
        return nullptr;
    }
    return &kDataTypes[detail::kRowIndex[value]];
}

// The form of a type's cells; a type no rowset stores reads as text.
constexpr CellForm FormOf(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr ? info->Form : CellForm::Text;
}

// Whether a value of the type read from a file may store as a null (TypeFlag::EmptyIsNull).
constexpr bool EmptyIsNull(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr && info->Is(TypeFlag::EmptyIsNull);
}

// The scalar type a schema's dt:type and rs:dbtype declare: an alias names its type whatever
// the dbtype; a dt:type takes the kin its dbtype names, else its default. Null for the names
// of strings, binary and variants (their length and flags decide) and for unknown names.
constexpr const DataTypeInfo* FindDeclaredScalar(std::string_view dtType, std::string_view dbType) {
    const DataTypeInfo* fallback = nullptr;
    for (const DataTypeInfo& info : kDataTypes) {
        if (info.IsText() || info.IsBinary() || info.Form == CellForm::Variant ||
            info.Form == CellForm::Chapter) {
            continue;
        }
        if (!info.DtAlias.empty() && info.DtAlias == dtType) {
            return &info;
        }
        if (info.DtType != dtType) {
            continue;
        }
        if (!info.DbType.empty() && info.DbType == dbType) {
            return &info;
        }
        if (info.Is(TypeFlag::DtDefault) && fallback == nullptr) {
            fallback = &info;
        }
    }
    return fallback;
}
