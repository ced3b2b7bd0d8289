// rsxml: a command-line tool for recordset files in ADO's XML persistence format.
//   rsxml show FILE        schema and rows as a table
//   rsxml csv FILE         visible rows as CSV
//   rsxml copy IN OUT      load IN and save it to OUT (atomically)
//   rsxml check FILE...    load each; exit 0 when all load, else 1 with ADO's description
// Exit status 2 for a usage error.

#include <iostream>
#include <string>
#include <string_view>

#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "tools/rsxml/RecordsetTable.h"

namespace {

int Usage() {
    std::cerr << "usage: rsxml show FILE | csv FILE | copy IN OUT | check FILE...\n";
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

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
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
