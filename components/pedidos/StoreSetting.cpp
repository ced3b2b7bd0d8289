/*
 * Reads the store setting and decides whether it names PostgreSQL or an SQLite file. Read trims
 * the setting, refuses an empty one, and treats text with "://" before any '=' as a URI. Text
 * holding '=' is a keyword string; both forms must pass libpq's own parser. A scheme-like prefix
 * that looks like a miswritten URI is refused, and anything else is a file path. Masked hides
 * every password the setting may hold, whether in a URI's user part or in a password= value, raw
 * or decoded. It guards every message that quotes the setting or libpq's complaint about it.
 */
#include "components/pedidos/StoreSetting.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Exception.h"

namespace order_service {

namespace {

// CR and LF count as blanks here, so a setting read with a trailing newline still matches.
constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Lowers only ASCII letters, with no locale, so lengths and positions stay the same.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A URI part with its %XX escapes decoded, as libpq decodes it.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' not followed by two hex digits is kept as written. For example, "p%41ss" gives
        // "pAss", and "50%" stays "50%".
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Where "://" starts when the setting is written as a URI: before any '=' (a keyword string
// may carry a URI in a value).
size_t UriMark(std::string_view setting) {
    size_t mark = setting.find("://");
    if (mark == std::string_view::npos ||
        setting.substr(0, mark).find('=') != std::string_view::npos) {
        return std::string_view::npos;
    }
    return mark;
}

// "word:" at the start, the way a URI's scheme begins.
bool StartsWithScheme(std::string_view setting, std::string_view* scheme) {
    size_t colon = setting.find(':');
    // A leading colon gives an empty word, which cannot be a scheme.
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    auto schemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '-' || c == '.';
    };
    std::string_view word = setting.substr(0, colon);
    bool letterFirst = (word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z');
    if (!letterFirst || !std::all_of(word.begin(), word.end(), schemeChar)) {
        return false;
    }
    *scheme = word;
    return true;
}

// Every password a setting may hold, in each form a message could quote it.
std::vector<std::string> Passwords(std::string_view setting) {
    std::vector<std::string> found;
    // Both the written and the decoded forms are kept, since a message may quote either one. Empty
    // passwords are skipped.
    auto add = [&found](std::string_view password) {
        if (!password.empty()) {
            found.emplace_back(password);
            std::string decoded = PercentDecoded(password);
            if (decoded != password) {
                found.push_back(std::move(decoded));
            }
        }
    };
    // A URI's user part, also in a URI written slightly off ("postgresql:/ana:pw@db").
    std::string_view rest;
    if (size_t mark = UriMark(setting); mark != std::string_view::npos) {
        rest = setting.substr(mark + 3);
    } else if (std::string_view scheme; StartsWithScheme(setting, &scheme)) {
        // Skips every slash after "scheme:", so "postgresql:/ana:pw@db" leaves "ana:pw@db".
        rest = setting.substr(scheme.size() + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    // The last '@' ends the user part, and its first ':' starts the password. For example,
    // "ana:p@ss@db" gives "p@ss".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        if (size_t colon = user.find(':'); colon != std::string_view::npos) {
            add(user.substr(colon + 1));
        }
    }
    // "password=..." as a keyword or a URI parameter, also where a typo elsewhere keeps
    // libpq from reading the setting; the keyword in any case, since "Password=" is a typo
    // that still holds one.
    const std::string lower = LowerAscii(setting);
    // Searches the lowercased copy, but reads values from the setting itself; the positions agree
    // because lowering keeps the length.
    for (size_t at = lower.find("password"); at != std::string::npos;
         at = lower.find("password", at + 1)) {
        // 8 is the length of "password".
        size_t p = at + 8;
        while (p < setting.size() && (setting[p] == ' ' || setting[p] == '\t')) {
            ++p;
        }
        // A word that merely starts with "password" and has no '=' after the blanks, such as
        // "passwordfile", is skipped.
        if (p >= setting.size() || setting[p] != '=') {
            continue;
        }
        ++p;
        while (p < setting.size() && (setting[p] == ' ' || setting[p] == '\t')) {
            ++p;
        }
        if (p < setting.size() && setting[p] == '\'') {
            // A quoted keyword value, with \' and \\ inside: the password as written, and
            // as libpq reads it.
            std::string value;
            size_t end = p + 1;
            for (; end < setting.size() && setting[end] != '\''; ++end) {
                // A backslash takes the next character literally. For example, 'a\'b' adds "a\'b"
                // as written and "a'b" as libpq reads it.
                if (setting[end] == '\\' && end + 1 < setting.size()) {
                    ++end;
                }
                value += setting[end];
            }
            add(setting.substr(p + 1, end - p - 1));
            add(value);
        } else {
            // An unquoted value ends at a space, a tab, or the '&' that separates URI parameters.
            size_t end = setting.find_first_of(" \t&", p);
            add(setting.substr(p, end == std::string_view::npos ? end : end - p));
        }
    }
    // The longest first, so a password that holds a shorter one is masked whole.
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return found;
}

std::string Quoted(std::string_view setting) {
    // The setting masks itself, so the quoted form never shows a password.
    return "'" + StoreSetting::Masked(setting, setting) + "'";
}

// What libpq's parser says of a setting, or empty when it accepts it.
std::string LibpqRefusal(const std::string& setting) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(setting.c_str(), &error);
    // A missing error text with no options still counts as a refusal.
    std::string reason = error ? error : (options ? "" : "no se pudo leer");
    PQfreemem(error);
    PQconninfoFree(options);
    // Newlines become spaces, so the reason fits inside the one-line message.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    // libpq's message may quote the setting, so it is masked before it is shown.
    return std::string(Trimmed(StoreSetting::Masked(reason, setting)));
}

constexpr const char* kHowToWrite =
    "una conexión a PostgreSQL se escribe como URI (postgresql://usuario@servidor:5432/base) o "
    "con palabras clave ('host=servidor dbname=base user=usuario'), con la contraseña en "
    "~/.pgpass o PGPASSWORD; un archivo SQLite es una ruta sin '=' ni '://'";

// Every refusal names the masked setting and ends with the accepted forms.
[[noreturn]] void Refuse(std::string_view setting, const std::string& what) {
    throw Exception("El almacén de pedidos " + Quoted(setting) + " " + what + ": " + kHowToWrite);
}

}  // namespace

std::string StoreSetting::Masked(std::string_view text, std::string_view setting) {
    std::string out(text);
    for (const std::string& password : Passwords(setting)) {
        for (size_t at = out.find(password); at != std::string::npos;
             at = out.find(password, at + 3)) {
            out.replace(at, password.size(), "***");
        }
    }
    return out;
}

StoreSetting StoreSetting::Read(std::string_view raw) {
    const std::string_view setting = Trimmed(raw);
    if (setting.empty()) {
        throw Exception(std::string("El almacén de pedidos está vacío: ") + kHowToWrite);
    }
    if (size_t mark = UriMark(setting); mark != std::string_view::npos) {
        std::string scheme = LowerAscii(setting.substr(0, mark));
        if (scheme != "postgresql" && scheme != "postgres") {
            Refuse(setting, "tiene el esquema '" + std::string(setting.substr(0, mark)) +
                                "', que no es postgresql:// ni postgres://");
        }
        StoreSetting read{Kind::Postgres, scheme + std::string(setting.substr(mark))};
        if (std::string reason = LibpqRefusal(read.value); !reason.empty()) {
            Refuse(setting, "no tiene una forma válida de URI de PostgreSQL (" + reason + ")");
        }
        return read;
    }
    // Any '=' that is not inside a URI makes the setting a keyword string.
    if (setting.find('=') != std::string_view::npos) {
        StoreSetting read{Kind::Postgres, std::string(setting)};
        if (std::string reason = LibpqRefusal(read.value); !reason.empty()) {
            Refuse(setting, "no tiene una forma válida de conexión a PostgreSQL (" + reason + ")");
        }
        return read;
    }
    if (std::string_view scheme; StartsWithScheme(setting, &scheme)) {
        std::string lower = LowerAscii(scheme);
        // Refuses "postgres:", "pg" schemes, and any "word:/" form, such as "postgres:/h/db" or
        // "C:/x".
        if (lower.starts_with("postgres") || lower.starts_with("pg") ||
            setting.substr(scheme.size() + 1).starts_with("/")) {
            Refuse(setting, "parece una URI mal escrita (el esquema '" + std::string(scheme) +
                                ":' sin '//' o desconocido)");
        }
    }
    // Anything else is an SQLite file path, either absolute or relative, kept as trimmed.
    return StoreSetting{Kind::SqliteFile, std::string(setting)};
}

}  // namespace order_service
