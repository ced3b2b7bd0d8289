#pragma once
// The one road from a control to its data: a control holds a link, the link is attached to
// a data source, and the data source to a data set. A control reads the data set through
// its link and hears about changes only through the link's handlers.

class TADODataSet;
class TDataSource;
class TField;
struct TRowChange;

class TDataLink {
  public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    // Detaches from the previous source and attaches to `source` (nullptr detaches). The
    // link hears ActiveChanged when the data it sees goes from closed to open or back.
    void SetDataSource(TDataSource* source);

    // The data set behind the source; nullptr without one.
    TADODataSet* DataSet() const;
    // True when there is a data set and it is open.
    bool Active() const;

  protected:
    // The events of TDataEvent, one handler each. Handlers must not raise, except
    // UpdateData, whose error stops the operation that asked for it (a post, a save).
    virtual void ActiveChanged() {}
    virtual void LayoutChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}
    // `field` is the field whose value changed; nullptr means the whole row.
    virtual void RecordChanged(const TField* field) { (void)field; }
    virtual void StateChanged() {}
    virtual void UpdateData() {}
    // A row's change went into the recordset (RowChange.h): a posted edit or new row, a
    // deleted row, or one of these taken back. Heard even while the controls are suspended,
    // since a suspended paste changes rows too. Must not raise.
    virtual void RowChanged(const TRowChange& change) { (void)change; }

  private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
};
