/*
 * Reads the caller's header and line recordsets, field by field, into OrderHeader and OrderLine
 * values. The base reader finds each named column once, when it is made, and decides then whether
 * the recordset is usable. Read then walks the rows by count through ForEachRow and fills one
 * value per row from those columns, after which the caller's former current row is put back. The
 * enums give each field's index in the name tables, so their orders must agree.
 */
#include "components/pedidos/OrderRecordsetReader.h"

#include <algorithm>

#include "ado/RecordsetCalls.h"
#include "components/pedidos/OrderStructures.h"

namespace order_service {

namespace {

namespace names = field_names;

// Each enumerator is the index of its name in kHeaderNames and of its column in columns_, so a new
// field must be added at the same place in both.
enum HeaderField {
    kHeaderKey,
    kHeaderReference,
    kHeaderCustomer,
    kHeaderDate,
    kHeaderVoucherBook,
    kHeaderPriceList,
    kHeaderSaleCondition,
    kHeaderNotes,
};
constexpr const char* kHeaderNames[] = {
    names::kKey,         names::kReference, names::kCustomer,      names::kDate,
    names::kVoucherBook, names::kPriceList, names::kSaleCondition, names::kNotes};
// Only these must be present for Usable. The date, sale condition and notes columns may be missing
// without making the recordset unusable.
constexpr int kHeadersNeeded[] = {kHeaderKey, kHeaderReference, kHeaderCustomer, kHeaderVoucherBook,
                                  kHeaderPriceList};

enum LineField {
    kLineKey,
    kLineNumber,
    kLineArticle,
    kLineQuantity,
    kLineUnitPrice,
    kLineDiscount,
};
constexpr const char* kLineNames[] = {names::kKey,      names::kLineNumber, names::kArticle,
                                      names::kQuantity, names::kUnitPrice,  names::kDiscount};
constexpr int kLinesNeeded[] = {kLineKey, kLineArticle, kLineQuantity};

bool IsOpen(_Recordset* rs) {
    // A null pointer counts as not open, so a missing argument gives an unusable reader instead of
    // a call on null.
    return rs && (RecordsetState(rs) & adStateOpen) != 0;
}

}  // namespace

OrderRowsReader::OrderRowsReader(_Recordset* rs, std::span<const char* const> names,
                                 std::span<const int> needed)
    : rs_(rs) {
    if (!IsOpen(rs)) {
        return;
    }
    columns_.reserve(names.size());
    for (const char* name : names) {
        columns_.emplace_back(rs, name);
    }
    // Each needed index points into columns_, which holds one column per name in the same order,
    // so every index must stay below the name count.
    usable_ = std::all_of(needed.begin(), needed.end(),
                          [&](int field) { return columns_[field].Present(); });
}

size_t OrderRowsReader::RowCount() const {
    return static_cast<size_t>(RecordsetRecordCount(rs_));
}

void OrderRowsReader::ForEachRow(const std::function<void()>& readRow) {
    LONG position = RecordsetAbsolutePosition(rs_);
    if (RecordsetRecordCount(rs_) > 0) {
        // Counted after the first move, which updates a row the caller was still adding; the
        // rows are walked by count, which spares asking for EOF at every row.
        RecordsetMoveFirst(rs_);
        for (LONG rows = RecordsetRecordCount(rs_); rows > 0; --rows) {
            readRow();
            // The last move leaves the cursor at EOF, where a caller without a current row
            // finds it afterwards.
            RecordsetMoveNext(rs_);
        }
    }
    // Positions below 1 are ADO's markers for no current row (unknown, BOF or EOF). Such a
    // position is not restored, and the cursor stays where the walk ended.
    if (position >= 1) {
        RecordsetSetAbsolutePosition(rs_, position);
    }
}

OrderHeaderReader::OrderHeaderReader(_Recordset* rs)
    : OrderRowsReader(rs, kHeaderNames, kHeadersNeeded) {}

void OrderHeaderReader::Read(std::vector<OrderHeader>& headers) {
    ReadRows(headers, [&c = columns_](OrderHeader& h) {
        h.key = c[kHeaderKey].Int(h.problems);
        h.reference = c[kHeaderReference].Text(h.problems);
        h.customer = c[kHeaderCustomer].Text(h.problems);
        h.date = c[kHeaderDate].Date(h.problems);
        h.voucherBook = c[kHeaderVoucherBook].Int(h.problems);
        h.priceList = c[kHeaderPriceList].Int(h.problems);
        h.saleCondition = c[kHeaderSaleCondition].Int(h.problems);
        h.notes = c[kHeaderNotes].Text(h.problems);
    });
}

OrderLineReader::OrderLineReader(_Recordset* rs) : OrderRowsReader(rs, kLineNames, kLinesNeeded) {}

void OrderLineReader::Read(std::vector<OrderLine>& lines) {
    ReadRows(lines, [&c = columns_](OrderLine& l) {
        l.key = c[kLineKey].Int(l.problems);
        l.lineNumber = c[kLineNumber].Int(l.problems);
        l.article = c[kLineArticle].Text(l.problems);
        l.quantity = c[kLineQuantity].Double(l.problems);
        l.unitPrice = c[kLineUnitPrice].Currency(l.problems);
        l.discount = c[kLineDiscount].Double(l.problems);
    });
}

}  // namespace order_service
