/*
 * Normalises codes and keeps one company's catalogue in hash maps, keyed by that normal form or by
 * number. An Add replaces any earlier entry with the same key. A price list is also indexed by its
 * id, so AddListPrice, called after the list's Add, can set a price in that list's map by article
 * id. The Find methods normalise string codes the same way and return a pointer into the map, or
 * null when the key is absent.
 */
#include "components/pedidos/Catalogue.h"

namespace order_service {

namespace {

template <class Map, class Key>
const typename Map::mapped_type* Find(const Map& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::string Catalogue::CodeKey(std::string_view code) {
    // Every line's article passes here: plain loops, where a search for either of two
    // characters calls memchr for each one looked at.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t first = 0;
    size_t end = code.size();
    // Only space and tab count as blanks, so " ab-1\t" becomes "AB-1". Bytes other than ASCII
    // lower-case letters are kept as they are.
    while (first < end && blank(code[first])) {
        ++first;
    }
    while (end > first && blank(code[end - 1])) {
        --end;
    }
    std::string key(code.substr(first, end - first));
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

void Catalogue::Add(Customer customer) {
    std::string key = CodeKey(customer.code);
    customers_.insert_or_assign(std::move(key), std::move(customer));
}

void Catalogue::Add(VoucherBook book) {
    int32_t code = book.code;
    voucherBooks_.insert_or_assign(code, std::move(book));
}

void Catalogue::Add(PriceList list) {
    int32_t code = list.code;
    // The id-to-code map is how AddListPrice reaches this list, so a list's prices must be added
    // after the list itself.
    priceListCodes_[list.id] = code;
    priceLists_.insert_or_assign(code, std::move(list));
}

void Catalogue::Add(Article article) {
    std::string key = CodeKey(article.code);
    articles_.insert_or_assign(std::move(key), std::move(article));
}

void Catalogue::AddListPrice(int64_t priceListId, int64_t articleId, Money price) {
    auto code = priceListCodes_.find(priceListId);
    if (code == priceListCodes_.end()) {
        return;
    }
    priceLists_[code->second].prices[articleId] = price;
}

const Customer* Catalogue::FindCustomer(std::string_view code) const {
    return Find(customers_, CodeKey(code));
}

const VoucherBook* Catalogue::FindVoucherBook(int32_t code) const {
    return Find(voucherBooks_, code);
}

const PriceList* Catalogue::FindPriceList(int32_t code) const {
    return Find(priceLists_, code);
}

const Article* Catalogue::FindArticle(std::string_view code) const {
    return Find(articles_, CodeKey(code));
}

}  // namespace order_service
