// The administration of a store: its schema made and upgraded, companies and users kept, a
// catalogue put in all or nothing, and what it holds listed. The login and the catalogue a
// submission sees are read through the service's own store, so each step shows its effect
// where an operator meets it.

#include "components/pedidos/StoreAdministration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "DemoStore.h"
#include "base/Exception.h"
#include "components/pedidos/OrderStore.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/SqliteDb.h"
#include "tests/support/TempFolder.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

// Shorthand for one money unit, so an amount such as 200 * U below reads as two hundred whole
// units.
constexpr Money U = kMoneyUnit;

// Each TEST_P runs once against SQLite and once against PostgreSQL, as set by the instantiation
// further down. temp_ holds the SQLite file, and settings_ is what Service() opens, so ReadyStore
// must run before Service() is called.
class StoreAdministrationTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    // A store setting naming a place with nothing in it yet.
    ServiceSettings EmptyStore() {
        ServiceSettings settings;
        // For SQLite the setting names a file inside a subfolder that does not exist yet, so a
        // test can check that opening made nothing on disk. For PostgreSQL the demo store supplies
        // a fresh database.
        settings.StorePath = GetParam() == StoreKind::Sqlite ? temp_.File("team/pedidos.sqlite")
                                                             : DemoStore::NewPostgresDatabase();
        return settings;
    }

    // A store with its schema and the company ACME with the user ana.
    std::unique_ptr<StoreAdministration> ReadyStore() {
        // Kept in settings_ so that Service() later opens the same store the administration wrote.
        settings_ = EmptyStore();
        auto admin = StoreAdministration::Open(settings_);
        admin->CreateOrUpgradeSchema();
        // The company is stored with spaces around its name, and the user is added under the
        // lower-case company name. The tests that follow look the company up in several spellings,
        // so they depend on names being trimmed and matched without regard to case.
        admin->AddCompany(" ACME ");
        admin->AddUser("acme", "ana", "clave-de-ana");
        return admin;
    }

    // The service's own view of the store.
    std::unique_ptr<OrderStore> Service() const { return OrderStore::Open(settings_); }

    // Returns the message of the Exception the call throws, or "<no error>" when it returns
    // normally, so a HasSubstr check on the result also fails when nothing was refused. Exceptions
    // of other types are not caught.
    static std::string MessageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message;
        }
        return "<no error>";
    }

    // Removes the SQLite file and its folder when the fixture is destroyed.
    TempFolder temp_;
    ServiceSettings settings_;
};

TEST_P(StoreAdministrationTest, TheSchemaIsMadeOnceWithoutADemoCompany) {
    ServiceSettings settings = EmptyStore();
    auto admin = StoreAdministration::Open(settings);
    // Opening makes nothing: the schema is an administrator's step.
    EXPECT_FALSE(std::filesystem::exists(settings.StorePath));
    // An unmade store reports version 0. Adding a company before the schema exists is refused with
    // a message that names the administration command to run.
    EXPECT_EQ(admin->SchemaVersion(), 0);
    EXPECT_THAT(MessageOf([&] { admin->AddCompany("ACME"); }),
                HasSubstr("créelo con 'pedidos-admin schema'"));

    // CreateOrUpgradeSchema returns the version the store had before the call. It gives 0 the
    // first time and the current version the second time, which shows the second call found the
    // schema already made.
    EXPECT_EQ(admin->CreateOrUpgradeSchema(), 0);
    EXPECT_EQ(admin->SchemaVersion(), admin->CurrentSchemaVersion());
    EXPECT_EQ(admin->CreateOrUpgradeSchema(), admin->CurrentSchemaVersion());
    // A fresh schema lists no companies, so making the schema adds no demo company.
    StoreListing listing = admin->List();
    EXPECT_TRUE(listing.companies.empty());
    EXPECT_EQ(listing.schemaVersion, admin->CurrentSchemaVersion());

    // The service then opens it as it is: no demo company appears.
    settings_ = settings;
    // The service cannot log in with the demo company's login, and the listing is still empty
    // afterwards, so the service opening the store adds no demo company either.
    EXPECT_FALSE(Service()->Authenticate("ZEMRA", "Supervisor", ""));
    EXPECT_TRUE(admin->List().companies.empty());
}

