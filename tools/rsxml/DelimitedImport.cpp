#include "tools/rsxml/DelimitedImport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "ado/model/Rowset.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/DelimitedText.h"
#include "base/Exception.h"
#include "db/ADODataSet.h"

namespace {

std::string ReadWholeFile(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) {
        throw Exception(fileName + ": " + std::strerror(errno));
    }
    std::string text;
    char block[1 << 16];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) {
        text.append(block, n);
    }
    if (std::ferror(file.get()) != 0) {
        throw Exception(fileName + ": " + std::strerror(errno));
    }
    return text;
}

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
            throw Exception(At(file, 1, i + 1) + ": '" + header[i] +
                            "' is not a field of the structure (" + names + ")");
        }
        for (size_t j = 0; j < i; ++j) {
            if (fields[j] == field) {
                throw Exception(At(file, 1, i + 1) + ": field '" + field->FieldName() +
                                "' is named twice, also in column " + std::to_string(j + 1));
            }
        }
        if (!field->CanEditAsText()) {
            throw Exception(At(file, 1, i + 1) + ": field '" + field->FieldName() +
                            "' takes no typed values");
        }
        fields.push_back(field);
    }
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        TField& field = dataSet.Fields(f);
        if (Required(field) && std::find(fields.begin(), fields.end(), &field) == fields.end()) {
            throw Exception(At(file, 1) + ": the header does not name field '" + field.FieldName() +
                            "', which must have a value in every row");
        }
    }
    return fields;
}

}  // namespace

ImportCounts ImportDelimited(const std::string& structureFile, const std::string& dataFile,
                             const std::string& outFile) {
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

    const std::string text = ReadWholeFile(dataFile);
    DelimitedReader reader(text, DetectSeparator(text));
    std::vector<std::string> cells;
    if (!reader.Next(cells)) {
        throw Exception(dataFile +
                        ": the file is empty; its first row must name fields of the "
                        "structure");
    }
    const std::vector<TField*> fields = HeaderFields(dataSet, cells, dataFile);

    ImportCounts counts;
    while (reader.Next(cells)) {
        if (AllEmpty(cells)) {
            continue;
        }
        const size_t line = reader.Line();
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
                const OleVariant value = field.ValueFromText(cells[i]);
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
    if (const AdoResult r = RowsetWriter::SaveFile(rowset, outFile); !r) {
        throw Exception(outFile + ": " + Described(r));
    }
    return counts;
}
