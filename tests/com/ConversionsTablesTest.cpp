// Every row of the measured conversion tables: each file was measured with the user
// default locale its name gives, and each row names a function (with its flags), an input,
// a locale, and the status and value the platform returned.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/OleVariant.h"
#include "com/Variant.h"

namespace {

// The tables were measured in 2026; text without a year takes the current year.
constexpr int kMeasuredYear = 2026;

// One data line of a table, split on tabs into five raw text columns plus its origin; Check parses
// every column, so nothing is interpreted here.
struct Row {
    std::string where;  // file:line, for messages
    // Written "Name[FLAGS]->VT_TARGET", where the bracketed flags and the arrow target are both
    // optional.
    std::string function;
    std::string input;
    // Either "USER", "-" or a two-character prefix followed by a hexadecimal LCID; the first two
    // both mean LOCALE_USER_DEFAULT.
    std::string locale;
    // A two-character prefix and hex digits, compared bit for bit with the returned HRESULT.
    std::string hresult;
    std::string value;
};

// Splits on every tab, so n tabs give n+1 fields and adjacent tabs give an empty field: "a\t\tb"
// yields "a", "" and "b".
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // When no tab is left, tab is npos and substr takes the rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::vector<Row> ReadRows(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<Row> rows;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped too, but only those that are already empty before the carriage
        // return is stripped.
        if (number == 1 || line.empty()) {
            continue;  // the header
        }
        // Files with CRLF endings keep a trailing '\r' after getline; dropping it keeps it out of
        // the value column.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> f = SplitTabs(line);
        const std::string where = file.filename().string() + ":" + std::to_string(number);
        // A malformed row is recorded as a failure and skipped, so the remaining rows still run.
        if (f.size() != 5) {
            ADD_FAILURE() << where << ": expected 5 columns: " << line;
            continue;
        }
        rows.push_back({where, f[0], f[1], f[2], f[3], f[4]});
    }
    return rows;
}

// A quoted string with \t \r \n \\ \" and \uXXXX escapes; the rest is UTF-8.
std::optional<std::u16string> Unquote(std::string_view text) {
    // Text not wrapped in double quotes is refused; a bare pair of quotes gives an empty string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    std::u16string result;
    std::string plain;
    auto flush = [&] {
        result += Utf8ToUtf16(plain);
        plain.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept literally.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char e = text[++i];
        // Needs four characters after the 'u'; the four hex digits become one UTF-16 unit, so a
        // character outside the basic plane is written as two escapes.
        if (e == 'u' && i + 4 < text.size()) {
            flush();
            unsigned code = 0;
            std::from_chars(text.data() + i + 1, text.data() + i + 5, code, 16);
            result += static_cast<char16_t>(code);
            // Skips the four digits; the loop's ++i then moves past the last one.
            i += 4;
        } else {
            plain += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        }
    }
    flush();
    return result;
}

