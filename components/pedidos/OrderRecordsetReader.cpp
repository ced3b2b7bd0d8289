#include "components/pedidos/OrderRecordsetReader.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ado/RecordsetCalls.h"
#include "base/AsciiCase.h"
#include "base/Text.h"
#include "com/OleVariant.h"
#include "components/pedidos/OrderStructures.h"

namespace order_service {

namespace {

// One field of the caller's recordset, found by name once; it reads the current row into a
// variant of its own, so a cell costs its value and no variant of its own.
class Column {
  public:
    Column(_Recordset* rs, const char* name) : name_(name) {
        LONG count = RecordsetFieldCount(rs);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<Field> field = RecordsetField(rs, i);
            if (EqualsIgnoringAsciiCase(FieldInfo(field.Get()).Name, name)) {
                field_ = field;
                break;
            }
        }
    }

    bool Present() const { return static_cast<bool>(field_); }

    std::optional<int32_t> Int(std::vector<std::string>& problems) {
        return Read(VT_I4, "un número entero", problems) ? std::optional(value_.Raw().lVal)
                                                         : std::nullopt;
    }
    std::optional<double> Double(std::vector<std::string>& problems) {
        return Read(VT_R8, "un número", problems) ? std::optional(value_.Raw().dblVal)
                                                  : std::nullopt;
    }
    std::optional<Money> Currency(std::vector<std::string>& problems) {
        return Read(VT_CY, "un importe", problems) ? std::optional(value_.Raw().cyVal.int64)
                                                   : std::nullopt;
    }
    std::optional<double> Date(std::vector<std::string>& problems) {
        return Read(VT_DATE, "una fecha", problems) ? std::optional(value_.Raw().date)
                                                    : std::nullopt;
    }
    std::string Text(std::vector<std::string>& problems) {
        return Read(VT_BSTR, "un texto", problems) ? Utf16ToUtf8(BstrView(value_.Raw().bstrVal))
                                                   : std::string();
    }

  private:
    // The current value converted to `vt`; false for a null or absent value. A value that
    // does not convert adds a problem naming the field.
    bool Read(VARTYPE vt, const char* expected, std::vector<std::string>& problems) {
        if (!field_) {
            return false;
        }
        ReadFieldValue(field_.Get(), value_);
        if (value_.IsNull() || value_.IsEmpty()) {
            return false;
        }
        if (value_.Type() == vt ||
            SUCCEEDED(VariantChangeType(value_.Ptr(), value_.Ptr(), 0, vt))) {
            return true;
        }
        std::string problem = std::string(name_) + ": el valor";
        OleVariant shown;
        if (SUCCEEDED(VariantChangeType(shown.Ptr(), value_.Ptr(), 0, VT_BSTR))) {
            problem += " '" + Utf16ToUtf8(BstrView(shown.Raw().bstrVal)) + "'";
        }
        problems.push_back(problem + " no es " + expected);
        return false;
    }

    const char* name_;
    ComPtr<Field> field_;
    OleVariant value_;
};

// Calls `readRow` on every row, then puts the caller's current row back.
template <class ReadRow>
void ForEachRow(_Recordset* rs, ReadRow readRow) {
    LONG position = RecordsetAbsolutePosition(rs);
    if (RecordsetRecordCount(rs) > 0) {
        for (RecordsetMoveFirst(rs); !RecordsetEOF(rs); RecordsetMoveNext(rs)) {
            readRow();
        }
    }
    if (position >= 1) {
        RecordsetSetAbsolutePosition(rs, position);
    }
}

bool IsOpen(_Recordset* rs) {
    return rs && (RecordsetState(rs) & adStateOpen) != 0;
}

bool AllPresent(std::initializer_list<const Column*> needed) {
    for (const Column* column : needed) {
        if (!column->Present()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool OrderRecordsetReader::ReadHeaders(_Recordset* rs, std::vector<OrderHeader>& headers) {
    using namespace field_names;
    if (!IsOpen(rs)) {
        return false;
    }
    Column key(rs, kKey), reference(rs, kReference), customer(rs, kCustomer), date(rs, kDate),
        voucherBook(rs, kVoucherBook), priceList(rs, kPriceList), saleCondition(rs, kSaleCondition),
        notes(rs, kNotes);
    if (!AllPresent({&key, &reference, &customer, &voucherBook, &priceList})) {
        return false;
    }
    headers.reserve(headers.size() + static_cast<size_t>(RecordsetRecordCount(rs)));
    ForEachRow(rs, [&] {
        OrderHeader& h = headers.emplace_back();
        h.key = key.Int(h.problems);
        h.reference = reference.Text(h.problems);
        h.customer = customer.Text(h.problems);
        h.date = date.Date(h.problems);
        h.voucherBook = voucherBook.Int(h.problems);
        h.priceList = priceList.Int(h.problems);
        h.saleCondition = saleCondition.Int(h.problems);
        h.notes = notes.Text(h.problems);
    });
    return true;
}

bool OrderRecordsetReader::ReadLines(_Recordset* rs, std::vector<OrderLine>& lines) {
    using namespace field_names;
    if (!IsOpen(rs)) {
        return false;
    }
    Column key(rs, kKey), lineNumber(rs, kLineNumber), article(rs, kArticle),
        quantity(rs, kQuantity), unitPrice(rs, kUnitPrice), discount(rs, kDiscount);
    if (!AllPresent({&key, &article, &quantity})) {
        return false;
    }
    lines.reserve(lines.size() + static_cast<size_t>(RecordsetRecordCount(rs)));
    ForEachRow(rs, [&] {
        OrderLine& l = lines.emplace_back();
        l.key = key.Int(l.problems);
        l.lineNumber = lineNumber.Int(l.problems);
        l.article = article.Text(l.problems);
        l.quantity = quantity.Double(l.problems);
        l.unitPrice = unitPrice.Currency(l.problems);
        l.discount = discount.Double(l.problems);
    });
    return true;
}

}  // namespace order_service
