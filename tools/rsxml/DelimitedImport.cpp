#include "tools/rsxml/DelimitedImport.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "ado/model/Rowset.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/DelimitedText.h"
#include "base/Exception.h"
#include "base/QuotedInput.h"
#include "base/Text.h"
#include "db/ADODataSet.h"
#include "tools/rsxml/DelimitedFile.h"

namespace {

std::string Described(const AdoResult& r) {
    return r.Detail.empty() ? r.Description : r.Description + " (" + r.Detail + ")";
}

bool AllEmpty(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells) {
        if (!cell.empty()) {
            return false;
        }
    }
    return true;
}

// Where a refusal happened, as the messages name it.
std::string At(const std::string& file, size_t line) {
    return file + ", line " + std::to_string(line);
}
std::string At(const std::string& file, size_t line, size_t column) {
    return At(file, line) + ", column " + std::to_string(column);
}

// A field every row must give a value: a file with a null there would not load again.
bool Required(const TField& field) {
    return (field.Attributes() & (adFldIsNullable | adFldMayBeNull)) == 0 &&
           field.DataType() != adChapter;
}

// Refuses a row holding a cell that is not UTF-8, naming the line the bad byte is on (a quoted
// cell may span lines) and the cell's column.
void CheckUtf8(const std::vector<std::string>& cells, size_t rowLine, const std::string& file) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string& cell = cells[i];
        const size_t bad = FirstInvalidUtf8(cell);
        if (bad == std::string::npos) {
            continue;
        }
        const size_t line =
            rowLine + static_cast<size_t>(std::count(cell.begin(), cell.begin() + bad, '\n'));
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(cell[bad]));
        throw Exception(At(file, line, i + 1) + ": the text is not valid UTF-8 (byte " + byte +
                        " in " + QuotedInput(cell) +
                        "); save the file as UTF-8, or as UTF-16 with a byte-order mark");
    }
}

// Whether `cell`, a sign and then digits only, has more significant digits in its first
// `prefix` bytes than the widest integer (20, 18446744073709551615) holds: that stretch is
// then out of range for every integer field, and so is the whole cell, with the same refusal.
bool OverflowsEveryInteger(const std::string& cell, size_t prefix) {
    constexpr size_t kWidestIntegerDigits = 20;
    const size_t sign = cell[0] == '+' || cell[0] == '-' ? 1 : 0;
    // A plain loop, which the compiler vectorises: the cell may be a hundred megabytes.
    bool digits = true;
    for (size_t i = sign; i < cell.size(); ++i) {
        digits &= static_cast<unsigned char>(cell[i] - '0') < 10;
    }
    const size_t at = cell.find_first_not_of('0', sign);
    return digits && at != std::string::npos && prefix > at && prefix - at > kWidestIntegerDigits;
}

// The part of a cell the field's conversion needs. A text field's limit counts UTF-16 units, and
// UTF-8 text has at least one unit for every three bytes: past three bytes an allowed character,
// the value is refused whatever follows. An integer's run of digits past any integer's range
// is refused as out of range whatever follows too. Only a stretch still that long, and longer
// than a message shows, is converted then: the refusal is the same, and a huge cell is not
// copied whole into the wide, the converted and the shown text.
std::string Convertible(const TField& field, const std::string& cell) {
    const size_t most = static_cast<size_t>(std::max(field.MaxTextLength(), 0));
    const size_t enough = std::max(3 * most + 4, 4 * kQuotedInputLimit + 4);
    if (cell.size() <= enough) {
        return cell;
    }
    if (most == 0) {
        const bool integer = field.TextKind() == TFieldTextKind::Integer;
        return integer && OverflowsEveryInteger(cell, enough) ? cell.substr(0, enough) : cell;
    }
    size_t end = enough;
    while (end > 0 && (static_cast<unsigned char>(cell[end]) & 0xC0) == 0x80) {
        --end;
    }
    return cell.substr(0, end);
}

// The structure's field for each column of the header row.
std::vector<TField*> HeaderFields(const TADODataSet& dataSet,
                                  const std::vector<std::string>& header, const std::string& file) {
    if (AllEmpty(header)) {
        throw Exception(At(file, 1) + ": the first row must name fields of the structure");
    }
    std::vector<TField*> fields;
    for (size_t i = 0; i < header.size(); ++i) {
        TField* field = dataSet.FindField(header[i]);
        if (field == nullptr) {
            std::string names;
            for (int f = 0; f < dataSet.FieldCount(); ++f) {
                names += (f == 0 ? "" : ", ") + dataSet.Fields(f).FieldName();
            }
            throw Exception(At(file, 1, i + 1) + ": " + QuotedInput(header[i]) +
                            " is not a field of the structure (" + names + ")");
        }
        for (size_t j = 0; j < i; ++j) {
            if (fields[j] == field) {
                throw Exception(At(file, 1, i + 1) + ": field " + QuotedInput(field->FieldName()) +
                                " is named twice, also in column " + std::to_string(j + 1));
            }
        }
        if (!field->CanEditAsText()) {
            throw Exception(At(file, 1, i + 1) + ": field " + QuotedInput(field->FieldName()) +
                            " takes no typed values");
        }
        fields.push_back(field);
    }
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        TField& field = dataSet.Fields(f);
        if (Required(field) && std::find(fields.begin(), fields.end(), &field) == fields.end()) {
            throw Exception(At(file, 1) + ": the header does not name field " +
                            QuotedInput(field.FieldName()) +
                            ", which must have a value in every row");
        }
    }
    return fields;
}

