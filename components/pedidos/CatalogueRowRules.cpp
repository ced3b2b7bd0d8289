/*
 * Checks administrator rows before any store writes them. Each Check overload passes its rows to
 * CheckEach, which gives a lambda a RowCheck bound to the row's index and one SeenCodes set shared
 * by the whole call. The first failing field of the first failing row throws CatalogueRowError,
 * and later rows are not looked at. Text and amount checks run before the repeat check, so a row
 * with a bad text and a repeated code reports the text. Name and CheckPassword stand alone and
 * raise a plain Exception.
 */
#include "components/pedidos/CatalogueRowRules.h"

#include <optional>
#include <unordered_set>

#include "base/Exception.h"
#include "components/pedidos/Catalogue.h"
#include "components/pedidos/FieldText.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// What one field of one row is refused for, if anything.
struct RowCheck {
    // Zero-based index into the vector, taken from the loop in CheckEach; every error carries it.
    size_t row;

    // The blank test uses the trimmed value, but Problem sees the value as given, so blanks around
    // a code count toward `size`.
    void Text(const std::string& value, const char* field, const char* label, size_t size,
              bool required = true) const {
        if (required && StoreRows::TrimBlanks(value).empty()) {
            throw CatalogueRowError("falta " + std::string(label), row, field);
        }
        // Kind::Code refuses line breaks and allows a tab only among the blanks around the text.
        if (auto problem = FieldText::Problem(value, size, FieldText::Kind::Code)) {
            throw CatalogueRowError(std::string(label) + " " + *problem, row, field);
        }
    }
    void NotNegative(Money value, const char* field, const char* label) const {
        // Zero passes; only amounts below zero are refused.
        if (value < 0) {
            throw CatalogueRowError(std::string(label) + " no puede ser negativo", row, field);
        }
    }
};

// Refuses the second row of a call that gives a code again.
class SeenCodes {
  public:
    void Add(const std::string& key, size_t row, const char* field, const char* shown) {
        // insert reports false when the key is already there, so the first row with a code passes
        // and the second throws with its own row.
        if (!seen_.insert(key).second) {
            throw CatalogueRowError(std::string(shown) + " aparece dos veces", row, field);
        }
    }

  private:
    // Keys only; the set lives for one Check call, so repeats are found within one vector, never
    // across calls.
    std::unordered_set<std::string> seen_;
};

// Runs `checkRow` on every row, with the row's check and the codes seen before it.
template <class Row, class CheckRow>
void CheckEach(const std::vector<Row>& rows, CheckRow checkRow) {
    SeenCodes seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        checkRow(RowCheck{i}, rows[i], seen);
    }
}

}  // namespace

void CatalogueRowRules::Check(const std::vector<CustomerRow>& rows) {
    CheckEach(rows, [](const RowCheck& check, const CustomerRow& r, SeenCodes& seen) {
        check.Text(r.code, "code", "el código", CatalogueLimits::kCustomerCode);
        check.Text(r.name, "name", "el nombre", CatalogueLimits::kName);
        // An absent limit is not checked at all.
        if (r.creditLimit) {
            check.NotNegative(*r.creditLimit, "creditLimit", "el límite de crédito");
        }
        seen.Add(Catalogue::CodeKey(r.code), check.row, "code", "el código del cliente");
    });
}

void CatalogueRowRules::Check(const std::vector<VoucherBookRow>& rows) {
    CheckEach(rows, [](const RowCheck& check, const VoucherBookRow& r, SeenCodes& seen) {
        check.Text(r.description, "description", "la descripción", CatalogueLimits::kName);
        check.Text(r.kind, "kind", "el tipo", CatalogueLimits::kKind);
        // Voucher book codes are integers, so their decimal text is the key and the code gets no
        // text check.
        seen.Add(std::to_string(r.code), check.row, "code", "el código del talonario");
    });
}

void CatalogueRowRules::Check(const std::vector<PriceListRow>& rows) {
    CheckEach(rows, [](const RowCheck& check, const PriceListRow& r, SeenCodes& seen) {
        check.Text(r.description, "description", "la descripción", CatalogueLimits::kName);
        seen.Add(std::to_string(r.code), check.row, "code", "el código de la lista de precios");
    });
}

void CatalogueRowRules::Check(const std::vector<ArticleRow>& rows) {
    CheckEach(rows, [](const RowCheck& check, const ArticleRow& r, SeenCodes& seen) {
        check.Text(r.code, "code", "el código", CatalogueLimits::kArticleCode);
        check.Text(r.description, "description", "la descripción", CatalogueLimits::kName);
        check.NotNegative(r.price, "price", "el precio");
        seen.Add(Catalogue::CodeKey(r.code), check.row, "code", "el código del artículo");
    });
}

void CatalogueRowRules::Check(const std::vector<PriceListItemRow>& rows) {
    CheckEach(rows, [](const RowCheck& check, const PriceListItemRow& r, SeenCodes& seen) {
        check.Text(r.article, "article", "el artículo", CatalogueLimits::kArticleCode);
        check.NotNegative(r.price, "price", "el precio");
        // The key joins list number and article key, e.g. list 2 and "A100" give "2 " +
        // CodeKey("A100"): one article may appear in several lists but only once per list.
        seen.Add(std::to_string(r.priceList) + " " + Catalogue::CodeKey(r.article), check.row,
                 "article", "el artículo de esa lista de precios");
    });
}

// Trims first and checks the trimmed text, unlike row texts, and returns that trimmed text.
std::string CatalogueRowRules::Name(std::string_view name, std::string_view what) {
    std::string stored = StoreRows::TrimBlanks(name);
    if (stored.empty()) {
        throw Exception("Falta el nombre de " + std::string(what));
    }
    if (auto problem = FieldText::Problem(stored, CatalogueLimits::kName, FieldText::Kind::Code)) {
        throw Exception("El nombre de " + std::string(what) + " " + *problem);
    }
    return stored;
}

// Only emptiness and NUL are checked: no trimming and no length limit, so a password of blanks
// passes.
void CatalogueRowRules::CheckPassword(std::string_view password) {
    if (password.empty()) {
        throw Exception("La contraseña no puede estar vacía");
    }
    if (password.find('\0') != std::string_view::npos) {
        throw Exception("La contraseña contiene un carácter nulo");
    }
}

}  // namespace order_service
