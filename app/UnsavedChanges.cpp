/*
 * Tracks, for each watched data source, whether its data set holds rows changed since they were
 * last marked kept. A Watcher compares the data set's ChangeCount with the last count it saw and
 * calls OnChanged when it differs. Each entry keeps keptAt, the count at the last mark, and
 * recovered. An open data set is pending when its count has moved past keptAt or it is marked
 * recovered.
 */
#include "app/UnsavedChanges.h"

#include "base/Exception.h"
#include "db/ADODataSet.h"
#include "db/DataLink.h"

// Hears the data set's row events through its data source, as any control does.
class UnsavedChanges::Watcher : public TDataLink {
  public:
    explicit Watcher(UnsavedChanges& owner) : owner_(owner) {}

  protected:
    void DataSetChanged() override {
        const TADODataSet* dataSet = DataSet();
        // seen_ starts at 0, so the first count that is not 0 reports a change.
        if (dataSet == nullptr || dataSet->ChangeCount() == seen_) {
            return;  // a cancel, a new empty row, a resumed grid: nothing was written
        }
        seen_ = dataSet->ChangeCount();
        owner_.Changed();
    }

  private:
    UnsavedChanges& owner_;
    uint64_t seen_ = 0;
};

UnsavedChanges::UnsavedChanges() = default;
UnsavedChanges::~UnsavedChanges() = default;

void UnsavedChanges::Watch(TDataSource* source) {
    Entry entry;
    entry.watcher = std::make_unique<Watcher>(*this);
    entry.watcher->SetDataSource(source);
    entries_.push_back(std::move(entry));
    // The new entry starts with its current count as kept. MarkKept also resets any other entry on
    // the same data set, and it fires OnChanged.
    MarkKept(DataSetOf(entries_.back()));
}

const TADODataSet* UnsavedChanges::DataSetOf(const Entry& entry) const {
    return entry.watcher->DataSet();
}

void UnsavedChanges::Changed() const {
    if (OnChanged) {
        OnChanged();
    }
}

void UnsavedChanges::MarkKept(const TADODataSet* dataSet) {
    for (Entry& entry : entries_) {
        // A null data set matches no entry, so MarkKept(nullptr) only fires OnChanged.
        if (dataSet != nullptr && DataSetOf(entry) == dataSet) {
            entry.keptAt = dataSet->ChangeCount();
            entry.recovered = false;
        }
    }
    Changed();
}

void UnsavedChanges::MarkAllKept() {
    for (Entry& entry : entries_) {
        if (const TADODataSet* dataSet = DataSetOf(entry)) {
            entry.keptAt = dataSet->ChangeCount();
        }
        // recovered is cleared even for an entry that has no data set.
        entry.recovered = false;
    }
    Changed();
}

void UnsavedChanges::MarkRecovered(const TADODataSet* dataSet) {
    for (Entry& entry : entries_) {
        if (dataSet != nullptr && DataSetOf(entry) == dataSet) {
            entry.recovered = true;
        }
    }
    Changed();
}

bool UnsavedChanges::PostedPending() const {
    for (const Entry& entry : entries_) {
        const TADODataSet* dataSet = DataSetOf(entry);
        if (dataSet != nullptr && dataSet->Active() &&
            (entry.recovered || dataSet->ChangeCount() != entry.keptAt)) {
            return true;
        }
    }
    return false;
}

bool UnsavedChanges::Pending() {
    if (PostedPending()) {
        return true;
    }
    for (const Entry& entry : entries_) {
        TADODataSet* dataSet = entry.watcher->DataSet();
        // Only a row in edit or insert can hold text not yet in its record.
        if (dataSet == nullptr || !dataSet->Active() ||
            (dataSet->State() != dsEdit && dataSet->State() != dsInsert)) {
            continue;
        }
        try {
            // This hands the editor's text to the row. A refusal raises and is counted as a
            // change.
            dataSet->UpdateRecord();
        } catch (const Exception&) {
            return true;
        }
        if (dataSet->Modified()) {
            return true;
        }
    }
    return false;
}