template <class T>
std::optional<T> Number(std::string_view text, int base = 10) {
    T value{};
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <class T>
std::optional<T> Real(std::string_view text) {
    T value{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "1234.5678" as digits and the count of digits after the point.
std::optional<std::pair<bool, std::pair<std::string, int>>> DecimalText(std::string_view text) {
    // A leading '-' sets the sign and one '.' is allowed anywhere. "-12.50" gives negative, digits
    // "1250" and scale 2; empty text or "." gives no digits and scale 0.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    std::string digits;
    int scale = 0;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            scale += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    return std::make_pair(negative, std::make_pair(digits, scale));
}

// A 128-bit integer, wide enough for the 96-bit DECIMAL mantissa; __extension__ keeps pedantic
// builds from warning about the non-standard type.
__extension__ typedef unsigned __int128 Uint128;

// `v` with the integer `text` stored in `field` (one of its members).
template <class T>
std::optional<OleVariant> Filled(VARIANT& v, std::string_view text, T& field) {
    // Parsing as the member's own type makes from_chars enforce its range, so VT_UI1 with "256" is
    // refused.
    const auto n = Number<T>(text);
    if (!n) {
        return std::nullopt;
    }
    field = *n;
    return OleVariant::Attach(v);
}

// A value written "VT_TYPE:value" (or a bare value of a known type) as a variant.
std::optional<OleVariant> ParseValue(VARTYPE vt, std::string_view text) {
    // vt is set before the switch so the result carries the requested type even for VT_EMPTY and
    // VT_NULL, whose text is ignored.
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            break;
        case VT_BOOL: {
            // Any integer is accepted and narrowed, so tables write true as -1 (VARIANT_TRUE) and
            // false as 0.
            const auto n = Number<int>(text);
            if (!n) {
                return std::nullopt;
            }
            v.boolVal = static_cast<VARIANT_BOOL>(*n);
            break;
        }
        case VT_UI1:
            return Filled(v, text, v.bVal);
        case VT_I2:
            return Filled(v, text, v.iVal);
        case VT_UI2:
            return Filled(v, text, v.uiVal);
        case VT_I4:
            return Filled(v, text, v.lVal);
        case VT_INT:
            return Filled(v, text, v.intVal);
        case VT_UI4:
            return Filled(v, text, v.ulVal);
        case VT_UINT:
            return Filled(v, text, v.uintVal);
        case VT_I8:
            return Filled(v, text, v.llVal);
        case VT_UI8:
            return Filled(v, text, v.ullVal);
        case VT_I1: {
            // Parsed as signed char so "-128" is accepted and "128" refused.
            const auto n = Number<signed char>(text);
            if (!n) {
                return std::nullopt;
            }
            v.cVal = static_cast<char>(*n);
            break;
        }
        case VT_R4: {
            const auto n = Real<float>(text);
            if (!n) {
                return std::nullopt;
            }
            v.fltVal = *n;
            break;
        }
        // Both types keep a double in the same union slot, and only the text before the first
        // space is parsed, so "45000.75 [...]" reads as 45000.75.
        case VT_R8:
        case VT_DATE: {
            // A date prints its calendar time after the number, in brackets.
            const auto n = Real<double>(text.substr(0, text.find(' ')));
            if (!n) {
                return std::nullopt;
            }
            v.dblVal = *n;
            break;
        }
        case VT_CY: {
            const auto d = DecimalText(text);
            // Currency is an integer count of ten-thousandths, so more than four places cannot be
            // represented and the row is refused.
            if (!d || d->second.second > 4) {
                return std::nullopt;
            }
            // Pads to exactly four places: "12.5" becomes "125" plus "000", i.e. 125000, which is
            // 12.5 × 10000.
            std::string digits = d->second.first + std::string(4 - d->second.second, '0');
            const auto n = Number<uint64_t>(digits);
            if (!n) {
                return std::nullopt;
            }
            // Negating the unsigned value lets the magnitude 9223372036854775808 still map to the
            // most negative currency.
            v.cyVal.int64 = d->first ? static_cast<LONGLONG>(0 - *n) : static_cast<LONGLONG>(*n);
            break;
        }
        case VT_DECIMAL: {
            const auto d = DecimalText(text);
            if (!d) {
                return std::nullopt;
            }
            Uint128 mantissa = 0;
            // Accumulates the digit string in 128 bits; "-1.50" gives mantissa 150, scale 2 and
            // the negative sign.
            for (char c : d->second.first) {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            }
            v.decVal.scale = static_cast<BYTE>(d->second.second);
            v.decVal.sign = d->first ? DECIMAL_NEG : 0;
            // Bits 64 to 95 go into Hi32, completing the 96-bit mantissa.
            v.decVal.Hi32 = static_cast<ULONG>(mantissa >> 64);
            v.decVal.Lo64 = static_cast<ULONGLONG>(mantissa);
            break;
        }
        case VT_BSTR: {
            const auto s = Unquote(text);
            if (!s) {
                return std::nullopt;
            }
            v.bstrVal = SysAllocStringFrom(*s);
            break;
        }
        case VT_ERROR: {
            // Status values are written "0x" plus hex, read as unsigned 32 bits and reinterpreted
            // as SCODE.
            if (text.substr(0, 2) != "0x") {
                return std::nullopt;
            }
            const auto n = Number<uint32_t>(text.substr(2), 16);
            if (!n) {
                return std::nullopt;
            }
            v.scode = static_cast<SCODE>(*n);
            break;
        }
        // Any other VARTYPE has no text form here and makes the value unreadable.
        default:
            return std::nullopt;
    }
    return OleVariant::Attach(v);
}

// Built once on first use; these are the only type names a table value or conversion target may
// use.
const std::map<std::string, VARTYPE>& TypeNames() {
    static const std::map<std::string, VARTYPE> names{
        {"VT_EMPTY", VT_EMPTY},     {"VT_NULL", VT_NULL},   {"VT_I1", VT_I1},
        {"VT_UI1", VT_UI1},         {"VT_I2", VT_I2},       {"VT_UI2", VT_UI2},
        {"VT_I4", VT_I4},           {"VT_UI4", VT_UI4},     {"VT_INT", VT_INT},
        {"VT_UINT", VT_UINT},       {"VT_I8", VT_I8},       {"VT_UI8", VT_UI8},
        {"VT_R4", VT_R4},           {"VT_R8", VT_R8},       {"VT_CY", VT_CY},
        {"VT_DATE", VT_DATE},       {"VT_BSTR", VT_BSTR},   {"VT_BOOL", VT_BOOL},
        {"VT_DECIMAL", VT_DECIMAL}, {"VT_ERROR", VT_ERROR},
    };
    return names;
}

std::optional<VARTYPE> TypeNamed(std::string_view name) {
    // The key is copied into a std::string because this map uses the default comparator.
    const auto it = TypeNames().find(std::string(name));
    return it == TypeNames().end() ? std::nullopt : std::optional<VARTYPE>(it->second);
}

// Splits at the first colon: "VT_I4:5" gives VT_I4 and "5"; "VT_NULL" with no colon passes empty
// text, which the empty and null types ignore.
std::optional<OleVariant> ParseVariant(std::string_view text) {
    const size_t colon = text.find(':');
    const auto vt = TypeNamed(text.substr(0, colon));
    if (!vt) {
        return std::nullopt;
    }
    return ParseValue(*vt, colon == std::string_view::npos ? "" : text.substr(colon + 1));
}

// Mantissa digits without trailing fractional zeros, and the scale left.
std::pair<std::string, int> Normalized(const DECIMAL& d) {
    // Prints the 96-bit mantissa in decimal, most significant digit first; a zero mantissa leaves
    // digits empty.
    std::string digits;
    for (Uint128 m = (static_cast<Uint128>(d.Hi32) << 64) | d.Lo64; m != 0; m /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    }
    int scale = d.scale;
    // Drops trailing zeros only while places remain: 1500 at scale 2 becomes 15 at scale 0, while
    // 1500 at scale 0 stays as it is.
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    // Zero at any scale and of either sign normalizes to ("", 0), so 0, -0 and 0.00 compare equal.
    return {digits.empty() ? "" : (d.sign & DECIMAL_NEG ? "-" : "") + digits,
            digits.empty() ? 0 : scale};
}

// Text for failure messages; each type prints the union member that holds its value.
std::string Describe(const VARIANT& v) {
    std::string text = "vt=" + std::to_string(v.vt) + " ";
    switch (v.vt) {
        case VT_BSTR:
            return text + "\"" + Utf16ToUtf8(BstrView(v.bstrVal)) + "\"";
        case VT_R4:
            return text + std::to_string(v.fltVal);
        case VT_R8:
        case VT_DATE: {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.17g", v.dblVal);
            return text + buffer;
        }
        case VT_CY:
            // Shown as the raw count over 10000, so 12.5 prints "125000/10000".
            return text + std::to_string(v.cyVal.int64) + "/10000";
        case VT_DECIMAL: {
            const auto n = Normalized(v.decVal);
            return text + n.first + "e-" + std::to_string(n.second);
        }
        // VARIANT_BOOL shares the 16-bit slot with iVal, so true prints as -1.
        case VT_BOOL:
        case VT_I2:
            return text + std::to_string(v.iVal);
        case VT_UI2:
            return text + std::to_string(v.uiVal);
        case VT_I1:
            return text + std::to_string(static_cast<signed char>(v.cVal));
        case VT_UI1:
            return text + std::to_string(v.bVal);
        case VT_I4:
        case VT_INT:
            return text + std::to_string(v.lVal);
        case VT_UI4:
        case VT_UINT:
            return text + std::to_string(v.ulVal);
        case VT_UI8:
            return text + std::to_string(v.ullVal);
        // Types without their own case, such as VT_EMPTY, print the 64-bit slot as it stands.
        default:
            return text + std::to_string(v.llVal);
    }
}

// Requires the same type and the same value; types of equal width share a union slot, so signed
// and unsigned types of one width compare through one member.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) {
        return false;
    }
    switch (a.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BOOL:
            return a.boolVal == b.boolVal;
        case VT_I1:
        case VT_UI1:
            return a.bVal == b.bVal;
        case VT_I2:
        case VT_UI2:
            return a.iVal == b.iVal;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            return a.lVal == b.lVal;
        case VT_I8:
        case VT_UI8:
        case VT_CY:
            return a.llVal == b.llVal;
        case VT_R4:
            return a.fltVal == b.fltVal;
        case VT_R8:
            return a.dblVal == b.dblVal;
        case VT_DATE:
            // Within a millisecond: the tables print the nearest double of the time of day.
            return std::fabs(a.date - b.date) < 1e-8;
        case VT_DECIMAL:
            // Compares normalized digits and scale, so 1.5 at scale 1 equals 1.50 at scale 2.
            return Normalized(a.decVal) == Normalized(b.decVal);
        case VT_BSTR:
            // Compares the string contents as UTF-16 views, not the pointers.
            return BstrView(a.bstrVal) == BstrView(b.bstrVal);
        default:
            return false;
    }
}

