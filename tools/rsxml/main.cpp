// rsxml: a command-line tool for recordset files in ADO's XML persistence format.
//   rsxml show FILE        schema and rows as a table
//   rsxml csv FILE         visible rows as CSV
//   rsxml copy IN OUT      load IN and save it to OUT (atomically)
//   rsxml check FILE...    load each; exit 0 when all load, else 1 with ADO's description
//   rsxml import [--locale LCID] STRUCTURE DATA OUT
//                          rows of a CSV or TSV file as new rows of the structure's fields
//   rsxml import-orders [--locale LCID] [--replace] [--folder DIR] HEADERS LINES
//                          the three data files the window loads, in the window's folder
// Exit status 2 for a usage error.

#include <langinfo.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "app/ApplicationFolder.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "base/QuotedInput.h"
#include "com/Activation.h"
#include "com/Locale.h"
#include "tools/rsxml/DelimitedImport.h"
#include "tools/rsxml/OrderImport.h"
#include "tools/rsxml/RecordsetTable.h"

namespace {

constexpr const char* kUsage =
    "usage: rsxml show FILE | csv FILE | copy IN OUT | check FILE...\n"
    "       rsxml import [--locale LCID] STRUCTURE.xml DATA.csv OUT.xml\n"
    "       rsxml import-orders [--locale LCID] [--replace] [--folder DIR] HEADERS.csv "
    "LINES.csv\n";

constexpr const char* kLocaleHelp =
    "  --locale LCID   convert numbers, dates and truth values with this locale identifier\n"
    "                  (1033 or 0x0409 English, 11274 or 0x2C0A Spanish of Argentina; other\n"
    "                  English and Spanish identifiers too) instead of the user's locale\n";

constexpr const char* kImportHelp =
    "usage: rsxml import [--locale LCID] STRUCTURE.xml DATA.csv OUT.xml\n"
    "\n"
    "Reads a CSV or TSV file (UTF-8, with or without a byte-order mark, or UTF-16 with one;\n"
    "LF, CR LF or CR line ends; the separator is detected) whose first row names fields of\n"
    "STRUCTURE.xml in any order and letter case,\n"
    "converts every value as typing it into the program's grid does, and writes OUT.xml with\n"
    "the structure's fields and the rows as new, pending rows, ready for \"C&argar datos\".\n"
    "Fields the header does not name, and empty cells, stay null; empty rows are skipped and\n"
    "counted (\"N filas vacías omitidas\").\n"
    "A refused value names its line, column and reason, and OUT.xml is then left as it was.\n"
    "To make all three files the window loads at once, use rsxml import-orders.\n";

constexpr const char* kImportExample =
    "\n"
    "Example:\n"
    "  rsxml import --locale 0x2C0A PedEnc_Str.xml pedidos.csv PedEnc.xml\n";

constexpr const char* kImportOrdersHelp =
    "usage: rsxml import-orders [--locale LCID] [--replace] [--folder DIR] HEADERS.csv "
    "LINES.csv\n"
    "\n"
    "Makes the three data files \"C&argar datos\" loads, in the folder the window keeps its\n"
    "files in: PedEnc.xml from the order headers of HEADERS.csv, PedRen.xml from the order\n"
    "lines of LINES.csv (each read as rsxml import reads its data), and an empty PedResult.xml.\n"
    "The files are typed into the order structures the window wrote there: start pedidos and\n"
    "log in once before the first import. Nothing is written\n"
    "unless both files import; existing data files are kept unless --replace is given, as they\n"
    "may hold orders typed in the window and not yet submitted.\n"
    "\n"
    "  --replace       replace PedEnc.xml, PedRen.xml and PedResult.xml when they exist\n"
    "  --folder DIR    the folder to use instead of the window's\n";

constexpr const char* kImportOrdersExample =
    "\n"
    "Example:\n"
    "  rsxml import-orders --locale 0x2C0A pedidos.csv renglones.csv\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

void Report(const std::string& file, const AdoResult& r) {
    std::cerr << file << ": " << r.Description;
    if (!r.Detail.empty()) {
        std::cerr << " (" << r.Detail << ")";
    }
    std::cerr << '\n';
}

bool Load(const std::string& file, Rowset& rowset) {
    const AdoResult r = RowsetReader::LoadFile(file, rowset);
    if (!r) {
        Report(file, r);
    }
    return r.Ok();
}

// "3 rows imported", and the empty rows skipped when there were any, so that a row the user
// meant to fill and left empty does not go unnoticed.
std::string ImportSummary(const ImportCounts& counts) {
    std::string summary =
        std::to_string(counts.Rows) + (counts.Rows == 1 ? " row" : " rows") + " imported";
    if (counts.EmptyRows != 0) {
        summary += "; " + std::to_string(counts.EmptyRows) +
                   (counts.EmptyRows == 1 ? " fila vacía omitida" : " filas vacías omitidas");
    }
    return summary;
}

// A decimal or 0x-prefixed locale identifier that the runtime has data for; 0 otherwise.
LCID ParseLcid(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value == 0 || value > 0xFFFF'FFFFul ||
        FindLocaleData(static_cast<LCID>(value)) == nullptr) {
        return 0;
    }
    return static_cast<LCID>(value);
}

