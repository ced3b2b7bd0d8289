#pragma once
// Reads the posted rows of the caller's header and line recordsets into plain values. A
// value that cannot be read as its field's type is kept as a problem of its row, so its order
// is refused with a message instead of the whole submission failing. The caller's current
// row is put back afterwards, so its grids stay where they were.
//
// A reader finds its recordset's fields when it is made and reads the rows when asked, so a
// caller learns whether both recordsets can be read before reading either. Each reader
// touches only its own recordset: the two may read on two threads.

#include <functional>
#include <span>
#include <vector>

#include "ado/Recordset.h"
#include "components/pedidos/OrderTypes.h"
#include "components/pedidos/RecordsetColumn.h"

namespace order_service {

// What the two readers share: the recordset, its fields found by name, and the walk over its
// rows.
class OrderRowsReader {
  public:
    // False when the recordset cannot be read at all: nil, not open, or lacking a field an
    // order needs (headers: IdPedido, Referencia, Cliente, Talonario, ListaPrecios; lines:
    // IdPedido, Articulo, Cantidad). The other fields may be absent.
    bool Usable() const { return usable_; }

  protected:
    // `names` in the order the reader's columns take; `needed` indexes them.
    OrderRowsReader(_Recordset* rs, std::span<const char* const> names,
                    std::span<const int> needed);
    // Appends a row to `rows` for every row of the recordset, filled by `fill` from the
    // columns at that row, then puts the caller's current row back. Raises the recordset's
    // error when moving through its rows fails.
    template <class Row, class Fill>
    void ReadRows(std::vector<Row>& rows, Fill fill) {
        rows.reserve(rows.size() + RowCount());
        ForEachRow([&] { fill(rows.emplace_back()); });
    }

    std::vector<RecordsetColumn> columns_;

  private:
    size_t RowCount() const;
    void ForEachRow(const std::function<void()>& readRow);

    _Recordset* rs_;
    bool usable_ = false;
};

class OrderHeaderReader : public OrderRowsReader {
  public:
    explicit OrderHeaderReader(_Recordset* rs);
    // Appends every row; only for a usable recordset.
    void Read(std::vector<OrderHeader>& headers);
};

class OrderLineReader : public OrderRowsReader {
  public:
    explicit OrderLineReader(_Recordset* rs);
    void Read(std::vector<OrderLine>& lines);
};

}  // namespace order_service
