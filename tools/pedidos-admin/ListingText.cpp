/*
 * Formats a store listing, or one kind of a company's catalogue, as plain text. The summary prints
 * the store, then one paragraph per company with its users and row counts. The catalogue form
 * prints a tab-separated header taken from CatalogueImport::Columns, then one row per entry, using
 * the small helpers below for each cell. Both overloads only write to the given stream and never
 * touch the store.
 */
#include "tools/pedidos-admin/ListingText.h"

#include "components/pedidos/OrderValidator.h"

namespace pedidos_admin {

using namespace order_service;

namespace {

// An absent amount, such as a customer with no credit limit, becomes an empty cell rather than a
// zero.
std::string Amount(const std::optional<Money>& amount) {
    return amount ? OrderValidator::FormatMoney(*amount) : std::string();
}

const char* YesNo(bool value) {
    return value ? "sí" : "no";
}

// A tab-separated row: a tab or a line break inside a value would break it, so they are
// shown as blanks.
void Row(std::ostream& out, std::initializer_list<std::string> cells) {
    // Each cell is taken by value, so the blanking below changes only this copy and never the
    // row's own strings.
    bool first = true;
    for (std::string cell : cells) {
        for (char& c : cell) {
            c = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
        out << (first ? "" : "\t") << cell;
        first = false;
    }
    out << '\n';
}

}  // namespace

// The header always comes first, even when the store has no companies, so the store and schema
// version are shown in every case.
void ListingText::Write(const StoreListing& listing, std::ostream& out) {
    out << "Almacén: " << listing.store << ", versión " << listing.schemaVersion << '\n';
    // An empty store gets a hint about how to add a company instead of printing nothing after the
    // header.
    if (listing.companies.empty()) {
        out << "No hay empresas: agregue una con 'pedidos-admin company add NOMBRE'.\n";
    }
    for (const CompanyListing& c : listing.companies) {
        out << '\n'
            << "Empresa " << c.name << (c.disabled ? " (inhabilitada)" : "") << ": próximo pedido "
            << c.nextOrderNumber << ", " << c.orders << " pedidos\n";
        out << "  usuarios:";
        if (c.users.empty()) {
            out << " ninguno";
        }
        // The users are joined after a single leading space, for example " ana, luis
        // (inhabilitado)". An empty list prints " ninguno" instead.
        for (size_t i = 0; i < c.users.size(); ++i) {
            out << (i ? ", " : " ") << c.users[i].name
                << (c.users[i].disabled ? " (inhabilitado)" : "");
        }
        out << '\n'
            << "  clientes " << c.customers << ", talonarios " << c.voucherBooks
            << ", listas de precios " << c.priceLists << " (precios " << c.priceListItems
            << "), artículos " << c.articles << '\n';
    }
}

// The header names the columns in the same order and spelling the import takes for this kind,
// required ones first.
void ListingText::Write(const CatalogueRows& rows, CatalogueKind kind, std::ostream& out) {
    std::vector<std::string> columns = CatalogueImport::Columns(kind);
    for (size_t i = 0; i < columns.size(); ++i) {
        out << (i ? "\t" : "") << columns[i];
    }
    out << '\n';
    // Each case reads only the vector of its own kind; the other vectors in `rows` are ignored.
    // Codes and price-list numbers are integers, printed with std::to_string.
    switch (kind) {
        case CatalogueKind::Customers:
            for (const CustomerRow& r : rows.customers) {
                Row(out,
                    {r.code, r.name, Amount(r.creditLimit), Amount(r.balance), YesNo(r.disabled)});
            }
            break;
        case CatalogueKind::VoucherBooks:
            for (const VoucherBookRow& r : rows.voucherBooks) {
                Row(out, {std::to_string(r.code), r.description, r.kind});
            }
            break;
        case CatalogueKind::PriceLists:
            for (const PriceListRow& r : rows.priceLists) {
                Row(out, {std::to_string(r.code), r.description, YesNo(r.enabled)});
            }
            break;
        case CatalogueKind::Articles:
            for (const ArticleRow& r : rows.articles) {
                Row(out, {r.code, r.description, Amount(r.price)});
            }
            break;
        case CatalogueKind::PriceListItems:
            for (const PriceListItemRow& r : rows.priceListItems) {
                Row(out, {std::to_string(r.priceList), r.article, Amount(r.price)});
            }
            break;
    }
}

}  // namespace pedidos_admin
