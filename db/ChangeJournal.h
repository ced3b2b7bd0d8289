#pragma once
// ChangeJournal: while it lives, every row change of a data set (RowChange.h) is written
// into it, in the order the changes were made, whoever made them. A paste keeps one open to
// take back the rows it wrote when a later row is refused (Revert).

#include <vector>

#include "db/RowChange.h"

class TADODataSet;

class ChangeJournal {
  public:
    explicit ChangeJournal(TADODataSet& dataSet);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    const std::vector<TRowChange>& Changes() const { return changes_; }
    // Takes every change written so far back, the last first, and forgets them. The
    // changes of taking them back are not written. Errors of the recordset propagate.
    void Revert();

  private:
    friend class TADODataSet;
    void Add(const TRowChange& change);

    TADODataSet& dataSet_;
    std::vector<TRowChange> changes_;
    bool reverting_ = false;
};

// Takes `change` back on `dataSet` (an edit gets its earlier values, an added record goes, a
// deleted record comes back as a new one), or makes it again when `redo`. Where the record
// is added anew its bookmark in `change` becomes the new record's.
void ReplayRowChange(TADODataSet& dataSet, TRowChange& change, bool redo);
