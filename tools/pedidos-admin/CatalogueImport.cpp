/*
 * Imports a delimited file of one catalogue kind into the store for a company. Run writes the
 * kind's column table as a recordset structure in a temporary folder. ImportDelimitedRows then
 * types the file's rows into a Rowset against that structure. Each visible row is read through
 * ImportedRow, converted to the kind's row struct, and the list goes to the matching
 * StoreAdministration Put method. When the store throws CatalogueRowError, the file is read again
 * to turn the error's row index and member name into a file line and column. KindNamed, KindNames
 * and Columns answer from the same kKinds table.
 */
#include "tools/pedidos-admin/CatalogueImport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>

#include "ado/model/Rowset.h"
#include "ado/xml/RowsetWriter.h"
#include "base/AsciiCase.h"
#include "base/DelimitedText.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"
#include "tools/rsxml/DelimitedFile.h"
#include "tools/rsxml/DelimitedImport.h"

namespace pedidos_admin {

using namespace order_service;

namespace {

// One column of a kind's structure, and the member of the row it fills.
struct Column {
    // Header cells are matched to this name ignoring ASCII case when a refused row is located.
    const char* name;
    DataTypeEnum type;
    LONG size;
    // Required columns get no attributes in the structure, while the others are marked nullable.
    bool required;
    // Compared exactly with CatalogueRowError::Field to find which column a refused value came
    // from.
    const char* member;  // as CatalogueRowError names it
};

constexpr LONG kName = static_cast<LONG>(CatalogueLimits::kName);

constexpr Column kCustomerColumns[] = {
    {"Codigo", adVarWChar, static_cast<LONG>(CatalogueLimits::kCustomerCode), true, "code"},
    {"Nombre", adVarWChar, kName, true, "name"},
    {"LimiteCredito", adCurrency, 8, false, "creditLimit"},
    {"Saldo", adCurrency, 8, false, "balance"},
    {"Inhabilitado", adBoolean, 2, false, "disabled"},
};
constexpr Column kVoucherBookColumns[] = {
    {"Codigo", adInteger, 4, true, "code"},
    {"Descripcion", adVarWChar, kName, true, "description"},
    {"Tipo", adVarWChar, static_cast<LONG>(CatalogueLimits::kKind), true, "kind"},
};
constexpr Column kPriceListColumns[] = {
    {"Codigo", adInteger, 4, true, "code"},
    {"Descripcion", adVarWChar, kName, true, "description"},
    {"Habilitada", adBoolean, 2, false, "enabled"},
};
constexpr Column kArticleColumns[] = {
    {"Codigo", adVarWChar, static_cast<LONG>(CatalogueLimits::kArticleCode), true, "code"},
    {"Descripcion", adVarWChar, kName, true, "description"},
    {"Precio", adCurrency, 8, true, "price"},
};
constexpr Column kPriceListItemColumns[] = {
    {"ListaPrecios", adInteger, 4, true, "priceList"},
    {"Articulo", adVarWChar, static_cast<LONG>(CatalogueLimits::kArticleCode), true, "article"},
    {"Precio", adCurrency, 8, true, "price"},
};

struct KindInfo {
    CatalogueKind kind;
    const char* name;
    std::span<const Column> columns;
};

// Every kind passed to Info, Columns or Run needs an entry here, and its name is what KindNamed
// accepts.
constexpr KindInfo kKinds[] = {
    {CatalogueKind::Customers, "customers", kCustomerColumns},
    {CatalogueKind::VoucherBooks, "voucher-books", kVoucherBookColumns},
    {CatalogueKind::PriceLists, "price-lists", kPriceListColumns},
    {CatalogueKind::Articles, "articles", kArticleColumns},
    {CatalogueKind::PriceListItems, "price-list-items", kPriceListItemColumns},
};

// The iterator from find_if is dereferenced directly, so the kind must be one listed in kKinds.
const KindInfo& Info(CatalogueKind kind) {
    return *std::find_if(std::begin(kKinds), std::end(kKinds),
                         [kind](const KindInfo& k) { return k.kind == kind; });
}

// The kind's structure as a recordset file in a private temporary folder, removed with it.
class StructureFile {
  public:
    // Throws Exception naming the folder, the column or the file when creating the folder, adding
    // a field or saving fails.
    explicit StructureFile(std::span<const Column> columns) {
        std::string base = std::filesystem::temp_directory_path() / "pedidos-admin-XXXXXX";
        if (!mkdtemp(base.data())) {
            throw Exception("No se puede crear una carpeta temporal en " + base);
        }
        folder_ = base;
        Rowset rowset;
        for (const Column& c : columns) {
            // Optional columns get both nullable flags so their cells may import as null.
            const LONG attributes = c.required ? 0 : adFldIsNullable | adFldMayBeNull;
            if (const AdoResult r = rowset.AppendField(c.name, c.type, c.size, attributes); !r) {
                throw Exception(std::string(c.name) + ": " + r.Description);
            }
        }
        if (const AdoResult r = RowsetWriter::SaveFile(rowset, Path()); !r) {
            throw Exception(Path() + ": " + r.Description);
        }
    }
    // Removal errors are swallowed so the destructor never throws.
    ~StructureFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Every call gives the same file inside the private folder.
    std::string Path() const { return folder_ + "/estructura.xml"; }

