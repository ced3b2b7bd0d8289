/*
 * Implements Fields.Append. The arguments are checked in a fixed order: name, then object types,
 * then the type table, attributes and size. The first failing check decides which error is
 * returned. Only after all checks pass is the definition built, with its size and flags set by the
 * type's class.
 */
#include "ado/model/FieldRules.h"

namespace {

constexpr LONG kRecordOnlyFlags =
    adFldIsChapter | adFldIsRowURL | adFldIsDefaultStream | adFldIsCollection;

constexpr uint32_t kUnbounded = 4294967295u;

}  // namespace

AdoResult FieldRules::MakeAppended(std::string_view name, DataTypeEnum type, LONG definedSize,
                                   LONG attributes, FieldDef& out) {
    if (name.empty()) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the field name is empty");
    }
    if (type == adError || type == adIDispatch || type == adIUnknown) {
        return AdoResult::Failure(AdoError::MultipleStepErrors,
                                  "a field cannot hold errors or object references");
    }
    const DataTypeInfo* info = FindDataType(type);
    if (info == nullptr || !info->Is(TypeFlag::Appendable)) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "data type " + std::to_string(type) + " cannot be appended");
    }
    // This is normalized before the flag test because -1 has every bit set and would otherwise
    // trip kRecordOnlyFlags.
    if (attributes == adFldUnspecified) {
        attributes = 0;
    }
    if (attributes & kRecordOnlyFlags) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "the attributes hold a flag only records can carry");
    }
    // This is checked for every type, even fixed-size ones whose size is then ignored.
    if (definedSize < 0) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the defined size is negative");
    }

    FieldDef def;
    def.Name = std::string(name);
    def.Type = type;
    // A fixed-size type keeps its storage size: adInteger with definedSize 100 still gets 4.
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
        // adDBTimeStamp writes its scale attribute too, although its NumericScale stays 0.
        case adDBTimeStamp:
            def.Xml.HasScale = true;
            break;
        default:
            break;
    }
    out = std::move(def);
    return AdoResult::Success();
}
