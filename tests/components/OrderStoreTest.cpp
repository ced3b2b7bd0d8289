// The store on first use, the demo login and its password setting, and stores that cannot
// be used.

#include "components/pedidos/SqliteOrderStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/Exception.h"
#include "tests/support/TempFolder.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Only the store path and the demo password are set; an empty password is the default.
ServiceSettings Settings(const std::string& path, const std::string& password = "") {
    ServiceSettings s;
    s.StorePath = path;
    s.DemoPassword = password;
    return s;
}

// Raw bytes of the file, an empty string when it cannot be opened.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// First column of the first row, or "<no row>" when the query returns none.
std::string QueryText(SqliteOrderStore& store, const char* sql) {
    SqliteDb::Statement st(store.Db(), sql);
    return st.Step() ? st.Text(0) : std::string("<no row>");
}

TEST(OrderStore, FirstUseMakesAPrivateFolderAndSeedsTheDemoCompany) {
    TempFolder temp;
    // The folders do not exist yet: opening the store must make them, the last with mode 0700.
    std::string path = temp.File("data/pedidos/pedidos.sqlite");
    SqliteOrderStore store(Settings(path));

    struct stat st {};
    ASSERT_EQ(stat(temp.File("data/pedidos").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));

    // Company and user match without regard to case or surrounding blanks, and the account carries
    // the stored spelling.
    auto account = store.Authenticate(" zemra ", "SUPERVISOR", "");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->companyName, "ZEMRA");
    EXPECT_EQ(account->userName, "Supervisor");

    // Enough of a catalogue for every switch to be seen acting.
    Catalogue c = store.LoadCatalogue(account->companyId);
    const Customer* near = c.FindCustomer("C002");
    ASSERT_TRUE(near && near->creditLimit);
    // C002 has less than 2000 of credit left, so one order can cross its limit.
    EXPECT_LT(*near->creditLimit - near->balance, 2000 * kMoneyUnit);
    ASSERT_TRUE(c.FindCustomer("C003"));
    EXPECT_TRUE(c.FindCustomer("C003")->disabled);
    ASSERT_TRUE(c.FindVoucherBook(1) && c.FindVoucherBook(10));
    EXPECT_TRUE(c.FindVoucherBook(1)->forOrders);
    EXPECT_FALSE(c.FindVoucherBook(10)->forOrders);
    ASSERT_TRUE(c.FindPriceList(1) && c.FindPriceList(3));
    EXPECT_TRUE(c.FindPriceList(1)->enabled);
    EXPECT_FALSE(c.FindPriceList(3)->enabled);
    const Article* article = c.FindArticle("A100");
    ASSERT_TRUE(article);
    EXPECT_GT(article->price, 0);
    // Price list 2 is 90% of the base price, by integer division.
    EXPECT_EQ(c.FindPriceList(2)->prices.at(article->id), article->price * 9 / 10);
}

TEST(OrderStore, TheStoreAndItsJournalFilesArePrivateWhateverTheUmask) {
    TempFolder temp;
    std::string path = temp.File("pedidos.sqlite");
    // With umask 0 nothing lowers the modes, so the 0600 seen below comes from the store itself.
    mode_t before = umask(0);  // the most permissive: anything SQLite makes would be 0644
    {
        SqliteOrderStore store(Settings(path));
        // All three files are there as soon as the store is open.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(stat((path + suffix).c_str(), &st), 0) << suffix;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        }
    }
    umask(before);
}

// A store file that was there before, made readable to others (by hand, by a copy, by an
// older version of the service), is made private before it holds any password hash.
TEST(OrderStore, AnExistingStoreAndItsJournalFilesAreMadePrivate) {
    // A fresh empty file in one round, and a store already held open by another connection in the
    // other.
    for (bool seeded : {false, true}) {
        SCOPED_TRACE(seeded ? "a store in use" : "an empty file");
        TempFolder temp;
        std::string path = temp.File("pedidos.sqlite");
        // Another process's open store keeps its -wal and -shm files there meanwhile.
        std::optional<SqliteOrderStore> inUse;
        if (seeded) {
            inUse.emplace(Settings(path));
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::string file = path + suffix;
            if (!seeded && *suffix == '\0') {
                std::ofstream{file};
            }
            if (std::filesystem::exists(file)) {
                // Whatever files exist are widened to 0644 before the store is opened again.
                ASSERT_EQ(chmod(file.c_str(), 0644), 0);
            }
        }
        // Opening must bring every file back to 0600.
        SqliteOrderStore store(Settings(path));
        EXPECT_TRUE(store.Authenticate("ZEMRA", "Supervisor", ""));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(stat((path + suffix).c_str(), &st), 0) << suffix;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        }
    }
}