  private:
    std::string folder_;
};

// Where the rows of the file stand, as the import reads it: the line of each row it keeps,
// and the column of each field the header names.
struct Places {
    std::vector<size_t> lines;
    std::vector<std::pair<std::string, size_t>> columns;  // field name, 1-based column
};

// Reads the file again with DetectSeparator choosing the separator; the first record supplies the
// header cells. For example, a header, a data row, a blank line and another data row give lines
// {2, 4}.
Places PlacesOf(const std::string& file) {
    Places places;
    const std::string text = ReadDelimitedFile(file);
    DelimitedReader reader(text, DetectSeparator(text));
    std::vector<std::string> cells;
    if (reader.Next(cells)) {
        for (size_t i = 0; i < cells.size(); ++i) {
            places.columns.emplace_back(cells[i], i + 1);
        }
    }
    // Rows whose cells are all empty are skipped, so lines[i] is the file line of the i-th row
    // with content.
    while (reader.Next(cells)) {
        if (std::any_of(cells.begin(), cells.end(),
                        [](const std::string& c) { return !c.empty(); })) {
            places.lines.push_back(reader.Line());
        }
    }
    return places;
}

// The values of one imported row, by column name.
class ImportedRow {
  public:
    ImportedRow(const Rowset& rows, RowId row) : rows_(rows), row_(row) {}

    // Each accessor gives nullopt when the column is absent or holds another variant type, and the
    // To* converters then pick their defaults.
    std::optional<std::string> Text(const char* name) const {
        OleVariant v = Value(name);
        if (v.Type() != VT_BSTR) {
            return std::nullopt;
        }
        return Utf16ToUtf8(BstrView(v.Raw().bstrVal));
    }
    std::optional<int64_t> Integer(const char* name) const {
        OleVariant v = Value(name);
        return v.Type() == VT_I4 ? std::optional<int64_t>(v.Raw().lVal) : std::nullopt;
    }
    std::optional<Money> Amount(const char* name) const {
        OleVariant v = Value(name);
        // A CY holds the amount scaled by 10,000 in int64; that raw value becomes the Money.
        return v.Type() == VT_CY ? std::optional<Money>(v.Raw().cyVal.int64) : std::nullopt;
    }
    std::optional<bool> Truth(const char* name) const {
        OleVariant v = Value(name);
        // VARIANT_BOOL true is -1, so any nonzero value counts as true.
        return v.Type() == VT_BOOL ? std::optional<bool>(v.Raw().boolVal != 0) : std::nullopt;
    }

  private:
    OleVariant Value(const char* name) const {
        OleVariant v;
        const std::optional<size_t> column = rows_.FindField(name);
        // A column the rowset lacks leaves v default-constructed; only a failing GetValue throws.
        if (column && !rows_.GetValue(row_, *column, v.ReleaseAndGetAddressOf())) {
            throw Exception("No hay memoria para leer la columna " + std::string(name));
        }
        return v;
    }