// The import itself; `text` gives the decoded text, once the structure has loaded (a wrong
// structure is reported before the data is read).
ImportCounts ImportText(const std::string& structureFile, const std::function<std::string()>& text,
                        const std::string& dataFile, Rowset& rows) {
    // The rows go straight into the recordset's row store, as posting them from the grid
    // would put them; the data set over the same structure lends its fields, whose
    // conversion of typed text is the grid's own.
    Rowset rowset;
    if (const AdoResult r = RowsetReader::LoadFile(structureFile, rowset); !r) {
        throw Exception(structureFile + ": " + Described(r));
    }
    ComPtr<_Recordset> recordset = CoRecordset::Create();
    try {
        RecordsetOpenFile(recordset.Get(), structureFile);
    } catch (const Exception& e) {
        throw Exception(structureFile + ": " + e.Message);
    }
    TADODataSet dataSet("rsxml");
    dataSet.SetRecordset(recordset);

    const std::string decoded = text();
    DelimitedReader reader(decoded, DetectSeparator(decoded));
    std::vector<std::string> cells;
    if (!reader.Next(cells)) {
        throw Exception(dataFile +
                        ": the file is empty; its first row must name fields of the "
                        "structure");
    }
    CheckUtf8(cells, reader.Line(), dataFile);
    const std::vector<TField*> fields = HeaderFields(dataSet, cells, dataFile);

    ImportCounts counts;
    while (reader.Next(cells)) {
        const size_t line = reader.Line();
        CheckUtf8(cells, line, dataFile);
        if (AllEmpty(cells)) {
            ++counts.EmptyRows;
            continue;
        }
        if (cells.size() != fields.size()) {
            throw Exception(At(dataFile, line) + ": " + std::to_string(cells.size()) +
                            (cells.size() == 1 ? " value" : " values") +
                            " where the header names " + std::to_string(fields.size()) +
                            (fields.size() == 1 ? " field" : " fields"));
        }
        const RowId row = rowset.AddRow();
        for (size_t i = 0; i < cells.size(); ++i) {
            const TField& field = *fields[i];
            // An empty cell is one never typed into: the field stays null.
            if (cells[i].empty()) {
                if (Required(field)) {
                    throw Exception(At(dataFile, line, i + 1) + " (" + field.FieldName() +
                                    "): field '" + field.FieldName() + "' must have a value");
                }
                continue;
            }
            try {
                const OleVariant value = field.ValueFromText(Convertible(field, cells[i]));
                if (const AdoResult r =
                        rowset.SetValue(row, static_cast<size_t>(field.Index()), value.Raw());
                    !r) {
                    throw Exception(Described(r));
                }
            } catch (const Exception& e) {
                throw Exception(At(dataFile, line, i + 1) + " (" + field.FieldName() +
                                "): " + e.Message);
            }
        }
        ++counts.Rows;
    }
    // As the recordset saves rows it holds pending.
    rowset.SetUpdatable(true);
    rows = std::move(rowset);
    return counts;
}

}  // namespace

ImportCounts ImportDelimitedRows(const std::string& structureFile, const std::string& dataFile,
                                 Rowset& rows) {
    return ImportText(
        structureFile, [&] { return ReadDelimitedFile(dataFile); }, dataFile, rows);
}

ImportCounts ImportDelimitedText(const std::string& structureFile, std::string bytes,
                                 const std::string& dataName, Rowset& rows) {
    return ImportText(
        structureFile,
        [&] {
            DecodeDelimitedText(bytes, dataName);
            return std::move(bytes);
        },
        dataName, rows);
}

ImportCounts ImportDelimited(const std::string& structureFile, const std::string& dataFile,
                             const std::string& outFile) {
    Rowset rowset;
    const ImportCounts counts = ImportDelimitedRows(structureFile, dataFile, rowset);
    if (const AdoResult r = RowsetWriter::SaveFile(rowset, outFile); !r) {
        throw Exception(outFile + ": " + Described(r));
    }
    return counts;
}