// What a call returned: its status and, on success, its value as a variant.
struct Outcome {
    HRESULT hr = S_OK;
    // Left default when the call fails; Check reads it only after a successful status.
    OleVariant value;
};

using FromStr = std::function<Outcome(const OLECHAR*, LCID, ULONG)>;

// Adapts one typed Var*FromStr to the common FromStr shape: calls f with a value-initialized T
// and, only on success, stores the result into a variant of type vt through store.
template <class T>
FromStr Wrap(HRESULT (*f)(const OLECHAR*, LCID, ULONG, T*), VARTYPE vt,
             void (*store)(VARIANT&, T)) {
    return [f, vt, store](const OLECHAR* s, LCID lcid, ULONG flags) {
        Outcome o;
        T value{};
        o.hr = f(s, lcid, flags, &value);
        if (SUCCEEDED(o.hr)) {
            VARIANT v;
            VariantInit(&v);
            v.vt = vt;
            store(v, value);
            o.value = OleVariant::Attach(v);
        }
        return o;
    };
}

// The Var*FromStr functions the tables may name, and the type their bare values have.
const std::map<std::string, std::pair<FromStr, VARTYPE>>& FromStrFunctions() {
    // Maps each function name to its adapter and to the VARTYPE used to parse a row's bare
    // expected value; built once on first use.
    static const std::map<std::string, std::pair<FromStr, VARTYPE>> functions{
        {"VarI1FromStr",
         {Wrap<char>(VarI1FromStr, VT_I1, [](VARIANT& v, char x) { v.cVal = x; }), VT_I1}},
        {"VarUI1FromStr",
         {Wrap<BYTE>(VarUI1FromStr, VT_UI1, [](VARIANT& v, BYTE x) { v.bVal = x; }), VT_UI1}},
        {"VarI2FromStr",
         {Wrap<SHORT>(VarI2FromStr, VT_I2, [](VARIANT& v, SHORT x) { v.iVal = x; }), VT_I2}},
        {"VarUI2FromStr",
         {Wrap<USHORT>(VarUI2FromStr, VT_UI2, [](VARIANT& v, USHORT x) { v.uiVal = x; }), VT_UI2}},
        {"VarI4FromStr",
         {Wrap<LONG>(VarI4FromStr, VT_I4, [](VARIANT& v, LONG x) { v.lVal = x; }), VT_I4}},
        {"VarUI4FromStr",
         {Wrap<ULONG>(VarUI4FromStr, VT_UI4, [](VARIANT& v, ULONG x) { v.ulVal = x; }), VT_UI4}},
        {"VarI8FromStr",
         {Wrap<LONGLONG>(VarI8FromStr, VT_I8, [](VARIANT& v, LONGLONG x) { v.llVal = x; }), VT_I8}},
        {"VarUI8FromStr",
         {Wrap<ULONGLONG>(VarUI8FromStr, VT_UI8, [](VARIANT& v, ULONGLONG x) { v.ullVal = x; }),
          VT_UI8}},
        {"VarR4FromStr",
         {Wrap<float>(VarR4FromStr, VT_R4, [](VARIANT& v, float x) { v.fltVal = x; }), VT_R4}},
        {"VarR8FromStr",
         {Wrap<double>(VarR8FromStr, VT_R8, [](VARIANT& v, double x) { v.dblVal = x; }), VT_R8}},
        {"VarCyFromStr",
         {Wrap<CY>(VarCyFromStr, VT_CY, [](VARIANT& v, CY x) { v.cyVal = x; }), VT_CY}},
        {"VarDecFromStr",
         {Wrap<DECIMAL>(VarDecFromStr, VT_DECIMAL, [](VARIANT& v, DECIMAL x) { v.decVal = x; }),
          VT_DECIMAL}},
        {"VarDateFromStr",
         {Wrap<DATE>(VarDateFromStr, VT_DATE, [](VARIANT& v, DATE x) { v.date = x; }), VT_DATE}},
        {"VarBoolFromStr",
         {Wrap<VARIANT_BOOL>(VarBoolFromStr, VT_BOOL,
                             [](VARIANT& v, VARIANT_BOOL x) { v.boolVal = x; }),
          VT_BOOL}},
    };
    return functions;
}

