/*
 * Builds the empty header, line and result recordsets the service hands to callers, and fills the
 * result with one row per outcome. Each layout table gives a field's name, ADO type and size.
 * Fabricate appends those fields to a new recordset and opens it unconnected, so rows can be added
 * without any data source. FillResult cuts every text to its field's size and saves the rows as
 * the recordset's own.
 */
#include "components/pedidos/OrderStructures.h"

#include <span>
#include <string_view>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Text.h"

namespace order_service {

namespace {

struct FieldLayout {
    const char* name;
    DataTypeEnum type;
    LONG size;
};

// Every field may be null: a row the operator has just added is null in every cell.
constexpr LONG kAttributes = adFldIsNullable | adFldMayBeNull;

constexpr FieldLayout kHeaderFields[] = {
    {field_names::kKey, adInteger, 4},
    {field_names::kReference, adVarWChar, field_sizes::kReference},
    {field_names::kCustomer, adVarWChar, field_sizes::kCustomer},
    {field_names::kDate, adDate, 8},
    {field_names::kVoucherBook, adInteger, 4},
    {field_names::kPriceList, adInteger, 4},
    {field_names::kSaleCondition, adInteger, 4},
    {field_names::kNotes, adVarWChar, field_sizes::kNotes},
};

constexpr FieldLayout kLineFields[] = {
    {field_names::kKey, adInteger, 4},
    {field_names::kLineNumber, adInteger, 4},
    {field_names::kArticle, adVarWChar, field_sizes::kArticle},
    {field_names::kQuantity, adDouble, 8},
    {field_names::kUnitPrice, adCurrency, 8},
    {field_names::kDiscount, adDouble, 8},
};

constexpr FieldLayout kResultFields[] = {
    {field_names::kKey, adInteger, 4},
    {field_names::kReference, adVarWChar, field_sizes::kReference},
    {field_names::kStatus, adVarWChar, 20},
    {field_names::kOrderNumber, adInteger, 4},
    {field_names::kMessage, adVarWChar, 1024},
};

ComPtr<_Recordset> Fabricate(std::span<const FieldLayout> fields) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    for (const FieldLayout& f : fields) {
        RecordsetAppendField(rs.Get(), f.name, f.type, f.size, kAttributes);
    }
    // Opened static and with optimistic locking, so the caller can add and edit rows in it.
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    return rs;
}

// Cut to `size` UTF-16 units, never between the halves of a surrogate pair.
OleVariant Text(const std::string& text, size_t size) {
    std::u16string wide = Utf8ToUtf16(text);
    if (wide.size() > size) {
        size_t end = size;
        // When the last kept unit is a high surrogate, its low half would be cut off, so it is
        // dropped too. With size 3 and the text "ab" followed by two characters outside the basic
        // plane (six units), wide[2] is a high surrogate, end becomes 2 and the result is "ab".
        if (end > 0 && wide[end - 1] >= 0xD800 && wide[end - 1] <= 0xDBFF) {
            --end;
        }
        wide.resize(end);
    }
    return OleVariant::FromString(wide);
}

LONG SizeOf(std::span<const FieldLayout> fields, const char* name) {
    for (const FieldLayout& f : fields) {
        if (std::string_view(f.name) == name) {
            return f.size;
        }
    }
    // An unknown name gives 0, which makes Text cut that field's value to nothing.
    return 0;
}

OleVariant OptionalI4(const std::optional<int64_t>& value) {
    // Cast to LONG because the field is adInteger; an absent number is written as null.
    return value ? OleVariant::FromI4(static_cast<LONG>(*value)) : OleVariant::Null();
}

}  // namespace

ComPtr<_Recordset> OrderStructures::NewHeaders() {
    return Fabricate(kHeaderFields);
}

ComPtr<_Recordset> OrderStructures::NewLines() {
    return Fabricate(kLineFields);
}

const char* OrderStructures::StatusText(OutcomeStatus status) {
    switch (status) {
        case OutcomeStatus::Accepted:
            return "Aceptado";
        case OutcomeStatus::Rejected:
            return "Rechazado";
        case OutcomeStatus::AlreadyEntered:
            return "Ya ingresado";
        case OutcomeStatus::NotEntered:
            return "No ingresado";
    }
    // Reached only for a value outside the four named statuses, which is answered as refused.
    return "Rechazado";
}

ComPtr<_Recordset> OrderStructures::NewResult() {
    return Fabricate(kResultFields);
}

void OrderStructures::FillResult(_Recordset* rs, const std::vector<OrderOutcome>& outcomes) {
    ComPtr<Field> key = RecordsetField(rs, field_names::kKey);
    ComPtr<Field> reference = RecordsetField(rs, field_names::kReference);
    ComPtr<Field> status = RecordsetField(rs, field_names::kStatus);
    ComPtr<Field> number = RecordsetField(rs, field_names::kOrderNumber);
    ComPtr<Field> message = RecordsetField(rs, field_names::kMessage);
    // The sizes come from the same table that built the recordset, so the cuts match the fields'
    // declared lengths.
    const size_t referenceSize = SizeOf(kResultFields, field_names::kReference);
    const size_t messageSize = SizeOf(kResultFields, field_names::kMessage);
    const size_t statusSize = SizeOf(kResultFields, field_names::kStatus);
    const OutcomeStatus kStatuses[] = {OutcomeStatus::Accepted, OutcomeStatus::Rejected,
                                       OutcomeStatus::AlreadyEntered, OutcomeStatus::NotEntered};
    // Each status's text is made once and picked by the status's numeric value, so the slots
    // follow the enum's values, not the order of kStatuses.
    OleVariant statusTexts[std::size(kStatuses)];
    for (OutcomeStatus s : kStatuses) {
        statusTexts[static_cast<size_t>(s)] = Text(StatusText(s), statusSize);
    }
    for (const OrderOutcome& o : outcomes) {
        RecordsetAddNew(rs);
        // A missing key is written as null.
        SetFieldValue(key.Get(), o.key ? OleVariant::FromI4(*o.key) : OleVariant::Null());
        SetFieldValue(reference.Get(), Text(o.reference, referenceSize));
        SetFieldValue(status.Get(), statusTexts[static_cast<size_t>(o.status)]);
        SetFieldValue(number.Get(), OptionalI4(o.orderNumber));
        SetFieldValue(message.Get(), Text(o.message, messageSize));
        RecordsetUpdate(rs);
    }
    // The answer is the service's own data, not the caller's pending changes: saved, its
    // rows are plain rows.
    RecordsetUpdateBatch(rs);
    // Only a non-empty answer is moved to its first row; an empty one is left as it is.
    if (!outcomes.empty()) {
        RecordsetMoveFirst(rs);
    }
}

}  // namespace order_service
