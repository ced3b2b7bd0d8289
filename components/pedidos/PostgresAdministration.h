#pragma once
// What an administrator does to a team's PostgreSQL store, connected as the role that owns it
// (or is to own it): make the store or upgrade it to this build's version, and keep its
// companies and users, each user being a PostgreSQL login role of its own.
//
// Every name that reaches a statement without parameters (CREATE ROLE ...) is quoted by libpq;
// a password crosses only as its SCRAM verifier, made on this side.

#include <cstdint>
#include <string>
#include <string_view>

#include "components/pedidos/PostgresDb.h"

namespace order_service {

class PostgresAdministration {
  public:
    // Connects with the setting as it stands; its user is to be the store's owner.
    explicit PostgresAdministration(const std::string& connection);

    // The store's version: 0 for an empty database. Raises an Exception for a database that
    // holds other tables.
    int64_t Version();

    // Makes the store in an empty database (with the demo company when `demo`: its user
    // "Supervisor" can log in once given a password), or upgrades an older store to this
    // build's version, all in one transaction: every order, number, balance and user is kept,
    // and each user becomes a role without a password, so it cannot log in until it is given
    // one. Returns the version found before. Raises an Exception for a store of a newer
    // version or a database that holds something else.
    int64_t CreateOrUpgrade(bool demo = false);

    void AddCompany(std::string_view name);
    void RenameCompany(std::string_view name, std::string_view newName);
    void SetCompanyDisabled(std::string_view name, bool disabled);

    // Adds a user to a company: its role is made (or, made for another company before,
    // reused) and may log in with `password`.
    void AddUser(std::string_view company, std::string_view user, std::string_view password);
    // Gives a user's role a new password and lets it log in.
    void SetPassword(std::string_view user, std::string_view password);
    // A disabled user cannot log in to that company; its role stays for its other companies.
    void SetUserDisabled(std::string_view company, std::string_view user, bool disabled);

    PostgresDb& Db() { return db_; }

  private:
    int64_t CompanyId(std::string_view name);
    // The role of a user name, refused when it cannot be one or is a role that administers
    // the server or the store.
    std::string OperatorRole(std::string_view user);

    PostgresDb db_;
};

}  // namespace order_service