TEST_P(StoreAdministrationTest, CompaniesAndUsersDecideWhoLogsIn) {
    auto admin = ReadyStore();
    admin->AddUser("ACME", "Bruno", "clave-de-bruno");
    // The company stored as " ACME " is found as "acme", and the user stored in lower case is
    // found in upper case.
    EXPECT_TRUE(Service()->Authenticate("acme", "ANA", "clave-de-ana"));

    // Each step makes one change and then tries one login through a freshly opened Service(). The
    // steps run in order, and each depends on the state the earlier ones left, so reordering them
    // changes which logsIn values hold. Together they show that login folds case beyond ASCII (the
    // renamed user logs in as "ana maría"), that a renamed user loses the old name, and that
    // disabling the company blocks its enabled users until it is enabled again.
    struct {
        const char* step;
        std::function<void()> change;
        const char* company;
        const char* user;
        const char* password;
        bool logsIn;
    } steps[] = {
        {"a wrong password", [] {}, "ACME", "ana", "clave-de-bruno", false},
        {"a new password", [&] { admin->SetUserPassword("ACME", "ana", "otra clave"); }, "ACME",
         "ana", "otra clave", true},
        {"the old password", [] {}, "ACME", "ana", "clave-de-ana", false},
        {"a renamed user", [&] { admin->RenameUser("ACME", "ana", "Ana María"); }, "ACME",
         "ana maría", "otra clave", true},
        {"its old name", [] {}, "ACME", "ana", "otra clave", false},
        {"a disabled user", [&] { admin->SetUserDisabled("ACME", "Ana María", true); }, "ACME",
         "Ana María", "otra clave", false},
        {"another user of the company", [] {}, "ACME", "Bruno", "clave-de-bruno", true},
        {"a disabled company", [&] { admin->SetCompanyDisabled("acme", true); }, "ACME", "Bruno",
         "clave-de-bruno", false},
        {"the company enabled again", [&] { admin->SetCompanyDisabled("ACME", false); }, "ACME",
         "Bruno", "clave-de-bruno", true},
        {"a renamed company", [&] { admin->RenameCompany("ACME", "Acme Hnos"); }, "ACME HNOS",
         "Bruno", "clave-de-bruno", true},
        {"the user enabled again", [&] { admin->SetUserDisabled("Acme Hnos", "ana maría", false); },
         "Acme Hnos", "Ana María", "otra clave", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // A step with an empty change only re-checks the login against the state the previous step
        // left.
        s.change();
        // Authenticate returns an optional account, and only whether it holds a value is compared.
        EXPECT_EQ(Service()->Authenticate(s.company, s.user, s.password).has_value(), s.logsIn);
    }

    // After the steps the company is listed under its new name with both users, each under the
    // name it was last given rather than the spelling used to log in.
    StoreListing listing = admin->List();
    ASSERT_EQ(listing.companies.size(), 1u);
    EXPECT_EQ(listing.companies[0].name, "Acme Hnos");
    ASSERT_EQ(listing.companies[0].users.size(), 2u);
    EXPECT_EQ(listing.companies[0].users[0].name, "Ana María");
    EXPECT_EQ(listing.companies[0].users[1].name, "Bruno");
    // The store description names the SQLite file for SQLite and says PostgreSQL for PostgreSQL.
    EXPECT_THAT(listing.store,
                HasSubstr(GetParam() == StoreKind::Sqlite ? "pedidos.sqlite" : "PostgreSQL"));
}

TEST_P(StoreAdministrationTest, RefusedNamesAndPasswordsChangeNothing) {
    auto admin = ReadyStore();
    // A second company with no users gives the rename case a name to collide with, and lets the
    // listing check that this company stays empty.
    admin->AddCompany("Otra");
    admin->AddUser("ACME", "Bruno", "clave-de-bruno");
    // Each call must be refused with an Exception whose message contains the expected text. The
    // cases show that duplicates are found regardless of case, that names are trimmed before they
    // are checked and echoed back, and that 100 characters is the most a name allows, so 101 is
    // refused.
    struct {
        const char* what;
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {"a company twice", [&] { admin->AddCompany("acme"); }, "La empresa 'acme' ya existe"},
        {"an empty company", [&] { admin->AddCompany("  "); }, "Falta el nombre de la empresa"},
        {"a company with a line break", [&] { admin->AddCompany("A\nB"); },
         "contiene un carácter de control"},
        {"an unknown company", [&] { admin->AddUser("Nadie", "x", "clave"); },
         "La empresa 'Nadie' no existe"},
        {"a rename onto another company", [&] { admin->RenameCompany("ACME", "OTRA"); },
         "Ya hay una empresa 'OTRA'"},
        {"a user twice", [&] { admin->AddUser("ACME", "ANA", "clave"); },
         "El usuario 'ANA' ya existe en la empresa 'ACME'"},
        {"a rename onto another user", [&] { admin->RenameUser(" acme ", "ana", " BRUNO "); },
         "Ya hay un usuario 'BRUNO' en la empresa 'acme'"},
        {"an empty password", [&] { admin->AddUser("ACME", "carla", ""); },
         "La contraseña no puede estar vacía"},
        {"an unknown user", [&] { admin->SetUserDisabled("ACME", "carla", true); },
         "El usuario 'carla' no existe en la empresa 'ACME'"},
        {"a name of invalid UTF-8", [&] { admin->AddUser("ACME", "b\xff", "clave"); },
         "no es UTF-8 válido"},
        {"a name too long", [&] { admin->AddCompany(std::string(101, 'x')); },
         "tiene 101 caracteres y admite 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(MessageOf(c.call), HasSubstr(c.expected));
    }
    // After all the refusals the store still holds exactly the two companies, the first under its
    // trimmed name with its two users and the second with none, so no refused call left a row.
    StoreListing listing = admin->List();
    ASSERT_EQ(listing.companies.size(), 2u);
    EXPECT_EQ(listing.companies[0].name, "ACME");
    ASSERT_EQ(listing.companies[0].users.size(), 2u);
    EXPECT_EQ(listing.companies[0].users[0].name, "ana");
    EXPECT_EQ(listing.companies[1].users.size(), 0u);
}

TEST_P(StoreAdministrationTest, ACatalogueIsPutInAndReadBackAsASubmissionSeesIt) {
    auto admin = ReadyStore();
    // Customer rows give code, name, credit limit, balance and disabled flag. The second row has
    // no credit limit, an empty balance, and a code with spaces around it.
    PutCounts counts = admin->PutCustomers(
        "ACME", {{"C1", "Uno", 1000 * U, 200 * U, false}, {" c2 ", "Dos", std::nullopt, {}, true}});
    // Both customers are new, so two are counted as added.
    EXPECT_EQ(counts.added, 2u);
    // Voucher books give number, name and kind. The kind "ped" is read back upper-cased.
    admin->PutVoucherBooks("ACME", {{1, "Pedidos", "ped"}, {10, "Facturas", "FAC"}});
    // Price lists give number, name and enabled flag, and list 2 is stored disabled.
    admin->PutPriceLists("ACME", {{1, "General", true}, {2, "Vieja", false}});
    admin->PutArticles("ACME", {{"A1", "Tornillo", 10 * U}, {"A2", "Tuerca", 5 * U}});
    // The item names "a1" and is matched to article A1, so article codes are looked up regardless
    // of case.
    admin->PutPriceListItems("ACME", {{1, "a1", 9 * U}});

    // A second file updates what it names and adds the rest; a balance not given is kept.
    counts = admin->PutCustomers(
        "ACME", {{"c1", "Uno SA", 2000 * U, {}, false}, {"C3", "Tres", std::nullopt, {}, false}});
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.updated, 1u);
    // List 1's price for A1 goes from 9 to 8 units, and disabled list 2 still takes a new item,
    // which gives one added and one updated.
    counts = admin->PutPriceListItems("ACME", {{1, "A1", 8 * U}, {2, "A2", 4 * U}});
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.updated, 1u);

    auto service = Service();
    auto account = service->Authenticate("ACME", "ana", "clave-de-ana");
    ASSERT_TRUE(account);
    Catalogue c = service->LoadCatalogue(account->companyId);
    // The service finds customers by their upper-case codes whatever case they were stored in.
    ASSERT_TRUE(c.FindCustomer("C1") && c.FindCustomer("C2") && c.FindCustomer("C3"));
    EXPECT_EQ(c.FindCustomer("C1")->name, "Uno SA");
    EXPECT_EQ(c.FindCustomer("C1")->creditLimit, 2000 * U);
    EXPECT_EQ(c.FindCustomer("C1")->balance, 200 * U);
    // C2's code was trimmed but keeps its own case, and a std::nullopt credit limit reads back as
    // no limit.
    EXPECT_EQ(c.FindCustomer("C2")->code, "c2");
    EXPECT_FALSE(c.FindCustomer("C2")->creditLimit);
    EXPECT_TRUE(c.FindCustomer("C2")->disabled);
    ASSERT_TRUE(c.FindVoucherBook(1) && c.FindVoucherBook(10));
    EXPECT_TRUE(c.FindVoucherBook(1)->forOrders);
    EXPECT_FALSE(c.FindVoucherBook(10)->forOrders);
    ASSERT_TRUE(c.FindPriceList(2));
    EXPECT_FALSE(c.FindPriceList(2)->enabled);
    const Article* a1 = c.FindArticle("A1");
    ASSERT_TRUE(a1);
    // Prices are keyed by the article's id, so the code is first resolved with FindArticle. The 8
    // units show that the second call replaced the first price.
    EXPECT_EQ(c.FindPriceList(1)->prices.at(a1->id), 8 * U);

    // Rows are read back by company name in any case. C1's code now carries the spelling the
    // second call gave it.
    CatalogueRows rows = admin->ReadCatalogueRows("acme");
    ASSERT_EQ(rows.customers.size(), 3u);
    EXPECT_EQ(rows.customers[0].code, "c1");  // as the last file spelled it
    EXPECT_EQ(rows.customers[0].balance, 200 * U);
    ASSERT_EQ(rows.priceListItems.size(), 2u);
    // Items come back list 1 first, so index 1 is the item the second call added to list 2.
    EXPECT_EQ(rows.priceListItems[1].priceList, 2);
    EXPECT_EQ(rows.priceListItems[1].article, "A2");
    EXPECT_EQ(rows.voucherBooks[0].kind, "PED");

    // The listing counts the company's rows in each table, and no order has been placed yet.
    CompanyListing listed = admin->List().companies.at(0);
    EXPECT_EQ(listed.customers, 3u);
    EXPECT_EQ(listed.voucherBooks, 2u);
    EXPECT_EQ(listed.priceLists, 2u);
    EXPECT_EQ(listed.priceListItems, 2u);
    EXPECT_EQ(listed.articles, 2u);
    EXPECT_EQ(listed.orders, 0u);
}

