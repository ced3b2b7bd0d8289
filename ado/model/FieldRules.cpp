#include "ado/model/FieldRules.h"

#include "ado/model/CellTypes.h"

namespace {

constexpr LONG kRecordOnlyFlags =
    adFldIsChapter | adFldIsRowURL | adFldIsDefaultStream | adFldIsCollection;

constexpr uint32_t kUnbounded = 4294967295u;

}  // namespace

uint32_t FieldRules::FixedSize(DataTypeEnum type) {
    switch (type) {
        case adTinyInt:
        case adUnsignedTinyInt:
            return 1;
        case adSmallInt:
        case adUnsignedSmallInt:
        case adBoolean:
            return 2;
        case adInteger:
        case adUnsignedInt:
        case adSingle:
            return 4;
        case adBigInt:
        case adUnsignedBigInt:
        case adDouble:
        case adCurrency:
            return 8;
        case adDBDate:
        case adDBTime:
            return 6;
        case adDecimal:
        case adDate:
        case adDBTimeStamp:
        case adFileTime:
        case adGUID:
            return 16;
        case adNumeric:
            return 19;
        default:
            return 0;
    }
}

bool FieldRules::IsFixedLength(DataTypeEnum type) {
    return IsFixedSize(type) || type == adChar || type == adWChar || type == adBinary;
}

bool FieldRules::IsStorable(DataTypeEnum type) {
    return IsFixedSize(type) || IsText(type) || IsBinary(type) || type == adVariant ||
           type == adVarNumeric || type == adChapter;
}

size_t FieldRules::CellSize(DataTypeEnum type) {
    switch (type) {
        case adTinyInt:
        case adUnsignedTinyInt:
            return 1;
        case adSmallInt:
        case adUnsignedSmallInt:
            return 2;
        case adBoolean:
            return sizeof(VARIANT_BOOL);
        case adInteger:
        case adUnsignedInt:
        case adSingle:
            return 4;
        case adBigInt:
        case adUnsignedBigInt:
        case adDouble:
            return 8;
        case adCurrency:
            return sizeof(CY);
        case adDate:
            return sizeof(DATE);
        case adDBDate:
            return sizeof(DbDate);
        case adDBTime:
            return sizeof(DbTime);
        case adDBTimeStamp:
            return sizeof(DbTimestamp);
        case adFileTime:
            return sizeof(FileTimeTicks);
        case adGUID:
            return sizeof(GUID);
        case adDecimal:
        case adNumeric:
        case adVarNumeric:
            return sizeof(DECIMAL);
        case adVariant:
            return sizeof(VariantCell);
        case adChapter:
            return sizeof(ChapterRef);
        default:
            return sizeof(TextRef);
    }
}

AdoResult FieldRules::MakeAppended(std::string_view name, DataTypeEnum type, LONG definedSize,
                                   LONG attributes, FieldDef& out) {
    if (name.empty()) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the field name is empty");
    }
    if (type == adError || type == adIDispatch || type == adIUnknown) {
        return AdoResult::Failure(AdoError::MultipleStepErrors,
                                  "a field cannot hold errors or object references");
    }
    if (!IsStorable(type) || type == adVarNumeric || type == adChapter) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "data type " + std::to_string(type) + " cannot be appended");
    }
    if (attributes == adFldUnspecified) {
        attributes = 0;
    }
    if (attributes & kRecordOnlyFlags) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "the attributes hold a flag only records can carry");
    }
    if (definedSize < 0) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the defined size is negative");
    }

    FieldDef def;
    def.Name = std::string(name);
    def.Type = type;
    if (const uint32_t fixed = FixedSize(type)) {
        def.MaxLength = fixed;
    } else if (type == adBSTR) {
        def.MaxLength = kUnbounded;
    } else if (type == adVariant) {
        def.MaxLength = 0;
        def.Xml.HasMaxLength = false;
        def.Xml.HasPrecision = false;
    } else if (definedSize == 0) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "a variable-length field needs a defined size above 0");
    } else {
        def.MaxLength = static_cast<uint32_t>(definedSize);
    }

    def.Attributes = attributes | adFldUpdatable;
    if (IsFixedLength(type)) {
        def.Attributes |= adFldFixed;
    }
    if (IsLong(type)) {
        def.Attributes |= adFldLong;
    }
    switch (type) {
        case adDecimal:
        case adNumeric:
            // The platform's default until the caller sets Precision and NumericScale.
            def.Precision = 18;
            def.NumericScale = 0;
            def.Xml.HasScale = true;
            break;
        case adDBTimeStamp:
            def.Xml.HasScale = true;
            break;
        default:
            break;
    }
    out = std::move(def);
    return AdoResult::Success();
}
