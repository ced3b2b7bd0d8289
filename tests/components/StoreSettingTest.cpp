// The store setting is read strictly: every setting is a PostgreSQL connection, a SQLite
// file, or refused at login with words that say what is wrong, never with its password,
// and with nothing made on disk for it.

#include "components/pedidos/StoreSetting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/Exception.h"
#include "components/pedidos/OrderStore.h"
#include "tests/support/TempFolder.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A password the checks look for, so any leak of it into a refusal or a masked text fails the
// test.
constexpr char kSecret[] = "S3cr3t-Kl4ve";
using Kind = StoreSetting::Kind;

// The message a refused setting gives, or none when it is read.
std::optional<std::string> Refusal(const std::string& setting, StoreSetting* read = nullptr) {
    // Gives no value when Read accepts the setting, and then copies the result into read if one
    // was given. Otherwise it gives the Exception's message.
    try {
        StoreSetting s = StoreSetting::Read(setting);
        if (read) {
            *read = s;
        }
        return std::nullopt;
    } catch (const Exception& e) {
        return e.Message;
    }
}

TEST(StoreSetting, EachSettingIsAConnectionAFileOrRefused) {
    const std::string s = kSecret;
    // Each case gives a setting, the kind it must read as (none for a refusal), and either the
    // exact value kept or a piece the refusal must contain.
    struct {
        std::string setting;
        std::optional<Kind> kind;  // none: refused
        std::string value;         // as the store takes it, or a part of the refusal
    } cases[] = {
        // Connections, as libpq reads them.
        {"postgresql://ana:" + s + "@db.example/pedidos", Kind::Postgres,
         "postgresql://ana:" + s + "@db.example/pedidos"},
        {"postgres:///pedidos", Kind::Postgres, "postgres:///pedidos"},
        {"POSTGRESQL://db.example/pedidos", Kind::Postgres, "postgresql://db.example/pedidos"},
        {"  postgresql://db.example/pedidos\n", Kind::Postgres, "postgresql://db.example/pedidos"},
        {"host=db.example dbname=pedidos password=" + s, Kind::Postgres,
         "host=db.example dbname=pedidos password=" + s},
        {" dbname = pedidos ", Kind::Postgres, "dbname = pedidos"},
        {"host=db.example password='a " + s + "'", Kind::Postgres,
         "host=db.example password='a " + s + "'"},
        // Files.
        {"/home/ana/.local/share/pedidos/pedidos.sqlite", Kind::SqliteFile,
         "/home/ana/.local/share/pedidos/pedidos.sqlite"},
        {"  /srv/pedidos store.sqlite ", Kind::SqliteFile, "/srv/pedidos store.sqlite"},
        {"pedidos.sqlite", Kind::SqliteFile, "pedidos.sqlite"},
        {"/srv/pedidos:2024.sqlite", Kind::SqliteFile, "/srv/pedidos:2024.sqlite"},
        // Slightly off: refused, never a file.
        {"postgresql:/db.example/pedidos", std::nullopt, "parece una URI mal escrita"},
        {"postgres:pedidos", std::nullopt, "parece una URI mal escrita"},
        {"pgsql://ana:" + s + "@db.example/pedidos", std::nullopt, "tiene el esquema 'pgsql'"},
        {"file:/srv/pedidos.sqlite", std::nullopt, "parece una URI mal escrita"},
        {"hots=db.example dbname=pedidos password=" + s, std::nullopt, "hots"},
        {"Host=db.example Password=" + s, std::nullopt, "Host"},
        {"host=db.example password=" + s + " flavour=strawberry", std::nullopt, "flavour"},
        {"postgresql://ana:" + s + "@[::1/pedidos", std::nullopt,
         "no tiene una forma válida de URI de PostgreSQL"},
        {"postgresql://ana:" + s + "@db.example/pedidos?flavour=x&password=" + s, std::nullopt,
         "flavour"},
        {"copia=1.sqlite", std::nullopt, "no tiene una forma válida de conexión a PostgreSQL"},
        {"/srv/a=b/pedidos.sqlite", std::nullopt, "un archivo SQLite es una ruta sin '='"},
        {"   ", std::nullopt, "vacío"},
    };
    // Accepted settings lose surrounding whitespace and have their URI scheme lower-cased, and are
    // otherwise kept as written, passwords included. Keyword settings are refused for an unknown
    // or wrongly cased keyword, which the refusal names. A path may hold ':' but not '=', and a
    // near-URI is refused rather than read as a file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        StoreSetting read;
        std::optional<std::string> refusal = Refusal(c.setting, &read);
        if (c.kind) {
            // An ASSERT here ends the whole test at the first case that reads wrongly.
            ASSERT_FALSE(refusal) << *refusal;
            EXPECT_EQ(read.kind, *c.kind);
            EXPECT_EQ(read.value, c.value);
        } else {
            ASSERT_TRUE(refusal);
            // Every refusal must show the example connection form and must never contain the
            // password.
            EXPECT_THAT(*refusal, HasSubstr(c.value));
            EXPECT_THAT(*refusal, HasSubstr("postgresql://usuario@servidor:5432/base"));
            EXPECT_THAT(*refusal, Not(HasSubstr(kSecret)));
        }
    }
}

TEST(StoreSetting, MaskingCoversEveryFormAPasswordTakes) {
    struct {
        std::string setting;
        std::string text;
        std::string masked;
    } cases[] = {
        {"postgresql://ana:p%40ss@db/x", "ana:p%40ss and p@ss", "ana:*** and ***"},
        {"postgresql://db/x?password=abc&sslmode=require", "?password=abc&", "?password=***&"},
        {"host=db password='a\\'b c' dbname=x", "a'b c and a\\'b c", "*** and ***"},
        {"Password=Upper host=db", "Upper", "***"},
        {"host=db dbname=x", "nothing to hide", "nothing to hide"},
    };
    // Each spelling of the password is replaced with ***: its percent-encoded and decoded forms, a
    // query parameter, a quoted value with or without its escape, and an upper-case keyword. A
    // setting with no password leaves the text unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(StoreSetting::Masked(c.text, c.setting), c.masked);
    }
}

// Logging in with a refused setting makes nothing: no folder named after the connection
// string under the current folder, no demo store.
TEST(StoreSetting, ARefusedSettingMakesNoFileOrFolder) {
    // The fresh temporary folder becomes the current folder, so anything made relative to it would
    // be counted.
    TempFolder temp;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    const std::string s = kSecret;
    for (const std::string& setting :
         std::vector<std::string>{"postgresql:/ana:" + s + "@db/pedidos", " pgsql://db/pedidos",
                                  "hots=db dbname=pedidos", "Host=db/x", "a/b=c/pedidos.sqlite"}) {
        SCOPED_TRACE(setting);
        ServiceSettings settings;
        settings.StorePath = setting;
        try {
            OrderStore::Open(settings);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            // Opening is refused with the store prefix and without the password.
            EXPECT_THAT(e.Message, HasSubstr("El almacén de pedidos '"));
            EXPECT_THAT(e.Message, Not(HasSubstr(kSecret)));
        }
        // Entries() counts what is in the folder, and zero means nothing was made for the refused
        // setting.
        EXPECT_EQ(temp.Entries(), 0u);
    }
    // Restores the current folder for the tests that follow.
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace order_service