    const Rowset& rows_;
    RowId row_;
};

// Credit limit and balance stay optional, and a customer without Inhabilitado is not disabled.
CustomerRow ToCustomer(const ImportedRow& r) {
    return {r.Text("Codigo").value_or(""), r.Text("Nombre").value_or(""), r.Amount("LimiteCredito"),
            r.Amount("Saldo"), r.Truth("Inhabilitado").value_or(false)};
}
VoucherBookRow ToVoucherBook(const ImportedRow& r) {
    return {static_cast<int32_t>(r.Integer("Codigo").value_or(0)),
            r.Text("Descripcion").value_or(""), r.Text("Tipo").value_or("")};
}
// A price list with no Habilitada value is enabled.
PriceListRow ToPriceList(const ImportedRow& r) {
    return {static_cast<int32_t>(r.Integer("Codigo").value_or(0)),
            r.Text("Descripcion").value_or(""), r.Truth("Habilitada").value_or(true)};
}
ArticleRow ToArticle(const ImportedRow& r) {
    return {r.Text("Codigo").value_or(""), r.Text("Descripcion").value_or(""),
            r.Amount("Precio").value_or(0)};
}
PriceListItemRow ToPriceListItem(const ImportedRow& r) {
    return {static_cast<int32_t>(r.Integer("ListaPrecios").value_or(0)),
            r.Text("Articulo").value_or(""), r.Amount("Precio").value_or(0)};
}

// The vector follows the rowset's visible order, and PlaceOf reads a CatalogueRowError's Row as an
// index into the file's non-empty data lines in that order.
template <class Row>
std::vector<Row> RowsOf(const Rowset& rows, Row (*convert)(const ImportedRow&)) {
    std::vector<Row> out;
    out.reserve(rows.VisibleCount());
    for (size_t i = 0; i < rows.VisibleCount(); ++i) {
        out.push_back(convert(ImportedRow(rows, rows.VisibleRow(i))));
    }
    return out;
}

PutCounts Put(StoreAdministration& store, std::string_view company, CatalogueKind kind,
              const Rowset& rows) {
    switch (kind) {
        case CatalogueKind::Customers:
            return store.PutCustomers(company, RowsOf(rows, &ToCustomer));
        case CatalogueKind::VoucherBooks:
            return store.PutVoucherBooks(company, RowsOf(rows, &ToVoucherBook));
        case CatalogueKind::PriceLists:
            return store.PutPriceLists(company, RowsOf(rows, &ToPriceList));
        case CatalogueKind::Articles:
            return store.PutArticles(company, RowsOf(rows, &ToArticle));
        case CatalogueKind::PriceListItems:
            return store.PutPriceListItems(company, RowsOf(rows, &ToPriceListItem));
    }
    // Only a value outside the listed enumerators gets here; it yields default counts.
    return {};
}

// "<file>, line L, column N (<column>)" for a row the store refused.
std::string PlaceOf(const std::string& file, const CatalogueRowError& e, CatalogueKind kind) {
    const Places places = PlacesOf(file);
    std::string where = file;
    // A Row beyond the non-empty lines leaves the line out instead of failing.
    if (e.Row < places.lines.size()) {
        where += ", line " + std::to_string(places.lines[e.Row]);
    }
    // For the column whose member the error names, this appends the header position, then the
    // name. For example, "price" for articles found in the third header cell gives ", column 3
    // (Precio)"; a header lacking that cell gives only " (Precio)".
    for (const Column& c : Info(kind).columns) {
        if (e.Field != c.member) {
            continue;
        }
        for (const auto& [name, column] : places.columns) {
            if (EqualsIgnoringAsciiCase(name, c.name)) {
                where += ", column " + std::to_string(column);
            }
        }
        where += std::string(" (") + c.name + ")";
    }
    return where;
}

}  // namespace

// Exact, case-sensitive match, so "Articles" is not a kind.
std::optional<CatalogueKind> CatalogueImport::KindNamed(std::string_view name) {
    for (const KindInfo& k : kKinds) {
        if (name == k.name) {
            return k.kind;
        }
    }
    return std::nullopt;
}

// Gives "customers, voucher-books, price-lists, articles, price-list-items", in table order.
std::string CatalogueImport::KindNames() {
    std::string names;
    for (const KindInfo& k : kKinds) {
        names += (names.empty() ? "" : ", ") + std::string(k.name);
    }
    return names;
}

// Names in the order the structure declares its fields.
std::vector<std::string> CatalogueImport::Columns(CatalogueKind kind) {
    std::vector<std::string> names;
    for (const Column& c : Info(kind).columns) {
        names.emplace_back(c.name);
    }
    return names;
}

CatalogueImportCounts CatalogueImport::Run(StoreAdministration& store, std::string_view company,
                                           CatalogueKind kind, const std::string& file) {
    // Kept alive until Run returns, so the temporary folder outlasts the import that reads its
    // structure.
    const StructureFile structure(Info(kind).columns);
    Rowset rows;
    // The rows are typed against the structure before the store sees any of them.
    const ImportCounts read = ImportDelimitedRows(structure.Path(), file, rows);
    CatalogueImportCounts counts;
    counts.rows = static_cast<size_t>(read.Rows);
    counts.emptyRows = static_cast<size_t>(read.EmptyRows);
    // Only CatalogueRowError is turned into a located message; other exceptions from the store
    // propagate unchanged.
    try {
        counts.put = Put(store, company, kind, rows);
    } catch (const CatalogueRowError& e) {
        throw Exception(PlaceOf(file, e, kind) + ": " + e.Message);
    }
    return counts;
}

}  // namespace pedidos_admin