TEST_P(StoreAdministrationTest, ARefusedRowNamesItsPlaceAndStoresNothingOfItsCall) {
    auto admin = ReadyStore();
    // One article and one price list exist, so each item case names one known target and fails
    // only on the other.
    admin->PutArticles("ACME", {{"A1", "Tornillo", 10 * U}});
    admin->PutPriceLists("ACME", {{1, "General", true}});
    // Sixteen characters, one more than the 15 the refusal says the customer code admits.
    const std::string longCode(16, 'C');
    // Each call must throw CatalogueRowError with the zero-based index of the bad row within that
    // call and the name of its field. Most cases put a valid row first, so the final counts show
    // that nothing of a refused call is stored, not even the rows before the bad one.
    struct {
        const char* what;
        std::function<void()> call;
        size_t row;
        const char* field;
        const char* expected;
    } cases[] = {
        {"a missing code",
         [&] {
             admin->PutCustomers("ACME", {{"C9", "Nueve"}, {" ", "Sin código"}});
         },
         1, "code", "falta el código"},
        {"a code longer than the order's field",
         [&] {
             admin->PutCustomers("ACME", {{"C9", "Nueve"}, {longCode, "Largo"}});
         },
         1, "code", "tiene 16 caracteres y admite 15"},
        {"a code twice",
         [&] {
             // "c9 " is trimmed and matched regardless of case, so it repeats C9 within the same
             // call.
             admin->PutCustomers("ACME", {{"C9", "Nueve"}, {"c9 ", "Otra"}});
         },
         1, "code", "aparece dos veces"},
        {"a negative credit limit",
         [&] {
             admin->PutCustomers("ACME", {{"C9", "Nueve", -1 * U}});
         },
         0, "creditLimit", "no puede ser negativo"},
        {"a NUL in a name",
         [&] {
             // The explicit length 3 keeps the NUL inside the string instead of ending it there.
             admin->PutCustomers("ACME", {{"C9", std::string("a\0b", 3)}});
         },
         0, "name", "contiene un carácter nulo"},
        {"a voucher book without a kind",
         [&] {
             admin->PutVoucherBooks("ACME", {{1, "Pedidos", "PED"}, {2, "Otros", ""}});
         },
         1, "kind", "falta el tipo"},
        {"a negative price",
         [&] {
             // The price -1 is below one unit and still counts as negative.
             admin->PutArticles("ACME", {{"A9", "Nueve", 1 * U}, {"A8", "Ocho", -1}});
         },
         1, "price", "no puede ser negativo"},
        {"an item of an unknown list",
         [&] {
             admin->PutPriceListItems("ACME", {{1, "A1", 1 * U}, {7, "A1", 1 * U}});
         },
         1, "priceList", "la lista de precios 7 no existe"},
        {"an item of an unknown article",
         [&] {
             admin->PutPriceListItems("ACME", {{1, "A1", 1 * U}, {1, "Z9", 1 * U}});
         },
         1, "article", "el artículo 'Z9' no existe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Reaching this line means the call returned without refusing the row.
            ADD_FAILURE() << "stored";
        } catch (const CatalogueRowError& e) {
            EXPECT_EQ(e.Row, c.row);
            EXPECT_EQ(e.Field, c.field);
            EXPECT_THAT(e.Message, HasSubstr(c.expected));
        }
    }
    // No customers, voucher books or items exist, and only the one article put before the cases,
    // so the valid rows of refused calls were not kept.
    CompanyListing listed = admin->List().companies.at(0);
    EXPECT_EQ(listed.customers, 0u);
    EXPECT_EQ(listed.voucherBooks, 0u);
    EXPECT_EQ(listed.articles, 1u);
    EXPECT_EQ(listed.priceListItems, 0u);
    // An unknown company is refused even with no rows, as a plain Exception naming the company.
    EXPECT_THAT(MessageOf([&] { admin->PutArticles("Nadie", {}); }),
                HasSubstr("La empresa 'Nadie' no existe"));
}

