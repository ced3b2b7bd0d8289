#pragma once
// A fresh copy of a store seeded with the demo company, for tests of what happens to orders.
// The store is made (and its password hashed) once per test program and copied for each
// test, so every test starts from the same demo catalogue.

#include <memory>
#include <string>

#include "TempFolder.h"
#include "components/pedidos/OrderStore.h"

class DemoStore {
  public:
    DemoStore();

    const std::string& Path() const { return path_; }
    order_service::ServiceSettings Settings() const;
    // A new connection to the copy; the demo account is read without a password check.
    std::unique_ptr<order_service::OrderStore> Open() const;
    static order_service::Account DemoAccount(order_service::OrderStore& store);

    // The first column of the first row of a query, as text ("" for none or null).
    static std::string Query(order_service::OrderStore& store, const std::string& sql);

  private:
    TempFolder folder_;
    std::string path_;
};
