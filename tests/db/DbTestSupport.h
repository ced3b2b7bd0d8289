#pragma once
// What the data-aware tests share: small recordsets made the way a component makes them
// (CoRecordset, Fields.Append, Open without a source, AddNew / Update), and a data source
// whose link writes every event it hears into one string.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"
#include "db/DataLink.h"
#include "db/DataSource.h"
#include "tests/support/TempFolder.h"

class TADODataSet;

struct FieldSpec {
    std::string name;
    DataTypeEnum type;
    LONG size;
    // 0 for a field that may not be null.
    LONG attributes = adFldIsNullable;
};

// The order-line shape most tests use: Renglon (integer), Articulo (text of 10), Cantidad
// (integer), Precio (currency).
std::vector<FieldSpec> LineFields();

// A new open recordset with `fields` and one row per entry of `rows`, each row's values as
// text in field order ("" for null). `lockType` adLockReadOnly makes it refuse changes.
ComPtr<_Recordset> MakeRecordset(const std::vector<FieldSpec>& fields,
                                 const std::vector<std::vector<std::string>>& rows,
                                 LockTypeEnum lockType = adLockOptimistic);
// LineFields with rows (n, "A<n>", n * 10, n + 0.5) for n = 1..count.
ComPtr<_Recordset> MakeLines(int count, LockTypeEnum lockType = adLockOptimistic);

// A recordset that is not open.
ComPtr<_Recordset> MakeClosedRecordset();

// The recordset's rows as they are stored (posted), each as "a|b|c", one line a row.
std::string RecordsetRows(_Recordset* rs);

// The rows a saved file holds, read back through a new recordset.
std::string RowsInFile(const std::string& path);

// The message of the general-class error `action` raises; "" when it raises none.
std::string ErrorOf(const std::function<void()>& action);

// The references held on `object`, read by an AddRef / Release pair.
ULONG RefCount(IUnknown* object);

// Every event heard, as "Name(State)" separated by blanks; RecordChanged names its field.
class RecordingLink : public TDataLink {
  public:
    std::string Log() const { return log_; }
    void Clear() { log_.clear(); }

  protected:
    void ActiveChanged() override { Add("ActiveChanged"); }
    void LayoutChanged() override { Add("LayoutChanged"); }
    void DataSetChanged() override { Add("DataSetChanged"); }
    void DataSetScrolled() override { Add("DataSetScrolled"); }
    void RecordChanged(const TField* field) override;
    void StateChanged() override { Add("StateChanged"); }
    void UpdateData() override { Add("UpdateData"); }

  private:
    void Add(const std::string& event);
    std::string log_;
};

// A data source on `dataSet` with a recording link attached.
class RecordingSource {
  public:
    explicit RecordingSource(TADODataSet& dataSet);
    std::string Log() const { return link.Log(); }
    void Clear() { link.Clear(); }

    TDataSource source;
    RecordingLink link;
};
