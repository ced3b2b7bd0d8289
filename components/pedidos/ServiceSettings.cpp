#include "components/pedidos/ServiceSettings.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "base/Exception.h"
#include "base/InputFile.h"

namespace order_service {

namespace {

std::string Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The base folders follow the XDG rule: a relative path in the variable is ignored.
std::string XdgFolder(const ServiceSettings::Environment& env, const char* variable,
                      const char* underHome) {
    const char* value = env(variable);
    if (value && value[0] == '/') {
        return value;
    }
    const char* home = env("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/" + underHome;
    }
    return {};
}

// Far more than any settings file needs; a larger one is not a settings file.
constexpr size_t kMaxSettingsBytes = size_t{1} << 20;

// A value as the file writes it: as it stands, or between double quotes, where \" is a
// quote and \\ a backslash (so a value may keep blanks at its ends). Raises
// an Exception that completes `where` for a quote left open, text after the closing quote,
// or another backslash sequence.
std::string Unquoted(const std::string& value, const std::string& where) {
    if (value.empty() || value[0] != '"') {
        return value;
    }
    std::string out;
    for (size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
            if (i + 1 != value.size()) {
                throw Exception(where +
                                ", tiene texto después de las comillas que cierran el valor");
            }
            return out;
        }
        if (c == '\\') {
            char next = i + 1 < value.size() ? value[i + 1] : '\0';
            if (next != '"' && next != '\\') {
                throw Exception(where +
                                ", tiene una barra invertida que no es \\\" ni \\\\ dentro de "
                                "las comillas");
            }
            c = next;
            ++i;
        }
        out += c;
    }
    throw Exception(where + ", abre comillas que no se cierran");
}

struct FileSettings {
    bool hasStore = false;
    std::string store;
    bool hasDemoPassword = false;
    std::string demoPassword;
};

FileSettings ReadSettingsFile(const std::string& path) {
    FileSettings settings;
    InputFile reader;
    std::optional<std::string> text = InputFile::ReadText(path, kMaxSettingsBytes, reader);
    if (!text) {
        if (reader.LastFault() == InputFile::Fault::Missing) {
            return settings;  // no settings file: every setting keeps its default
        }
        // A pipe, a folder or an unreadable file in its place is refused, never waited on.
        const std::string quoted = "'" + path + "'";
        switch (reader.LastFault()) {
            case InputFile::Fault::NotAFile:
                throw Exception("El archivo de configuración " + quoted +
                                " no es un archivo común");
            case InputFile::Fault::TooLarge:
                throw Exception("El archivo de configuración " + quoted + " es demasiado grande");
            default:
                throw Exception("No se puede leer el archivo de configuración " + quoted + ": " +
                                std::strerror(reader.Errno()));
        }
    }
    std::istringstream in(*text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string content = Trim(line);
        if (content.empty() || content[0] == '#') {
            continue;
        }
        size_t eq = content.find('=');
        std::string where =
            "El archivo de configuración '" + path + "', línea " + std::to_string(number);
        if (eq == std::string::npos) {
            throw Exception(where + ", no tiene la forma 'clave = valor'");
        }
        std::string key = Trim(std::string_view(content).substr(0, eq));
        std::string value = Unquoted(Trim(std::string_view(content).substr(eq + 1)), where);
        if (key == "store") {
            settings.hasStore = true;
            settings.store = value;
        } else if (key == "demo_password") {
            settings.hasDemoPassword = true;
            settings.demoPassword = value;
        } else {
            throw Exception(where + ", tiene una clave desconocida: '" + key +
                            "' (se esperaba store o demo_password)");
        }
    }
    return settings;
}

}  // namespace

ServiceSettings ServiceSettings::Load(const Environment& env) {
    FileSettings file;
    std::string configFolder = XdgFolder(env, "XDG_CONFIG_HOME", ".config");
    if (!configFolder.empty()) {
        file = ReadSettingsFile(configFolder + "/pedidos/service.conf");
    }

    ServiceSettings settings;
    if (const char* store = env("PEDIDOS_SERVICE_STORE"); store && store[0] != '\0') {
        settings.StorePath = store;
    } else if (file.hasStore && !file.store.empty()) {
        settings.StorePath = file.store;
    } else {
        std::string dataFolder = XdgFolder(env, "XDG_DATA_HOME", ".local/share");
        if (dataFolder.empty()) {
            throw Exception(
                "No se sabe dónde guardar el almacén de pedidos: no están definidas "
                "PEDIDOS_SERVICE_STORE, XDG_DATA_HOME ni HOME");
        }
        settings.StorePath = dataFolder + "/pedidos/pedidos.sqlite";
    }

    if (const char* password = env("PEDIDOS_DEMO_PASSWORD")) {
        settings.DemoPassword = password;
    } else if (file.hasDemoPassword) {
        settings.DemoPassword = file.demoPassword;
    }
    return settings;
}

ServiceSettings ServiceSettings::Load() {
    return Load([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace order_service
