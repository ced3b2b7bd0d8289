// pedidos-admin: the administration of the order service's store, SQLite or PostgreSQL.
//   pedidos-admin [--store SETTING] schema
//   pedidos-admin [--store SETTING] company add|rename|disable|enable ...
//   pedidos-admin [--store SETTING] user add|password|rename|disable|enable ...
//   pedidos-admin [--store SETTING] import COMPANY KIND FILE
//   pedidos-admin [--store SETTING] list [COMPANY KIND]
// The store is the service's own setting (PEDIDOS_SERVICE_STORE, else service.conf) unless
// --store names another. Passwords are read from the terminal or standard input, never
// from the command line. Exit status 0 on success, 1 when the store refuses or fails, 2 for
// a usage error.

#include <langinfo.h>

#include <clocale>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "com/Activation.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/StoreAdministration.h"
#include "components/pedidos/StoreSetting.h"
#include "tools/pedidos-admin/CatalogueImport.h"
#include "tools/pedidos-admin/ListingText.h"
#include "tools/pedidos-admin/PasswordInput.h"

namespace {

using namespace order_service;
using pedidos_admin::CatalogueImport;
using pedidos_admin::CatalogueKind;
using pedidos_admin::ListingText;
using pedidos_admin::PasswordInput;

// This is printed on standard error for a usage error (exit 2), and on standard output for --help
// or -h.
constexpr const char* kUsage =
    "usage: pedidos-admin [--store SETTING] COMMAND ...\n"
    "  schema                              make the store's tables, or upgrade them\n"
    "  company add NAME                    a new company\n"
    "  company rename NAME NEW-NAME\n"
    "  company disable NAME                its users can no longer log in\n"
    "  company enable NAME\n"
    "  user add COMPANY USER               a new user; the password is read (see below)\n"
    "  user password COMPANY USER          a new password for a user\n"
    "  user rename COMPANY USER NEW-NAME\n"
    "  user disable COMPANY USER           the user can no longer log in\n"
    "  user enable COMPANY USER\n"
    "  import COMPANY KIND FILE            put a CSV or TSV file into the company's catalogue\n"
    "  list                                the companies, their users and catalogues\n"
    "  list COMPANY KIND                   one kind of a company's catalogue, row by row\n"
    "\n"
    "KIND is customers, voucher-books, price-lists, articles or price-list-items; the first\n"
    "row of FILE names its columns:\n"
    "  customers         Codigo, Nombre [, LimiteCredito, Saldo, Inhabilitado]\n"
    "  voucher-books     Codigo, Descripcion, Tipo (PED for an order book)\n"
    "  price-lists       Codigo, Descripcion [, Habilitada]\n"
    "  articles          Codigo, Descripcion, Precio\n"
    "  price-list-items  ListaPrecios, Articulo, Precio\n"
    "Values are read as typing them into the program's grid reads them, in the user's locale.\n"
    "A file is stored whole or not at all; a refusal names its line, column and field.\n"
    "\n"
    "A password is typed twice at the terminal, without echo, or given as the first line of\n"
    "standard input when that is not a terminal. It is never taken from the command line.\n"
    "\n"
    "The store is the order service's own setting (PEDIDOS_SERVICE_STORE, else 'store' in\n"
    "~/.config/pedidos/service.conf, else ~/.local/share/pedidos/pedidos.sqlite); --store\n"
    "names another: a SQLite file, or a PostgreSQL URI or keyword string without a password\n"
    "(put that in ~/.pgpass or PGPASSWORD).\n"
    "\n"
    "Example: a new store with one company, a user and its catalogue\n"
    "  pedidos-admin schema\n"
    "  pedidos-admin company add ACME\n"
    "  pedidos-admin user add ACME ana\n"
    "  pedidos-admin import ACME customers clientes.csv\n"
    "  pedidos-admin list\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

// The store the command works on, with the password it read kept nowhere.
ServiceSettings Settings(const std::string& store) {
    // With no --store, the service's own settings are loaded. The demo password they carry is
    // erased at once because no command here uses it.
    if (store.empty()) {
        ServiceSettings settings = ServiceSettings::Load();
        PasswordHash::Erase(settings.DemoPassword);
        return settings;
    }
    // Masked returns a changed string only when the setting holds a password. For a setting with
    // no password the text comes back unchanged and passes.
    if (StoreSetting::Masked(store, store) != store) {
        throw Exception(
            "--store no puede llevar una contraseña: la línea de órdenes la ve cualquier usuario "
            "del equipo; póngala en ~/.pgpass o en PGPASSWORD");
    }
    ServiceSettings settings;
    settings.StorePath = store;
    return settings;
}

// The catalogue kind a command names; none, said on standard error, for another.
std::optional<CatalogueKind> Kind(const std::string& name) {
    std::optional<CatalogueKind> kind = CatalogueImport::KindNamed(name);
    if (!kind) {
        std::cerr << "pedidos-admin: '" << name << "' no es un tipo de catálogo ("
                  << CatalogueImport::KindNames() << ")\n";
    }
    return kind;
}

// Picks the singular only for exactly one. Count(1, "fila", "filas") gives "1 fila"; Count(0, …)
// gives "0 filas".
std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Who(const std::string& user, const std::string& company) {
    return "'" + user + "' de la empresa '" + company + "'";
}

// Runs one command; the exit status. Raises an Exception for what the store refuses.
int Run(const std::vector<std::string>& a, const std::string& store) {
    // Checks whether the arguments begin with the given words. The argument count is tested
    // separately by each caller, so "company add" with extra words falls through to the usage
    // message.
    auto is = [&a](std::initializer_list<std::string_view> words) {
        if (a.size() < words.size()) {
            return false;
        }
        size_t i = 0;
        for (std::string_view w : words) {
            if (a[i++] != w) {
                return false;
            }
        }
        return true;
    };
    const size_t n = a.size();
    // The store is opened before the command words are matched. An unknown command therefore still
    // opens the store, and a failure to open it is reported before any usage message.
    std::unique_ptr<StoreAdministration> admin = StoreAdministration::Open(Settings(store));
    if (is({"schema"}) && n == 1) {
        // The returned version is the one found before the call. Zero means there were no tables,
        // and a value below the current version means they were upgraded.
        const int64_t found = admin->CreateOrUpgradeSchema();
        const int64_t now = admin->CurrentSchemaVersion();
        if (found == 0) {
            std::cout << "Se crearon las tablas en " << admin->Describe() << " (versión " << now
                      << ").\n";
        } else if (found < now) {
            std::cout << admin->Describe() << " pasó de la versión " << found << " a la " << now
                      << ".\n";
        } else {
            std::cout << admin->Describe() << " ya está en la versión " << now << ".\n";
        }
        return 0;
    }
    if (is({"company", "add"}) && n == 3) {
        admin->AddCompany(a[2]);
    } else if (is({"company", "rename"}) && n == 4) {
        admin->RenameCompany(a[2], a[3]);
    } else if ((is({"company", "disable"}) || is({"company", "enable"})) && n == 3) {
        admin->SetCompanyDisabled(a[2], a[1] == "disable");
    } else if ((is({"user", "add"}) || is({"user", "password"})) && n == 4) {
        // The password is read before the store is called. It is erased on every path out, whether
        // the store accepts it or throws.
        std::string password = PasswordInput::Read(Who(a[3], a[2]));
        try {
            if (a[1] == "add") {
                admin->AddUser(a[2], a[3], password);
            } else {
                admin->SetUserPassword(a[2], a[3], password);
            }
        } catch (...) {
            PasswordHash::Erase(password);
            throw;
        }
        PasswordHash::Erase(password);
    } else if (is({"user", "rename"}) && n == 5) {
        admin->RenameUser(a[2], a[3], a[4]);
    } else if ((is({"user", "disable"}) || is({"user", "enable"})) && n == 4) {
        admin->SetUserDisabled(a[2], a[3], a[1] == "disable");
    } else if (is({"import"}) && n == 4) {
        std::optional<CatalogueKind> kind = Kind(a[2]);
        if (!kind) {
            return 2;
        }
        // The import's reader needs COM initialised. CoUninitialize is paired with it on both the
        // success path and the rethrow path.
        CoInitialize(nullptr);
        pedidos_admin::CatalogueImportCounts counts;
        try {
            counts = CatalogueImport::Run(*admin, a[1], *kind, a[3]);
        } catch (...) {
            CoUninitialize();
            throw;
        }
        CoUninitialize();
        std::cout << a[3] << ": " << Count(counts.rows, "fila", "filas") << " ("
                  << Count(counts.put.added, "agregada", "agregadas") << ", "
                  << Count(counts.put.updated, "actualizada", "actualizadas") << ")";
        // The skipped empty rows are mentioned only when there were some. An example message is
        // "f.csv: 2 filas (1 agregada, 1 actualizada); 1 fila vacía omitida."
        if (counts.emptyRows) {
            std::cout << "; "
                      << Count(counts.emptyRows, "fila vacía omitida", "filas vacías omitidas");
        }
        std::cout << ".\n";
        return 0;
    } else if (is({"list"}) && n == 1) {
        ListingText::Write(admin->List(), std::cout);
        return 0;
    } else if (is({"list"}) && n == 3) {
        std::optional<CatalogueKind> kind = Kind(a[2]);
        if (!kind) {
            return 2;
        }
        ListingText::Write(admin->ReadCatalogueRows(a[1]), *kind, std::cout);
        return 0;
    } else {
        // Any other shape of arguments, including known words with the wrong count, is a usage
        // error with exit status 2.
        return Usage();
    }
    // Only the company and user commands reach this point; schema, import and list have already
    // returned.
    std::cout << "Hecho.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A bare call with no arguments prints the usage text and exits 2. An explicit --help or -h
    // prints the same text and exits 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    std::string store;
    // --store is recognised only as the very first argument, and it consumes the word that follows
    // it.
    if (args[0] == "--store") {
        if (args.size() < 2) {
            return Usage();
        }
        store = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        return Usage();
    }
    // Texts are UTF-8 whatever the locale says of characters; numbers and dates in the files
    // follow the user's locale, as the grid reads them.
    std::setlocale(LC_ALL, "");
    // Only the character type is forced to UTF-8. Numbers and dates keep the user's locale, as the
    // usage text promises.
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    try {
        return Run(args, store);
    } catch (const Exception& e) {
        // Only this Exception type is turned into exit status 1 with its message on standard
        // error.
        std::cerr << "pedidos-admin: " << e.Message << '\n';
        return 1;
    }
}