// Flag names as the tables write them, for the Var*FromStr functions and for
// VariantChangeType(Ex).
std::optional<ULONG> FromStrFlag(std::string_view name) {
    // The transparent comparator lets find take the string_view without a copy; LOCALBOOL and
    // NOUSEROVERRIDE map to the VAR_ and LOCALE_ constants these functions take.
    static const std::map<std::string, ULONG, std::less<>> flags{
        {"LOCALBOOL", VAR_LOCALBOOL},         {"NOUSEROVERRIDE", LOCALE_NOUSEROVERRIDE},
        {"TIMEVALUEONLY", VAR_TIMEVALUEONLY}, {"DATEVALUEONLY", VAR_DATEVALUEONLY},
        {"BOOLONOFF", VAR_BOOLONOFF},         {"BOOLYESNO", VAR_BOOLYESNO},
    };
    const auto it = flags.find(name);
    return it == flags.end() ? std::nullopt : std::optional<ULONG>(it->second);
}

std::optional<ULONG> ChangeTypeFlag(std::string_view name) {
    // Where names overlap with FromStrFlag, LOCALBOOL and NOUSEROVERRIDE map instead to the
    // VARIANT_ constants that VariantChangeType(Ex) takes.
    static const std::map<std::string, ULONG, std::less<>> flags{
        {"NOVALUEPROP", VARIANT_NOVALUEPROP},
        {"ALPHABOOL", VARIANT_ALPHABOOL},
        {"NOUSEROVERRIDE", VARIANT_NOUSEROVERRIDE},
        {"LOCALBOOL", VARIANT_LOCALBOOL},
        {"USE_NLS", VARIANT_USE_NLS},
        {"BOOLONOFF", VAR_BOOLONOFF},
        {"BOOLYESNO", VAR_BOOLYESNO},
    };
    const auto it = flags.find(name);
    return it == flags.end() ? std::nullopt : std::optional<ULONG>(it->second);
}

