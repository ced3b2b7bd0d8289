#pragma once
// A fresh copy of a store seeded with the demo company, for tests of what happens to orders,
// on either kind of store: a SQLite file in a temporary folder, or a database of its own on
// the test program's PostgreSQL server. The store is made (and its password hashed) once
// per test program and kind and copied for each test, so every test starts from the same
// demo catalogue.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/pedidos/OrderStore.h"
#include "tests/support/TempFolder.h"

enum class StoreKind { Sqlite, Postgres };

// "Sqlite" or "Postgres", for the names of parameterised tests.
std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info);

class DemoStore {
  public:
    explicit DemoStore(StoreKind kind = StoreKind::Sqlite);
    DemoStore(const DemoStore&) = delete;
    DemoStore& operator=(const DemoStore&) = delete;
    ~DemoStore();

    StoreKind Kind() const { return kind_; }
    // The store setting: the file's path, or the database's connection string.
    const std::string& Path() const { return path_; }
    order_service::ServiceSettings Settings() const;
    // A new connection to the copy.
    std::unique_ptr<order_service::OrderStore> Open() const;
    // The demo account, read without a password check.
    order_service::Account DemoAccount() const;

    // The first column of the first row of a query, as text ("" for none or null), read on
    // a connection of the test's own. SQLite's group_concat serves on both kinds.
    std::string Query(const std::string& sql) const;
    // Every column of the first row.
    std::vector<std::string> QueryRow(const std::string& sql) const;
    // Runs statements that return nothing (test data).
    void Exec(const std::string& sql) const;

  private:
    StoreKind kind_;
    TempFolder folder_;
    std::string path_;
    std::string database_;
};
