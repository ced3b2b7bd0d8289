// Where the settings come from: the environment first, then the settings file, then the
// defaults under the user's data folder.

#include "components/pedidos/ServiceSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "base/Exception.h"
#include "tests/support/TempFolder.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

// Load receives a lookup in place of the process environment; absent names give nullptr, and the
// returned pointers stay valid while this object lives.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    ServiceSettings Load() const {
        return ServiceSettings::Load([this](const char* name) -> const char* {
            auto it = values.find(name);
            return it == values.end() ? nullptr : it->second.c_str();
        });
    }
};

// Writes config/pedidos/service.conf, creating the folder first; each call replaces the previous
// contents.
void WriteSettingsFile(const TempFolder& config, const std::string& content) {
    std::filesystem::create_directories(config.File("pedidos"));
    std::ofstream(config.File("pedidos/service.conf")) << content;
}

TEST(ServiceSettings, PrecedenceOfEnvironmentFileAndDefaults) {
    TempFolder config;
    // The comment line and the blank line are skipped, and the spaces around the key and the value
    // are trimmed.
    WriteSettingsFile(config,
                      "# the store on the shared drive\n"
                      "\n"
                      "  store = /srv/pedidos/store.sqlite  \n"
                      "demo_password = from-file\n");
    struct {
        const char* name;
        std::map<std::string, std::string> env;
        const char* store;
        const char* password;
    } cases[] = {
        {"defaults under HOME",
         {{"HOME", "/home/op"}},
         "/home/op/.local/share/pedidos/pedidos.sqlite",
         ""},
        {"XDG data folder",
         {{"HOME", "/home/op"}, {"XDG_DATA_HOME", "/data"}},
         "/data/pedidos/pedidos.sqlite",
         ""},
        {"relative XDG folder is ignored",
         {{"HOME", "/home/op"}, {"XDG_DATA_HOME", "data"}},
         "/home/op/.local/share/pedidos/pedidos.sqlite",
         ""},
        {"settings file",
         {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", config.Path()}},
         "/srv/pedidos/store.sqlite",
         "from-file"},
        {"environment over the file",
         {{"XDG_CONFIG_HOME", config.Path()},
          {"PEDIDOS_SERVICE_STORE", "/tmp/s.sqlite"},
          {"PEDIDOS_DEMO_PASSWORD", "from-env"}},
         "/tmp/s.sqlite",
         "from-env"},
        {"an empty password variable still counts",
         {{"XDG_CONFIG_HOME", config.Path()}, {"PEDIDOS_DEMO_PASSWORD", ""}},
         "/srv/pedidos/store.sqlite",
         ""},
        {"an empty store variable does not",
         {{"XDG_CONFIG_HOME", config.Path()}, {"PEDIDOS_SERVICE_STORE", ""}},
         "/srv/pedidos/store.sqlite",
         "from-file"},
    };
    // Without any store setting, the default is pedidos/pedidos.sqlite under XDG_DATA_HOME when
    // that is absolute, otherwise under HOME/.local/share; a relative XDG_DATA_HOME counts as
    // unset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own FakeEnvironment, so no case sees another's variables.
        ServiceSettings s = FakeEnvironment{c.env}.Load();
        EXPECT_EQ(s.StorePath, c.store);
        EXPECT_EQ(s.DemoPassword, c.password);
    }
}

TEST(ServiceSettings, BadSettingsGiveErrorsThatSayWhere) {
    TempFolder config;
    struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"store = /a\nstroe = /b\n", "línea 2, tiene una clave desconocida: 'stroe'"},
        {"# fine\nstore /a\n", "línea 2, no tiene la forma 'clave = valor'"},
        {"store = \"postgresql://db/x\n", "línea 1, abre comillas que no se cierran"},
        {"store = \"/a\" b\n", "línea 1, tiene texto después de las comillas"},
        {"store = \"C:\\temp\"\n", "línea 1, tiene una barra invertida que no es"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // The same file is overwritten for each case, so every error refers to one path.
        WriteSettingsFile(config, c.content);
        FakeEnvironment env{{{"XDG_CONFIG_HOME", config.Path()}}};
        try {
            env.Load();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message, HasSubstr(config.File("pedidos/service.conf")));
            EXPECT_THAT(e.Message, HasSubstr(c.expected));
        }
    }
}

// Values keep the file's own quoting rules, so a quoted connection is the connection itself
// and never a file named after it, quotes included.
TEST(ServiceSettings, QuotedValuesAreReadAsTheFileDefinesThem) {
    TempFolder config;
    struct {
        const char* line;
        const char* store;
    } cases[] = {
        {"store = \"postgresql://ana@db.example/pedidos\"", "postgresql://ana@db.example/pedidos"},
        {"store=\"host=db password='a b'\"", "host=db password='a b'"},
        {"store = \"  /srv/con blancos.sqlite \"", "  /srv/con blancos.sqlite "},
        {"store = \"/srv/\\\"raro\\\"\\\\x.sqlite\"", "/srv/\"raro\"\\x.sqlite"},
        {"store = /srv/sin \"comillas\".sqlite", "/srv/sin \"comillas\".sqlite"},
        {"store = /srv/#uno.sqlite", "/srv/#uno.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteSettingsFile(config, std::string(c.line) + "\n");
        FakeEnvironment env{{{"XDG_CONFIG_HOME", config.Path()}}};
        EXPECT_EQ(env.Load().StorePath, c.store);
    }
}

TEST(ServiceSettings, NoPlaceForTheStoreIsAnError) {
    try {
        // With no variables at all there is neither a store setting nor a HOME to place the
        // default under, so loading fails and names the variable to set.
        FakeEnvironment{}.Load();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message, HasSubstr("PEDIDOS_SERVICE_STORE"));
    }
}

TEST(ServiceSettings, APipeOrAFolderInPlaceOfTheFileIsAnErrorNotAWait) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        TempFolder config;
        std::filesystem::create_directories(config.File("pedidos"));
        const std::string file = config.File("pedidos/service.conf");
        if (pipe) {
            // Opening a FIFO for reading blocks until some writer opens it, so a reader that does
            // not check the file type would hang here.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(file);
        }
        // A load that waits for a writer would hang here; the test's own writer would
        // release it only after the time limit, and the load must not have been waiting.
        auto loaded = std::async(std::launch::async, [&] {
            FakeEnvironment env{{{"XDG_CONFIG_HOME", config.Path()}, {"HOME", "/home/op"}}};
            try {
                env.Load();
                return std::string("no error");
            } catch (const Exception& e) {
                return e.Message;
            }
        });
        if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "reading the settings waits for a writer";
            // Opening the FIFO for writing releases a blocked reader, so the thread can finish and
            // the next case can run.
            const int writer = open(file.c_str(), O_WRONLY);
            close(writer);
            loaded.wait();
            continue;
        }
        const std::string message = loaded.get();
        EXPECT_THAT(message, HasSubstr(file));
        // Both a FIFO and a folder must give the same error, one that names the path.
        EXPECT_THAT(message, HasSubstr("no es un archivo común"));
    }
}

}  // namespace
}  // namespace order_service
