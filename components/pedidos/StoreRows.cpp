/*
 * Holds the catalogue statements and the date and text forms that both stores share. These helpers
 * use only the standard library, so SQLite and PostgreSQL code get the same strings.
 */
#include "components/pedidos/StoreRows.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace order_service {

// Each statement filters on parameter ?1. List prices reach their company through a join on the
// price list's company_id.
const StoreRows::CatalogueQueries StoreRows::kCatalogueTables = {
    "SELECT id, code, name, credit_limit, balance, CASE WHEN disabled THEN 1 ELSE 0 END"
    " FROM customers WHERE company_id = ?1",
    "SELECT id, code, description, kind FROM voucher_books WHERE company_id = ?1",
    "SELECT id, code, description, CASE WHEN enabled THEN 1 ELSE 0 END"
    " FROM price_lists WHERE company_id = ?1",
    "SELECT id, code, description, price FROM articles WHERE company_id = ?1",
    "SELECT i.price_list_id, i.article_id, i.price"
    " FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id"
    " WHERE l.company_id = ?1",
};

std::string StoreRows::DateText(double date) {
    using namespace std::chrono;
    // Day 0 is 1899-12-30, and floor drops the fraction that holds the time of day. For example,
    // 45000.75 becomes 45000 days, which is 2023-03-15, and -0.5 floors to -1, which is
    // 1899-12-29.
    sys_days day = sys_days(year{1899} / December / 30) + days(static_cast<int>(std::floor(date)));
    year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::string StoreRows::LocalToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string StoreRows::TrimBlanks(std::string_view text) {
    // Only spaces and tabs are dropped, not CR or LF. For example, "  AB \t" becomes "AB", and an
    // all-blank text becomes empty.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace order_service