// ORs '|'-separated names through lookup: "LOCALBOOL|BOOLYESNO" sets both bits, empty text gives
// 0, and one unknown name rejects the whole list.
std::optional<ULONG> ParseFlags(std::string_view names,
                                std::optional<ULONG> (*lookup)(std::string_view)) {
    ULONG flags = 0;
    while (!names.empty()) {
        const size_t bar = names.find('|');
        const auto flag = lookup(names.substr(0, bar));
        if (!flag) {
            return std::nullopt;
        }
        flags |= *flag;
        names = bar == std::string_view::npos ? std::string_view() : names.substr(bar + 1);
    }
    return flags;
}

// Runs one row; an empty string when it agrees, else what went wrong.
std::string Check(const Row& row) {
    // "Name[FLAGS]->VT_TARGET", the flags and the target optional.
    std::string_view function = row.function;
    // The arrow is split off first so the ']' test below sees the end of the flags.
    // "VariantChangeTypeEx[ALPHABOOL]->VT_BSTR" gives target "VT_BSTR", flags "ALPHABOOL" and name
    // "VariantChangeTypeEx".
    std::string_view target;
    if (const size_t arrow = function.find("->"); arrow != std::string_view::npos) {
        target = function.substr(arrow + 2);
        function = function.substr(0, arrow);
    }
    std::string_view flagNames;
    if (const size_t open = function.find('['); open != std::string_view::npos) {
        if (function.back() != ']') {
            return "unreadable function " + row.function;
        }
        // The text between '[' and the final ']'.
        flagNames = function.substr(open + 1, function.size() - open - 2);
        function = function.substr(0, open);
    }
    LCID lcid = LOCALE_USER_DEFAULT;
    if (row.locale != "USER" && row.locale != "-") {
        // substr(2) skips the two-character prefix before the hex digits.
        const auto n = Number<uint32_t>(std::string_view(row.locale).substr(2), 16);
        if (!n) {
            return "unreadable locale " + row.locale;
        }
        lcid = *n;
    }
    // Parsed unsigned so failure codes with the top bit set compare as the same 32 bits.
    const auto expectedHr = Number<uint32_t>(std::string_view(row.hresult).substr(2), 16);
    if (!expectedHr) {
        return "unreadable status " + row.hresult;
    }

    Outcome outcome;
    VARTYPE resultType = VT_EMPTY;
    bool bareValue = false;
    // Var*FromStr rows carry a quoted input and a bare expected value whose type comes from the
    // function's entry.
    if (const auto it = FromStrFunctions().find(std::string(function));
        it != FromStrFunctions().end()) {
        const auto flags = ParseFlags(flagNames, FromStrFlag);
        const auto input = Unquote(row.input);
        if (!flags || !input) {
            return "unreadable flags or input";
        }
        outcome = it->second.first(input->c_str(), lcid, *flags);
        resultType = it->second.second;
        bareValue = true;
    } else if (function == "VarNot") {
        // VarNot takes a typed input and no flags; its expected value carries its own "VT_TYPE:"
        // prefix.
        const auto input = ParseVariant(row.input);
        if (!input || !flagNames.empty()) {
            return "unreadable input";
        }
        VARIANT result;
        VariantInit(&result);
        outcome.hr = VarNot(input->Ptr(), &result);
        outcome.value = OleVariant::Attach(result);
    } else if (function == "VariantChangeTypeEx" || function == "VariantChangeType") {
        const auto flags = ParseFlags(flagNames, ChangeTypeFlag);
        const auto input = ParseVariant(row.input);
        const auto vt = TypeNamed(target);
        if (!flags || !input || !vt) {
            return "unreadable flags, input or target";
        }
        VARIANT result;
        VariantInit(&result);
        // VariantChangeType(Ex) take 16-bit flags, so the parsed mask is narrowed.
        const USHORT f = static_cast<USHORT>(*flags);
        outcome.hr = function == "VariantChangeType"
                         ? VariantChangeType(&result, input->Ptr(), f, *vt)
                         : VariantChangeTypeEx(&result, input->Ptr(), lcid, f, *vt);
        outcome.value = OleVariant::Attach(result);
    } else {
        return "unknown function " + row.function;
    }

    // Room for "0x", eight hex digits and the terminator.
    char got[16];
    std::snprintf(got, sizeof got, "0x%08X", static_cast<unsigned>(outcome.hr));
    if (static_cast<uint32_t>(outcome.hr) != *expectedHr) {
        // On an unexpected success the message also shows the value that came back.
        return std::string("status ") + got +
               (SUCCEEDED(outcome.hr) ? " with " + Describe(outcome.value.Raw()) : std::string());
    }
    // A matching failure status ends the check; no value is compared.
    if (FAILED(outcome.hr)) {
        return {};
    }
    // bareValue decides how row.value is read: with the function's result type, or through its own
    // type prefix.
    const auto expected = bareValue ? ParseValue(resultType, row.value) : ParseVariant(row.value);
    if (!expected) {
        return "unreadable value " + row.value;
    }
    if (!SameValue(outcome.value.Raw(), expected->Raw())) {
        return "value " + Describe(outcome.value.Raw());
    }
    return {};
}

