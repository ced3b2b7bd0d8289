#pragma once
// The store's tables, roles, functions and policies in a PostgreSQL database, by version.
//
// Version 1 (the tables only; every desktop logged in as one role that owned them) exists in
// the field. Version 2 keeps the tables and their rows and puts the database itself between
// the desktops and them: the tables live in the schema "pedidos" and belong to the role that
// made or upgraded the store (the owner, an administrator's role); each operator is a login
// role of its own, a member of "pedidos_operator", which may only run a few SECURITY DEFINER
// functions (log in, read the catalogue and earlier order numbers, store checked orders), and
// row-level security keeps even those functions to the companies the operator belongs to.
// A new store is made as version 1 and upgraded at once, so a made store and an upgraded one
// are the same.

#include <cstdint>
#include <string>
#include <string_view>

namespace order_service {

class PostgresSchema {
  public:
    static constexpr int64_t kVersion = 2;
    // The schema the store lives in from version 2 on, and the group of the operators' roles.
    static constexpr const char* kSchema = "pedidos";
    static constexpr const char* kOperatorRole = "pedidos_operator";

    // The login role of a user name: surrounding blanks dropped and ASCII letters in lower
    // case, as the store's role_of() spells it; empty when the name cannot be a role (empty,
    // or over PostgreSQL's 63 bytes).
    static std::string RoleOf(std::string_view user);

    // The version-1 tables, made in the search path's first schema.
    static const char* Version1();
    // From version 1, with the tables already moved into the schema "pedidos" and the search
    // path set to it; run by the role that is to own the store, in one transaction.
    static const char* UpgradeTo2();
    // Every client making, checking or upgrading a store takes this lock first, so two of
    // them never do it at once.
    static const char* Lock();
};

}  // namespace order_service
