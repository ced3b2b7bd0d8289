#pragma once
// What `pedidos-admin list` prints: the store, and each company with its users and how many
// rows of each kind of its catalogue and of orders it holds; or one kind of a company's
// catalogue as tab-separated rows with a header, amounts in the form the service's messages
// use ("1234,50").

#include <ostream>

#include "components/pedidos/StoreAdministration.h"
#include "tools/pedidos-admin/CatalogueImport.h"

namespace pedidos_admin {

class ListingText {
  public:
    static void Write(const order_service::StoreListing& listing, std::ostream& out);
    static void Write(const order_service::CatalogueRows& rows, CatalogueKind kind,
                      std::ostream& out);
};

}  // namespace pedidos_admin