// A newer service made the store: every call is refused before it reads or writes a row.
TEST_P(StoreAdministrationTest, AStoreOfANewerVersionIsRefusedUntouched) {
    auto admin = ReadyStore();
    // The newer version is written directly: SQLite keeps it in user_version, and PostgreSQL in
    // the schema_version table.
    if (GetParam() == StoreKind::Sqlite) {
        SqliteDb(settings_.StorePath, false).Exec("PRAGMA user_version = 99");
    } else {
        PostgresDb(settings_.StorePath).Exec("INSERT INTO pedidos.schema_version VALUES (99)");
    }
    // A read, a company write and a catalogue write must all fail with the same newer-version
    // message.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { admin->List(); }, [&] { admin->AddCompany("Otra"); },
             [&] {
                 admin->PutArticles("ACME", {{"A1", "Tornillo", 10 * U}});
             }}) {
        const std::string message = MessageOf(call);
        EXPECT_THAT(message, ::testing::StartsWith("El almacén de pedidos "));
        EXPECT_THAT(message, HasSubstr(" es de una versión más nueva del servicio (versión 99)"));
    }
    // SchemaVersion still answers with the stored version, and the value shows none of the calls
    // rewrote it.
    EXPECT_EQ(admin->SchemaVersion(), 99);
}

