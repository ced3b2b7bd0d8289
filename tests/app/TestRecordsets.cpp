/*
 * Helpers that build in-memory recordsets for the window tests and read them back. OpenRecordset
 * fabricates one from field names and text rows and leaves it on its first row. ClosedRecordset
 * gives one that was never opened. FieldNames and Rows read a recordset's shape and contents.
 * OpenFile loads a saved file.
 */
#include "tests/app/TestRecordsets.h"

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Text.h"
#include "com/VarConv.h"

ComPtr<_Recordset> OpenRecordset(const std::vector<std::string>& fields,
                                 const std::vector<std::vector<std::string>>& rows) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    for (const std::string& name : fields) {
        // Every field is nullable, updatable wide text of 50 characters; fields must be appended
        // before the fabricated recordset is opened.
        RecordsetAppendField(rs.Get(), name, adVarWChar, 50, adFldIsNullable | adFldUpdatable);
    }
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    for (const auto& row : rows) {
        RecordsetAddNew(rs.Get());
        for (size_t i = 0; i < row.size(); ++i) {
            SetFieldValue(RecordsetField(rs.Get(), static_cast<LONG>(i)).Get(),
                          OleVariant::FromString(AnsiToUtf16(row[i])));
        }
        RecordsetUpdate(rs.Get());
    }
    // An empty recordset has no first row to move to.
    if (!rows.empty()) {
        RecordsetMoveFirst(rs.Get());
    }
    return rs;
}

ComPtr<_Recordset> ClosedRecordset() {
    return CoRecordset::Create();
}

std::vector<std::string> FieldNames(_Recordset* rs) {
    std::vector<std::string> names;
    const LONG count = RecordsetFieldCount(rs);
    for (LONG i = 0; i < count; ++i) {
        names.push_back(FieldInfo(RecordsetField(rs, i).Get()).Name);
    }
    return names;
}

std::vector<std::vector<std::string>> Rows(_Recordset* rs) {
    std::vector<std::vector<std::string>> rows;
    // Returning early avoids moving through a recordset with no rows.
    if (RecordsetRecordCount(rs) == 0) {
        return rows;
    }
    const LONG count = RecordsetFieldCount(rs);
    for (RecordsetMoveFirst(rs); !RecordsetEOF(rs); RecordsetMoveNext(rs)) {
        std::vector<std::string> row;
        for (LONG i = 0; i < count; ++i) {
            const OleVariant value = FieldValue(RecordsetField(rs, i).Get());
            // Null cells show as "<null>" so they can be told apart from empty text.
            row.push_back(value.IsNull() ? "<null>" : VarToAnsiString(value));
        }
        rows.push_back(std::move(row));
    }
    // Moves back to the first row, where OpenRecordset leaves the cursor.
    RecordsetMoveFirst(rs);
    return rows;
}

ComPtr<_Recordset> OpenFile(const std::string& fileName) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetOpenFile(rs.Get(), fileName);
    return rs;
}
