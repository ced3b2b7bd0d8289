#pragma once
// What every store asks of the rows and names an administrator puts in, before it writes
// any: codes and names present, valid text of their field's size, amounts that can be
// amounts, no code twice in one call. Both kinds of store check the same way, so a file
// refused by one is refused by the other with the same words.

#include <string>
#include <string_view>
#include <vector>

#include "components/pedidos/StoreAdministration.h"

namespace order_service {

class CatalogueRowRules {
  public:
    // Each raises CatalogueRowError for the first row refused, naming the field. Texts are
    // checked as they are given; codes are compared as Catalogue::CodeKey makes them.
    static void Check(const std::vector<CustomerRow>& rows);
    static void Check(const std::vector<VoucherBookRow>& rows);
    static void Check(const std::vector<PriceListRow>& rows);
    static void Check(const std::vector<ArticleRow>& rows);
    static void Check(const std::vector<PriceListItemRow>& rows);

    // A company or user name as stored: blanks around it dropped. Raises an Exception that
    // names `what` ("la empresa", "el usuario") when it is empty or not a valid name.
    static std::string Name(std::string_view name, std::string_view what);
    // Raises an Exception when a new password is empty or holds a NUL.
    static void CheckPassword(std::string_view password);
};

}  // namespace order_service
