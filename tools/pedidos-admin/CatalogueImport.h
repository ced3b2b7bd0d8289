#pragma once
// A company's catalogue from CSV or TSV files, one kind a file: read through the same reader
// and value conversion as `rsxml import` (ImportDelimitedRows, with the fields of a
// structure of the kind's own), then put into the store all or nothing. Every refusal names
// the file, the line, the column and the field.
//
// The columns each kind takes (the first row names them, in any order and letter case):
//   customers:         Codigo, Nombre; LimiteCredito, Saldo, Inhabilitado
//   voucher-books:     Codigo, Descripcion, Tipo ("PED" for an order book)
//   price-lists:       Codigo, Descripcion; Habilitada
//   articles:          Codigo, Descripcion, Precio
//   price-list-items:  ListaPrecios, Articulo, Precio
// Those after the ';' may be left out or empty: no credit limit, the balance kept (0 for a
// new customer), not disabled, enabled.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/pedidos/StoreAdministration.h"

namespace pedidos_admin {

enum class CatalogueKind { Customers, VoucherBooks, PriceLists, Articles, PriceListItems };

struct CatalogueImportCounts {
    size_t rows = 0;
    size_t emptyRows = 0;  // skipped: every cell empty
    order_service::PutCounts put;
};

class CatalogueImport {
  public:
    // The kind a command-line name gives ("customers", "voucher-books", "price-lists",
    // "articles", "price-list-items"); none for another.
    static std::optional<CatalogueKind> KindNamed(std::string_view name);
    // The names, for a usage message: "customers, voucher-books, ...".
    static std::string KindNames();
    // The columns of a kind, required first, as the header above lists them.
    static std::vector<std::string> Columns(CatalogueKind kind);

    // Reads `file` and puts its rows into the company's catalogue. Raises an Exception that
    // starts with the file's name, and stores nothing, when the file cannot be read, its
    // header or a value is refused (as `rsxml import` refuses them), or the store refuses a
    // row: "<file>, line L, column N (<column>): <reason>".
    static CatalogueImportCounts Run(order_service::StoreAdministration& store,
                                     std::string_view company, CatalogueKind kind,
                                     const std::string& file);
};

}  // namespace pedidos_admin
