// pedidos-admin itself, run as an administrator runs it, on a new store of either kind: the
// schema, a company, a user whose password comes on standard input, a catalogue file, the
// listing; then the service logs in as that user and sees the catalogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TestFiles.h"
#include "components/pedidos/OrderStore.h"
#include "tests/components/DemoStore.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace order_service;
using ::testing::HasSubstr;
using ::testing::Not;

struct Ran {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs pedidos-admin with `arguments` (quoted for the shell by the caller) on `store`, with
// `input` as its standard input.
Ran RunAdmin(const std::string& store, const std::string& arguments, const std::string& input,
             const TempFolder& temp) {
    const std::string in = temp.Write("stdin.txt", input);
    const std::string out = temp.File("out.txt");
    const std::string command = "'" PEDIDOS_BIN_DIR "/pedidos-admin' --store '" + store + "' " +
                                arguments + " <'" + in + "' >'" + out + "' 2>&1";
    Ran ran;
    const int raw = std::system(command.c_str());
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.output = ReadFile(out);
    return ran;
}

class AdminCommandTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(AdminCommandTest, ANewStoreIsSetUpFromTheCommandLineAlone) {
    TempFolder temp;
    const std::string store = GetParam() == StoreKind::Sqlite ? temp.File("equipo/pedidos.sqlite")
                                                              : DemoStore::NewPostgresDatabase();
    const std::string secret = "Clave-De-Ana-4471";
    const std::string customers =
        temp.Write("clientes.csv", "Codigo;Nombre;LimiteCredito\nC1;Uno;1000\n\nC2;Dos;-1\n");
    struct {
        std::string arguments;
        std::string input;
        int status;
        std::string output;
    } steps[] = {
        {"list", "", 1, "pedidos-admin schema"},
        {"schema", "", 0, "(versión "},
        {"company add ACME", "", 0, "Hecho."},
        {"user add ACME ana", secret + "\n", 0, "Hecho."},
        {"user add ACME bruno", "", 1, "Falta la contraseña de 'bruno' de la empresa 'ACME'"},
        {"import ACME customers '" + customers + "'", "", 1,
         "clientes.csv, line 4, column 3 (LimiteCredito): el límite de crédito no puede ser "
         "negativo"},
        {"list", "", 0, "clientes 0,"},
        {"import ACME plants '" + customers + "'", "", 2, "no es un tipo de catálogo"},
        {"frobnicate", "", 2, "usage: pedidos-admin"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.arguments);
        Ran ran = RunAdmin(store, s.arguments, s.input, temp);
        EXPECT_EQ(ran.status, s.status) << ran.output;
        EXPECT_THAT(ran.output, HasSubstr(s.output));
        EXPECT_THAT(ran.output, Not(HasSubstr(secret)));
    }

    WriteFile(customers, "Codigo;Nombre;LimiteCredito\nC1;Uno;1000\n\nC2;Dos;\n");
    Ran ran = RunAdmin(store, "import ACME customers '" + customers + "'", "", temp);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_THAT(ran.output,
                HasSubstr("2 filas (2 agregadas, 0 actualizadas); 1 fila vacía omitida"));
    ran = RunAdmin(store, "list", "", temp);
    EXPECT_THAT(ran.output, HasSubstr("Empresa ACME: próximo pedido 1, 0 pedidos"));
    EXPECT_THAT(ran.output, HasSubstr("usuarios: ana"));
    EXPECT_THAT(ran.output, HasSubstr("clientes 2,"));

    // The service logs in as the user the command made and sees what it imported.
    ServiceSettings settings;
    settings.StorePath = store;
    auto service = OrderStore::Open(settings);
    auto account = service->Authenticate("ACME", "ana", secret);
    ASSERT_TRUE(account);
    Catalogue c = service->LoadCatalogue(account->companyId);
    ASSERT_TRUE(c.FindCustomer("C1") && c.FindCustomer("C2"));
    EXPECT_EQ(c.FindCustomer("C1")->creditLimit, 1000 * kMoneyUnit);
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminCommandTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

}  // namespace
