#pragma once
// TDataSource: joins one data set to the controls that show it. It passes the data set's
// events (TDataEvent, a closed set) on to every link attached to it, in the order the links
// were attached, and nothing else; the controls never talk to the data set's internals.

#include <string>
#include <vector>

#include "db/DataSetTypes.h"

class TADODataSet;
class TDataLink;
class TField;
struct TRowChange;

class TDataSource {
  public:
    explicit TDataSource(std::string name = {});
    // Detaches from the data set and from every link still attached.
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const std::string& Name() const { return name_; }

    TADODataSet* DataSet() const { return dataSet_; }
    // Links the source to `dataSet` (nullptr unlinks). When the linked controls see the data
    // go from closed to open or back, they hear ActiveChanged.
    void SetDataSet(TADODataSet* dataSet);

    // The data set's state; dsInactive without a data set.
    TDataSetState State() const;

    // Called by the data set: hands `event` to each attached link.
    void DataEvent(TDataEvent event, const TField* field);
    // Called by the data set: hands a row's change to each attached link.
    void RowChange(const TRowChange& change);

  private:
    friend class TDataLink;
    friend class TADODataSet;
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    void NotifyActiveChanged(bool wasActive);

    std::string name_;
    TADODataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};
