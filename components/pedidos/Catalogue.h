#pragma once
// One company's customers, voucher books, price lists and articles, held in memory for the
// length of one submission so that checking thousands of lines costs no query each.
// Codes are matched ignoring surrounding blanks and ASCII case, as an operator types them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "components/pedidos/OrderTypes.h"

namespace order_service {

struct Customer {
    int64_t id = 0;
    std::string code;
    std::string name;
    std::optional<Money> creditLimit;  // none: no limit
    Money balance = 0;                 // what the customer owes, accepted orders included
    bool disabled = false;
};

struct VoucherBook {
    int64_t id = 0;
    int32_t code = 0;
    std::string description;
    bool forOrders = false;  // of the order type; others number invoices, receipts...
};

struct PriceList {
    int64_t id = 0;
    int32_t code = 0;
    std::string description;
    bool enabled = false;
    std::unordered_map<int64_t, Money> prices;  // by article id
};

struct Article {
    int64_t id = 0;
    std::string code;
    std::string description;
    Money price = 0;  // the price when the order's list has none for it
};

class Catalogue {
  public:
    // The form a code is looked up by: blanks around it dropped, ASCII letters in upper case.
    static std::string CodeKey(std::string_view code);

    void Add(Customer customer);
    void Add(VoucherBook book);
    void Add(PriceList list);
    void Add(Article article);
    // Sets an article's price in a list added before; ignored for an unknown list.
    void AddListPrice(int64_t priceListId, int64_t articleId, Money price);

    const Customer* FindCustomer(std::string_view code) const;
    const VoucherBook* FindVoucherBook(int32_t code) const;
    const PriceList* FindPriceList(int32_t code) const;
    const Article* FindArticle(std::string_view code) const;

  private:
    std::unordered_map<std::string, Customer> customers_;
    std::unordered_map<int32_t, VoucherBook> voucherBooks_;
    std::unordered_map<int32_t, PriceList> priceLists_;
    std::unordered_map<int64_t, int32_t> priceListCodes_;  // id -> code
    std::unordered_map<std::string, Article> articles_;
};

}  // namespace order_service