// Runs every TEST_P for both store kinds, with StoreKindName giving each instance its name.
INSTANTIATE_TEST_SUITE_P(Stores, StoreAdministrationTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

// A store made by an earlier version of the service, with an order in it, is upgraded by the
// service on opening and by the administration alike, keeping every row.
TEST(SqliteStoreUpgrade, AVersionOneStoreKeepsEveryRow) {
    // The same check runs twice: first with the service upgrading the store as it opens it, then
    // with the administration upgrading it before the service opens it.
    for (bool byAdministration : {false, true}) {
        SCOPED_TRACE(byAdministration ? "pedidos-admin schema" : "the service opening it");
        DemoStore demo;
        // Turns the demo store back into a version 1 store by dropping both disabled columns and
        // setting user_version to 1. The next order number of 42 is set so the check can see it
        // survive the upgrade.
        demo.Exec(
            "ALTER TABLE companies DROP COLUMN disabled; ALTER TABLE users DROP COLUMN disabled;"
            " UPDATE companies SET next_order_number = 42; PRAGMA user_version = 1");
        // A snapshot of every customer's code and balance, compared after the upgrade.
        const std::string before = demo.Query(
            "SELECT group_concat(code || ':' || balance, ',') FROM customers ORDER BY id");
        ServiceSettings settings = demo.Settings();
        if (byAdministration) {
            auto admin = StoreAdministration::Open(settings);
            // The administration reads version 1 and refuses to list until the schema is upgraded,
            // naming the command to run.
            EXPECT_EQ(admin->SchemaVersion(), 1);
            EXPECT_THAT(
                [&] {
                    try {
                        admin->List();
                    } catch (const Exception& e) {
                        return e.Message;
                    }
                    return std::string();
                }(),
                HasSubstr("es de la versión 1: actualícelo con 'pedidos-admin schema'"));
            // Returns 1, the version the store had before the upgrade.
            EXPECT_EQ(admin->CreateOrUpgradeSchema(), 1);
            EXPECT_EQ(admin->List().companies.at(0).nextOrderNumber, 42);
        }
        auto store = OrderStore::Open(settings);
        EXPECT_TRUE(store->Authenticate("ZEMRA", "Supervisor", ""));
        // By either route the store ends at version 2, with the order number and customer balances
        // unchanged.
        EXPECT_EQ(demo.Query("PRAGMA user_version"), "2");
        EXPECT_EQ(demo.Query("SELECT next_order_number FROM companies"), "42");
        EXPECT_EQ(demo.Query("SELECT group_concat(code || ':' || balance, ',') FROM customers "
                             "ORDER BY id"),
                  before);
        // The restored disabled column reads 0 for exactly one user.
        EXPECT_EQ(demo.Query("SELECT count(*) FROM users WHERE disabled = 0"), "1");
    }
}

}  // namespace
}  // namespace order_service