// Makes the process locale the one a table file was measured in, for as long as it lives.
class MeasuredLocale {
  public:
    // Saves any existing LC_ALL before overwriting it, and pins the current year to kMeasuredYear
    // so year-less date text reads as it did when measured.
    explicit MeasuredLocale(const std::string& tag) {
        if (const char* old = std::getenv("LC_ALL")) {
            saved_ = old;
        }
        std::string name = tag;  // "es-AR" -> "es_AR.UTF-8"
        std::replace(name.begin(), name.end(), '-', '_');
        // Overwrites LC_ALL, which the user default locale follows ahead of LC_NUMERIC and LANG.
        setenv("LC_ALL", (name + ".UTF-8").c_str(), 1);
        OverrideCurrentYear(kMeasuredYear);
    }
    // Puts back the saved LC_ALL or removes it, then passes 0 to OverrideCurrentYear, as the date
    // tests also do when they finish.
    ~MeasuredLocale() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        OverrideCurrentYear(0);
    }

  private:
    // Empty when LC_ALL was unset at construction.
    std::optional<std::string> saved_;
};

TEST(ConversionTables, EveryRowAgreesWithTheMeasurement) {
    // directory_iterator gives no order, so the files run in whatever order the file system lists
    // them.
    const std::filesystem::path folder = PEDIDOS_CONVERSIONS_DIR;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only files named "user-locale-<tag>.tsv" count as tables.
        if (name.rfind("user-locale-", 0) == 0 && entry.path().extension() == ".tsv") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty()) << "no tables in " << folder;
    for (const auto& file : files) {
        const std::string stem = file.stem().string();
        // The tag after the prefix, such as "es-AR", sets the locale for this file's rows only;
        // the object is destroyed at the end of each iteration.
        const MeasuredLocale locale(stem.substr(std::string("user-locale-").size()));
        const std::vector<Row> rows = ReadRows(file);
        EXPECT_FALSE(rows.empty()) << file;
        for (const Row& row : rows) {
            // An empty problem means the row agreed; otherwise the message is printed alongside
            // the whole row.
            const std::string problem = Check(row);
            EXPECT_EQ(problem, "") << row.where << ": " << row.function << " " << row.input << " "
                                   << row.locale << " -> " << row.hresult << " " << row.value;
        }
    }
}

}  // namespace
