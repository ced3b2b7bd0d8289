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
    size_t first = code.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = code.find_last_not_of(" \t");
    std::string key(code.substr(first, last - first + 1));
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