// The folder the window keeps its files in, found as the window finds it: from where the
// program runs, and both are installed (or built) side by side.
std::string WindowFolder() {
    std::string exe = "/proc/self/exe";
    if (char* resolved = ::realpath(exe.c_str(), nullptr)) {
        exe = resolved;
        std::free(resolved);
    }
    return ApplicationFolder(ExtractFilePath(exe));
}

// What the two import commands take.
struct ImportArguments {
    std::vector<std::string> files;
    LCID lcid = 0;
    bool replace = false;
    std::string folder;
};

// Reads the arguments of an import command; the exit status when the command ends here.
std::optional<int> ParseImport(const std::vector<std::string>& args, bool orders,
                               const std::string& help, ImportArguments& out) {
    const std::string command = orders ? "import-orders" : "import";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << help;
            return 0;
        }
        if (args[i] == "--locale" && i + 1 < args.size()) {
            out.lcid = ParseLcid(args[++i]);
            if (out.lcid == 0) {
                std::cerr << "rsxml " << command << ": unknown locale identifier "
                          << QuotedInput(args[i])
                          << " (for example 0x0409 English, 0x2C0A Spanish of Argentina)\n";
                return 2;
            }
            continue;
        }
        if (orders && args[i] == "--replace") {
            out.replace = true;
            continue;
        }
        if (orders && args[i] == "--folder" && i + 1 < args.size()) {
            out.folder = args[++i];
            out.folder += out.folder.ends_with(PathDelim) ? "" : std::string(1, PathDelim);
            continue;
        }
        out.files.push_back(args[i]);
    }
    if (out.files.size() != (orders ? 2u : 3u)) {
        std::cerr << help;
        return 2;
    }
    if (out.lcid != 0) {
        OverrideUserDefaultLCID(out.lcid);
    }
    // The text of the files is UTF-8 whatever the user's locale says of characters. Only the
    // character class is taken from the environment: numbers in the XML never follow a locale.
    std::setlocale(LC_CTYPE, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    return std::nullopt;
}

int Import(const std::vector<std::string>& args) {
    ImportArguments a;
    if (const std::optional<int> status =
            ParseImport(args, false, std::string(kImportHelp) + kLocaleHelp + kImportExample, a)) {
        return *status;
    }
    CoInitialize(nullptr);
    int status = 0;
    try {
        const ImportCounts counts = ImportDelimited(a.files[0], a.files[1], a.files[2]);
        std::cerr << a.files[2] << ": " << ImportSummary(counts) << '\n';
    } catch (const Exception& e) {
        std::cerr << "rsxml import: " << e.Message << '\n';
        status = 1;
    }
    CoUninitialize();
    return status;
}

int ImportOrdersCommand(const std::vector<std::string>& args) {
    ImportArguments a;
    if (const std::optional<int> status = ParseImport(
            args, true, std::string(kImportOrdersHelp) + kLocaleHelp + kImportOrdersExample, a)) {
        return *status;
    }
    const std::string folder = a.folder.empty() ? WindowFolder() : a.folder;
    CoInitialize(nullptr);
    int status = 0;
    try {
        const OrderImportCounts counts = ImportOrders(folder, a.files[0], a.files[1], a.replace);
        std::cerr << JoinPath(folder, "PedEnc.xml") << ": " << ImportSummary(counts.Headers) << '\n'
                  << JoinPath(folder, "PedRen.xml") << ": " << ImportSummary(counts.Lines) << '\n'
                  << JoinPath(folder, "PedResult.xml")
                  << ": empty, until the first submission answers\n"
                  << "Start pedidos, log in and press \"C&argar datos\" to see the orders.\n";
    } catch (const Exception& e) {
        std::cerr << "rsxml import-orders: " << e.Message << '\n';
        status = 1;
    }
    CoUninitialize();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "import") {
        return Import(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc >= 2 && std::string_view(argv[1]) == "import-orders") {
        return ImportOrdersCommand(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc < 3) {
        return Usage();
    }
    const std::string_view command = argv[1];
    if (command == "show" && argc == 3) {
        Rowset rowset;
        if (!Load(argv[2], rowset)) {
            return 1;
        }
        const RecordsetTable table(rowset);
        table.WriteSchema(std::cout);
        std::cout << '\n';
        table.WriteRows(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    if (command == "csv" && argc == 3) {
        Rowset rowset;
        if (!Load(argv[2], rowset)) {
            return 1;
        }
        RecordsetTable(rowset).WriteCsv(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    if (command == "copy" && argc == 4) {
        Rowset rowset;
        if (!Load(argv[2], rowset)) {
            return 1;
        }
        const AdoResult r = RowsetWriter::SaveFile(rowset, argv[3]);
        if (!r) {
            Report(argv[3], r);
            return 1;
        }
        return 0;
    }
    if (command == "check") {
        int failed = 0;
        for (int i = 2; i < argc; ++i) {
            Rowset rowset;
            failed += Load(argv[i], rowset) ? 0 : 1;
        }
        if (failed != 0) {
            std::cerr << failed << " of " << (argc - 2) << " files are not loadable recordsets\n";
        }
        return failed == 0 ? 0 : 1;
    }
    return Usage();
}
