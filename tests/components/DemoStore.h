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
    // On PostgreSQL: the role that owns the store, and the demo user's password, which the
    // store setting carries so that a login with an empty password finds it.
    static constexpr const char* kPostgresOwner = "demo_owner";
    static constexpr const char* kPostgresPassword = "Demo-Clave-5512";

    explicit DemoStore(StoreKind kind = StoreKind::Sqlite);
    // The connection, as the owner role, of a new empty database on the test program's
    // server, for a store an administrator is to make; it goes with the server.
    static std::string NewPostgresDatabase();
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
    // a connection of the test's own (on PostgreSQL the superuser's, in the store's schema).
    // SQLite's group_concat serves on both kinds.
    std::string Query(const std::string& sql) const;
    // Every column of the first row.
    std::vector<std::string> QueryRow(const std::string& sql) const;
    // Runs statements that return nothing (test data).
    void Exec(const std::string& sql) const;

    // On PostgreSQL, a connection string for the superuser in the store's schema.
    std::string AdminConnection() const;

  private:
    StoreKind kind_;
    TempFolder folder_;
    std::string path_;
    std::string database_;
};
