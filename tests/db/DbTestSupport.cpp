/*
 * Builds recordsets for the tests the way a component does: fields are appended, the recordset is
 * opened with no source, and each row is added with AddNew and Update. A read-only recordset is
 * saved to an XML file and reopened from it. Stored rows are read back as bar-separated text by
 * walking absolute positions. A thrown Exception is turned into its message, and the recording
 * link logs each event with the data source's state at the moment it arrived.
 */
#include "DbTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "db/ADODataSet.h"

std::vector<FieldSpec> LineFields() {
    return {{"Renglon", adInteger, 4},
            {"Articulo", adVarWChar, 10},
            {"Cantidad", adInteger, 4},
            {"Precio", adCurrency, 8}};
}

ComPtr<_Recordset> MakeRecordset(const std::vector<FieldSpec>& fields,
                                 const std::vector<std::vector<std::string>>& rows,
                                 LockTypeEnum lockType) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    for (const FieldSpec& field : fields) {
        RecordsetAppendField(rs.Get(), field.name, field.type, field.size, field.attributes);
    }
    // Rows go in while the recordset takes changes; a read-only one is reopened afterwards.
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    for (const auto& row : rows) {
        RecordsetAddNew(rs.Get());
        for (size_t i = 0; i < row.size(); ++i) {
            // An empty text leaves the field unset, so it stays null and RecordsetRows shows it
            // blank.
            if (!row[i].empty()) {
                SetFieldValue(RecordsetField(rs.Get(), static_cast<LONG>(i)).Get(),
                              OleVariant::FromString(AnsiToUtf16(row[i])));
            }
        }
        RecordsetUpdate(rs.Get());
    }
    if (lockType == adLockReadOnly) {
        TempFolder folder;
        std::string file = folder.File("readonly.xml");
        RecordsetSave(rs.Get(), file, adPersistXML);
        ComPtr<_Recordset> readOnly = CoRecordset::Create();
        OleVariant source = OleVariant::FromString(AnsiToUtf16(file));
        // A failed reopen throws std::runtime_error, which ErrorOf does not catch.
        HRESULT hr = readOnly->Open(source.Raw(), OleVariant::Missing().Raw(), adOpenStatic,
                                    adLockReadOnly, 0);
        if (FAILED(hr)) {
            throw std::runtime_error("cannot reopen the recordset read-only");
        }
        return readOnly;
    }
    return rs;
}

ComPtr<_Recordset> MakeLines(int count, LockTypeEnum lockType) {
    std::vector<std::vector<std::string>> rows;
    for (int n = 1; n <= count; ++n) {
        // Appended, not prepended: g++ 12 at -O3 takes the insertion at the front that
        // `"A" + std::to_string(n)` makes for an overlapping copy (-Wrestrict).
        std::string article = "A";
        article += std::to_string(n);
        // For n = 2 the row is {"2", "A2", "20", "2.5"}.
        rows.push_back({std::to_string(n), std::move(article), std::to_string(n * 10),
                        std::to_string(n) + ".5"});
    }
    return MakeRecordset(LineFields(), rows, lockType);
}

ComPtr<_Recordset> MakeClosedRecordset() {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    // The field is appended but the recordset is never opened, so it stays closed.
    RecordsetAppendField(rs.Get(), "Renglon", adInteger, 4, adFldIsNullable);
    return rs;
}

std::string RecordsetRows(_Recordset* rs) {
    std::string out;
    LONG count = RecordsetRecordCount(rs);
    LONG fields = RecordsetFieldCount(rs);
    for (LONG r = 1; r <= count; ++r) {
        // Positions run from 1 to the record count, so the walk leaves the recordset's cursor on
        // the last row.
        RecordsetSetAbsolutePosition(rs, r);
        for (LONG f = 0; f < fields; ++f) {
            OleVariant value = FieldValue(RecordsetField(rs, f).Get());
            OleVariant text;
            if (!value.IsNull() && !value.IsEmpty() &&
                SUCCEEDED(VariantChangeTypeEx(text.Ptr(), value.Ptr(), 0x0409, 0, VT_BSTR))) {
                out += Utf16ToAnsi(BstrView(text.Raw().bstrVal));
            }
            // Null, empty or unconvertible values add nothing, so a two-field row of nulls reads
            // "|\n".
            out += f + 1 < fields ? "|" : "\n";
        }
    }
    return out;
}

std::string RowsInFile(const std::string& path) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetOpenFile(rs.Get(), path);
    return RecordsetRows(rs.Get());
}

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

ULONG RefCount(IUnknown* object) {
    object->AddRef();
    // Release returns the count after its own decrement, which equals the count before the AddRef.
    return object->Release();
}

void RecordingLink::RecordChanged(const TField* field) {
    // A null field is logged as "*".
    Add(std::string("RecordChanged:") + (field ? field->FieldName() : "*"));
}

void RecordingLink::Add(const std::string& event) {
    if (!log_.empty()) {
        log_ += ' ';
    }
    log_ += event + "(" + DataSetStateName(DataSource()->State()) + ")";
}

RecordingSource::RecordingSource(TADODataSet& dataSet) {
    source.SetDataSet(&dataSet);
    link.SetDataSource(&source);
    // Clearing after attaching drops whatever the attaching itself logged.
    link.Clear();
}
