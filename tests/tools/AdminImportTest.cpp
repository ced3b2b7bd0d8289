// The catalogue import of pedidos-admin: files read as `rsxml import` reads them, put into a
// store of either kind all or nothing, every refusal naming file, line, column and field; and
// the password read from standard input, never from the command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "TestFiles.h"
#include "base/Exception.h"
#include "com/Activation.h"
#include "com/Locale.h"
#include "components/pedidos/OrderStore.h"
#include "tests/components/DemoStore.h"
#include "tests/support/TempFolder.h"
#include "tools/pedidos-admin/CatalogueImport.h"
#include "tools/pedidos-admin/PasswordInput.h"

namespace pedidos_admin {
namespace {

using namespace order_service;
using ::testing::HasSubstr;

// This is a short alias, so an expected amount such as 1500.25 reads as 1500 * U + U / 4.
constexpr Money U = kMoneyUnit;

// Each test runs once per store kind and gets a fresh store holding the schema, company ACME and
// user ana with password clave.
class AdminImportTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    AdminImportTest() {
        CoInitialize(nullptr);
        // The user default locale is pinned to one value, so the number text in the files is read
        // the same whatever the machine's own setting.
        OverrideUserDefaultLCID(0x0409);
        // A SQLite store lives in the test's temporary folder; for Postgres, DemoStore supplies
        // the store path.
        settings_.StorePath = GetParam() == StoreKind::Sqlite ? temp_.File("pedidos.sqlite")
                                                              : DemoStore::NewPostgresDatabase();
        admin_ = StoreAdministration::Open(settings_);
        // The order is schema, then company, then user, because each step refers to what the one
        // before it made.
        admin_->CreateOrUpgradeSchema();
        admin_->AddCompany("ACME");
        admin_->AddUser("ACME", "ana", "clave");
    }
    // This balances the CoInitialize in the constructor.
    ~AdminImportTest() override { CoUninitialize(); }

    // Every call overwrites the same catalogo.csv, which is why every expected refusal names that
    // file.
    CatalogueImportCounts Import(CatalogueKind kind, const std::string& text) {
        const std::string file = temp_.Write("catalogo.csv", text);
        return CatalogueImport::Run(*admin_, "ACME", kind, file);
    }
    // This returns the refusal's message, or the marker <imported> when the import went through,
    // so a case expecting a refusal fails its HasSubstr check visibly.
    std::string Refusal(CatalogueKind kind, const std::string& text) {
        try {
            Import(kind, text);
        } catch (const Exception& e) {
            return e.Message;
        }
        return "<imported>";
    }
    // It opens a separate OrderStore rather than reading through admin_, so the checks go through
    // the service's own login and catalogue loading.
    Catalogue Seen() {
        // As the service sees it, logged in as the company's user.
        auto store = OrderStore::Open(settings_);
        auto account = store->Authenticate("ACME", "ana", "clave");
        EXPECT_TRUE(account);
        // If login failed, the EXPECT has already recorded it, and the empty catalogue makes the
        // callers' ASSERTs stop the test.
        return account ? store->LoadCatalogue(account->companyId) : Catalogue();
    }