TEST(OrderStore, TheDemoPasswordIsASettingKeptOnlyAsAHash) {
    TempFolder temp;
    std::string path = temp.File("pedidos.sqlite");
    const std::string password = "Demo-Clave-7319";
    {
        SqliteOrderStore store(Settings(path, password));
        EXPECT_TRUE(store.Authenticate("ZEMRA", "Supervisor", password));
        EXPECT_FALSE(store.Authenticate("ZEMRA", "Supervisor", ""));
        // Only an argon2id hash is stored.
        EXPECT_THAT(QueryText(store, "SELECT password_hash FROM users"), StartsWith("$argon2id$"));
    }
    // The plain password is found in neither the store file nor its journals.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(ReadAll(path + suffix).find(password), std::string::npos) << suffix;
    }
    // The setting seeds a new store; an existing store keeps the password it was made with.
    SqliteOrderStore again(Settings(path, "another"));
    EXPECT_TRUE(again.Authenticate("ZEMRA", "Supervisor", password));
    EXPECT_FALSE(again.Authenticate("ZEMRA", "Supervisor", "another"));
    EXPECT_EQ(QueryText(again, "SELECT count(*) FROM companies"), "1");
}

// Unknown company, unknown user, a password differing in case, one with a trailing blank, and all
// empty; unlike names, passwords must match exactly.
TEST(OrderStore, LoginRefusals) {
    TempFolder temp;
    SqliteOrderStore store(Settings(temp.File("pedidos.sqlite"), "pw"));
    struct {
        const char* company;
        const char* user;
        const char* password;
    } cases[] = {
        {"ACME", "Supervisor", "pw"},
        {"ZEMRA", "Nadie", "pw"},
        {"ZEMRA", "Supervisor", "PW"},
        {"ZEMRA", "Supervisor", "pw "},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.company) + "/" + c.user + "/" + c.password);
        EXPECT_FALSE(store.Authenticate(c.company, c.user, c.password));
    }
    EXPECT_TRUE(store.Authenticate("ZEMRA", "Supervisor", "pw"));
}

void MakeSqliteFile(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(OrderStore, UnusableStoresGiveClearErrors) {
    TempFolder temp;
    std::ofstream(temp.File("notes.txt")) << "these are not orders, just some text that is long "
                                             "enough to fill a database header and more\n";
    // A real SQLite file whose tables are not the store's, and one marked with a user_version of
    // 99.
    MakeSqliteFile(temp.File("other.sqlite"), "CREATE TABLE invoices (id INTEGER)");
    MakeSqliteFile(temp.File("newer.sqlite"), "PRAGMA user_version = 99");
    // A folder where the store file should be.
    std::filesystem::create_directory(temp.File("folder.sqlite"));

    struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {temp.File("notes.txt"), "file is not a database"},
        {temp.File("other.sqlite"), "es una base de datos, pero no un almacén de pedidos"},
        {temp.File("newer.sqlite"), "es de una versión más nueva del servicio (versión 99)"},
        {temp.File("notes.txt/pedidos.sqlite"), "No se puede crear la carpeta del almacén"},
        {temp.File("folder.sqlite"), "No se puede abrir el almacén de pedidos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SqliteOrderStore store(Settings(c.path));
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message, HasSubstr(c.expected));
            // Every message also names the file's path.
            EXPECT_THAT(e.Message, HasSubstr(temp.Path()));
        }
    }
    // A refused file is left as it was.
    EXPECT_THAT(ReadAll(temp.File("notes.txt")), StartsWith("these are not orders"));
}

}  // namespace
}  // namespace order_service
