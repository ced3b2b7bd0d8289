#pragma once
// The administration of a team's PostgreSQL store, connected as the role that owns it (or is
// to own it; it needs CREATEROLE to make the operators' roles). Each user of a company is a
// PostgreSQL login role named after it (PostgresSchema::RoleOf): adding a user makes its role
// (or takes the role of the same name another company's user has, so one person logs in to
// each of its companies with one password), and its password is the role's. Every call runs
// in one transaction, roles included, so it is all or nothing.
//
// Every name that reaches a statement without parameters (CREATE ROLE ...) is quoted by libpq;
// a password crosses only as its SCRAM verifier, made on this side, so it reaches neither the
// server's statement log nor any message.

#include <memory>
#include <string>
#include <string_view>

#include "components/pedidos/AdministrationRows.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/StoreAdministration.h"

namespace order_service {

class PostgresStoreAdministration : public StoreAdministration {
  public:
    // Connects with the setting as StoreSetting read it; raises the connection's Exception.
    explicit PostgresStoreAdministration(const std::string& connection);
    ~PostgresStoreAdministration() override;

    std::string Describe() const override;
    int64_t SchemaVersion() override;
    int64_t CurrentSchemaVersion() const override;
    int64_t CreateOrUpgradeSchema() override;
    // The same, with the demo company in a store made now (its user "Supervisor" can log in
    // once given a password). A version-1 store's users become roles without a password,
    // which cannot log in until an administrator gives them one: their Argon2id hashes
    // cannot become PostgreSQL's.
    int64_t CreateOrUpgrade(bool demo);

    void AddCompany(std::string_view name) override;
    void RenameCompany(std::string_view name, std::string_view newName) override;
    void SetCompanyDisabled(std::string_view name, bool disabled) override;

    void AddUser(std::string_view company, std::string_view user,
                 std::string_view password) override;
    // Renames the user's role with it; refused when the role is also another company's user.
    void RenameUser(std::string_view company, std::string_view user,
                    std::string_view newName) override;
    void SetUserDisabled(std::string_view company, std::string_view user, bool disabled) override;
    // The role's password, for each company the role is a user of.
    void SetUserPassword(std::string_view company, std::string_view user,
                         std::string_view password) override;

    PutCounts PutCustomers(std::string_view company, const std::vector<CustomerRow>& rows) override;
    PutCounts PutVoucherBooks(std::string_view company,
                              const std::vector<VoucherBookRow>& rows) override;
    PutCounts PutPriceLists(std::string_view company,
                            const std::vector<PriceListRow>& rows) override;
    PutCounts PutArticles(std::string_view company, const std::vector<ArticleRow>& rows) override;
    PutCounts PutPriceListItems(std::string_view company,
                                const std::vector<PriceListItemRow>& rows) override;

    StoreListing List() override;
    CatalogueRows ReadCatalogueRows(std::string_view company) override;

  private:
    // The connection, once the database holds a store of this version.
    PostgresDb& Db();
    int64_t CompanyId(std::string_view name);
    int64_t UserId(int64_t companyId, std::string_view company, std::string_view user);
    // Puts one kind of catalogue rows by code, all or none.
    template <class Row>
    PutCounts PutRows(std::string_view company, const std::vector<Row>& rows,
                      const AdministrationRows::KeyedSql& sql);
    // The role of a user name, refused when it cannot be one or is a role that administers
    // the server or the store.
    std::string OperatorRole(std::string_view user);
    // Gives a role a password and lets it log in.
    void SetRolePassword(const std::string& role, std::string_view password);

    PostgresDb db_;
};

}  // namespace order_service