    // Members are built in declaration order, so temp_ exists before the constructor body uses it.
    // They are destroyed in reverse, so admin_ is released before temp_ removes the folder.
    TempFolder temp_;
    ServiceSettings settings_;
    std::unique_ptr<StoreAdministration> admin_;
};

TEST_P(AdminImportTest, EachKindIsReadAndPutAsASubmissionSeesIt) {
    // The header's case differs from the field names, and a quoted cell keeps its semicolon. The
    // file holds three data lines, and the blank one is counted apart, giving rows 2 and emptyRows
    // 1.
    auto counts = Import(CatalogueKind::Customers,
                         "codigo;NOMBRE;LimiteCredito;Saldo;Inhabilitado\n"
                         "C1;Almacén Uno;1500.25;100;\n"
                         "\n"
                         "C2;\"Dos; y cía\";;;True\n");
    EXPECT_EQ(counts.rows, 2u);
    EXPECT_EQ(counts.emptyRows, 1u);
    EXPECT_EQ(counts.put.added, 2u);
    Import(CatalogueKind::VoucherBooks,
           "Codigo,Descripcion,Tipo\n1,Mostrador,PED\n10,Facturas,FAC\n");
    Import(CatalogueKind::PriceLists,
           "Codigo\tDescripcion\tHabilitada\n1\tGeneral\t\n2\tVieja\tFalse\n");
    Import(CatalogueKind::Articles, "Codigo,Descripcion,Precio\nA1,Tornillo,10.5\nA2,Tuerca,2\n");
    // The lowercase a1 still finds article A1. This import must follow the ones that made price
    // list 1 and the articles.
    Import(CatalogueKind::PriceListItems, "ListaPrecios,Articulo,Precio\n1,a1,9.75\n");
    // Importing A2 a second time counts as an update, not an addition, and its price becomes 3.
    counts = Import(CatalogueKind::Articles, "Codigo,Descripcion,Precio\nA2,Tuerca 6 mm,3\n");
    EXPECT_EQ(counts.put.updated, 1u);

    Catalogue c = Seen();
    // Customer codes are looked up without regard to case.
    ASSERT_TRUE(c.FindCustomer("c1") && c.FindCustomer("C2"));
    EXPECT_EQ(c.FindCustomer("C1")->name, "Almacén Uno");
    EXPECT_EQ(c.FindCustomer("C1")->creditLimit, 1500 * U + U / 4);
    EXPECT_EQ(c.FindCustomer("C1")->balance, 100 * U);
    EXPECT_EQ(c.FindCustomer("C2")->name, "Dos; y cía");
    // The empty LimiteCredito cell leaves no limit set, and the True cell disables C2.
    EXPECT_FALSE(c.FindCustomer("C2")->creditLimit);
    EXPECT_TRUE(c.FindCustomer("C2")->disabled);
    ASSERT_TRUE(c.FindVoucherBook(1) && c.FindVoucherBook(10));
    // Type PED marks a book for orders and FAC does not.
    EXPECT_TRUE(c.FindVoucherBook(1)->forOrders);
    EXPECT_FALSE(c.FindVoucherBook(10)->forOrders);
    ASSERT_TRUE(c.FindPriceList(1) && c.FindPriceList(2));
    // An empty Habilitada cell leaves the list enabled; False disables it.
    EXPECT_TRUE(c.FindPriceList(1)->enabled);
    EXPECT_FALSE(c.FindPriceList(2)->enabled);
    ASSERT_TRUE(c.FindArticle("A1") && c.FindArticle("A2"));
    EXPECT_EQ(c.FindArticle("A2")->price, 3 * U);
    // 9.75 is 9 * U + 3 * U / 4, keyed by A1's id in list 1's prices.
    EXPECT_EQ(c.FindPriceList(1)->prices.at(c.FindArticle("A1")->id), 9 * U + 3 * U / 4);
}

TEST_P(AdminImportTest, ARefusalNamesFileLineColumnAndFieldAndStoresNothing) {
    // One article and one price list exist first, so the price-list-item cases reach the store's
    // own checks for a missing list or article.
    Import(CatalogueKind::Articles, "Codigo,Descripcion,Precio\nA1,Tornillo,1\n");
    Import(CatalogueKind::PriceLists, "Codigo,Descripcion\n1,General\n");
    struct {
        CatalogueKind kind;
        const char* text;
        const char* expected;
    } cases[] = {
        // The reader's and the conversion's refusals, as rsxml import gives them.
        {CatalogueKind::Customers, "Codigo,Nombre,Limite\nC1,Uno,1\n",
         "catalogo.csv, line 1, column 3: 'Limite' is not a field of the structure"},
        {CatalogueKind::Customers, "Codigo,LimiteCredito\nC1,1\n",
         "catalogo.csv, line 1: the header does not name field 'Nombre'"},
        {CatalogueKind::Articles, "Codigo,Descripcion,Precio\nA9,Nueve,1\nA8,Ocho,diez\n",
         "catalogo.csv, line 3, column 3 (Precio):"},
        {CatalogueKind::Customers, "Nombre,Codigo\nUno,C1\nDos,\n",
         "catalogo.csv, line 3, column 2 (Codigo): field 'Codigo' must have a value"},
        {CatalogueKind::Customers, "Codigo,Nombre\nC1,\"caf\xe9\"\n",
         "catalogo.csv, line 2, column 2"},
        // The store's refusals, at the line and column the file gives them.
        {CatalogueKind::Customers, "Nombre,Codigo,LimiteCredito\nUno,C1,1\n\nDos,C2,-5\n",
         "catalogo.csv, line 4, column 3 (LimiteCredito): el límite de crédito no puede ser "
         "negativo"},
        {CatalogueKind::Customers, "Codigo,Nombre\nC1,Uno\nc1 ,Otro\n",
         "catalogo.csv, line 3, column 1 (Codigo): el código del cliente aparece dos veces"},
        {CatalogueKind::VoucherBooks, "Codigo,Descripcion,Tipo\n1,Mostrador,\" \"\n",
         "catalogo.csv, line 2, column 3 (Tipo): falta el tipo"},
        {CatalogueKind::PriceListItems, "Articulo,ListaPrecios,Precio\nA1,1,1\nA1,7,1\n",
         "catalogo.csv, line 3, column 2 (ListaPrecios): la lista de precios 7 no existe"},
        {CatalogueKind::PriceListItems, "ListaPrecios,Articulo,Precio\n1,Z9,1\n",
         "catalogo.csv, line 2, column 2 (Articulo): el artículo 'Z9' no existe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message = Refusal(c.kind, c.text);
        // The message must hold the temporary folder's path, so the file is named in full and not
        // just by its bare name.
        EXPECT_THAT(message, HasSubstr(temp_.Path()));
        EXPECT_THAT(message, HasSubstr(c.expected));
    }
    CompanyListing listed = admin_->List().companies.at(0);
    EXPECT_EQ(listed.customers, 0u);
    EXPECT_EQ(listed.voucherBooks, 0u);
    EXPECT_EQ(listed.priceListItems, 0u);
    EXPECT_EQ(listed.articles, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminImportTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

// The empty line and the empty input are refused, a CR before the LF is dropped, and only the
// first line counts.
TEST(PasswordInput, ReadsTheFirstLineOfAnInputThatIsNotATerminal) {
    struct {
        std::string input;
        const char* password;  // none: refused
    } cases[] = {
        {"clave secreta\nmás\n", "clave secreta"},
        {"clave\r\n", "clave"},
        {"sin fin de línea", "sin fin de línea"},
        {"\n", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // A temporary file stands in for standard input and is not a terminal.
        std::FILE* in = std::tmpfile();
        ASSERT_TRUE(in);
        std::fputs(c.input.c_str(), in);
        // Rewinding makes Read start at the first byte just written.
        std::rewind(in);
        try {
            std::string password = PasswordInput::Read("'ana' de la empresa 'ACME'", in);
            ASSERT_TRUE(c.password) << "read " << password;
            EXPECT_EQ(password, c.password);
        } catch (const Exception& e) {
            EXPECT_FALSE(c.password);
            // The refusal names the account text passed to Read.
            EXPECT_THAT(e.Message, HasSubstr("Falta la contraseña de 'ana' de la empresa 'ACME'"));
        }
        std::fclose(in);
    }
}

}  // namespace
}  // namespace pedidos_admin
