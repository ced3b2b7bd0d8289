#pragma once
// The administration of a SQLite store file. The file is made (0600, its folders 0700) only
// by CreateOrUpgradeSchema; every other call wants a current store and says how to make or
// upgrade one otherwise. A call runs in one transaction that holds the file's write lock, so
// it waits for a submission in progress and is all or nothing.

#include <memory>
#include <string>

#include "components/pedidos/AdministrationRows.h"
#include "components/pedidos/SqliteDb.h"
#include "components/pedidos/StoreAdministration.h"

namespace order_service {

class SqliteStoreAdministration : public StoreAdministration {
  public:
    // `path` is the store file's path as StoreSetting read it. Opens nothing yet.
    explicit SqliteStoreAdministration(std::string path);
    ~SqliteStoreAdministration() override;

    std::string Describe() const override;
    int64_t SchemaVersion() override;
    int64_t CurrentSchemaVersion() const override;
    int64_t CreateOrUpgradeSchema() override;

    void AddCompany(std::string_view name) override;
    void RenameCompany(std::string_view name, std::string_view newName) override;
    void SetCompanyDisabled(std::string_view name, bool disabled) override;

    void AddUser(std::string_view company, std::string_view user,
                 std::string_view password) override;
    void RenameUser(std::string_view company, std::string_view user,
                    std::string_view newName) override;
    void SetUserDisabled(std::string_view company, std::string_view user, bool disabled) override;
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
    // The open store; `create` makes the file when it is missing.
    SqliteDb& Connection(bool create);
    // The same, which without `create` must be of the current version.
    SqliteDb& Db(bool create = false);
    int64_t CompanyId(std::string_view name);
    int64_t UserId(int64_t companyId, std::string_view company, std::string_view user);
    // Puts one kind of catalogue rows by code, all or none.
    template <class Row>
    PutCounts PutRows(std::string_view company, const std::vector<Row>& rows,
                      const AdministrationRows::KeyedSql& sql);

    std::string path_;
    std::unique_ptr<SqliteDb> db_;
};

}  // namespace order_service
