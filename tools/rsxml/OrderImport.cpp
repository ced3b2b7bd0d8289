/*
 * Turns two delimited files into the three data files of a folder. It first checks that both
 * structure files exist and, unless `replace`, that no data file does. It then imports headers and
 * lines into memory and loads the header structure as the result rowset. Only after all of that
 * are the three files saved, so a refused cell or a missing file raises before the first Save.
 */
#include "tools/rsxml/OrderImport.h"

#include <vector>

#include "ado/model/Rowset.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/Exception.h"
#include "base/Files.h"

namespace {

// The window's names for its files.
constexpr const char* kHeaderStructure = "PedEnc_Str.xml";
constexpr const char* kLineStructure = "PedRen_Str.xml";
constexpr const char* kHeaderFile = "PedEnc.xml";
constexpr const char* kLineFile = "PedRen.xml";
constexpr const char* kResultFile = "PedResult.xml";

std::string Described(const AdoResult& r) {
    return r.Detail.empty() ? r.Description : r.Description + " (" + r.Detail + ")";
}

// Checked before any data is read, so a missing structure is reported ahead of any error in the
// user's files.
void RequireStructure(const std::string& path) {
    if (!FileExists(path)) {
        throw Exception(path +
                        ": the order structure is not there yet; start pedidos and log in once "
                        "(the window writes the order structures there), then import again");
    }
}

void Save(const Rowset& rowset, const std::string& path) {
    if (const AdoResult r = RowsetWriter::SaveFile(rowset, path); !r) {
        throw Exception(path + ": " + Described(r));
    }
}

}  // namespace

OrderImportCounts ImportOrders(const std::string& folder, const std::string& headersCsv,
                               const std::string& linesCsv, bool replace) {
    const std::string headerStructure = JoinPath(folder, kHeaderStructure);
    const std::string lineStructure = JoinPath(folder, kLineStructure);
    RequireStructure(headerStructure);
    RequireStructure(lineStructure);
    // Every existing data file is named in one message, joined with commas, rather than only the
    // first one found.
    if (!replace) {
        std::string present;
        for (const char* name : {kHeaderFile, kLineFile, kResultFile}) {
            if (FileExists(JoinPath(folder, name))) {
                present += (present.empty() ? "" : ", ") + std::string(name);
            }
        }
        if (!present.empty()) {
            throw Exception(folder + " already holds " + present +
                            ", which may hold orders not yet submitted; load them in the window "
                            "and submit them, or give --replace to replace them");
        }
    }
    OrderImportCounts counts;
    Rowset headers;
    Rowset lines;
    // Each import throws on refusal and leaves its rowset as it was; nothing has been saved at
    // this point.
    counts.Headers = ImportDelimitedRows(headerStructure, headersCsv, headers);
    counts.Lines = ImportDelimitedRows(lineStructure, linesCsv, lines);
    // No submission has answered yet: the result is a recordset without rows.
    Rowset result;
    // The result rowset takes the header structure's fields, loaded from the structure file
    // itself, and is saved without adding any rows.
    if (const AdoResult r = RowsetReader::LoadFile(headerStructure, result); !r) {
        throw Exception(headerStructure + ": " + Described(r));
    }
    result.SetUpdatable(true);
    Save(headers, JoinPath(folder, kHeaderFile));
    Save(lines, JoinPath(folder, kLineFile));
    Save(result, JoinPath(folder, kResultFile));
    return counts;
}
