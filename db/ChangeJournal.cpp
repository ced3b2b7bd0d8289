/*
 * Records a data set's row changes while the journal exists and can take them back. The journal
 * enrols itself in the data set's journal list on construction and leaves it on destruction. The
 * data set calls Add, and Revert replays the entries newest first through ReplayRowChange.
 */
#include "db/ChangeJournal.h"

#include <algorithm>

#include "db/ADODataSet.h"

ChangeJournal::ChangeJournal(TADODataSet& dataSet) : dataSet_(dataSet) {
    dataSet_.journals_.push_back(this);
}

ChangeJournal::~ChangeJournal() {
    auto& journals = dataSet_.journals_;
    journals.erase(std::remove(journals.begin(), journals.end(), this), journals.end());
}

void ChangeJournal::Add(const TRowChange& change) {
    if (!reverting_) {
        changes_.push_back(change);
    }
}

void ChangeJournal::Revert() {
    // Replaying makes row changes of its own, which would otherwise be appended to the list being
    // emptied.
    reverting_ = true;
    try {
        while (!changes_.empty()) {
            ReplayRowChange(dataSet_, changes_.back(), false);
            // A change is popped only after its replay succeeds, so a change that fails stays in
            // the journal.
            changes_.pop_back();
        }
    } catch (...) {
        reverting_ = false;
        throw;
    }
    reverting_ = false;
}

void ReplayRowChange(TADODataSet& dataSet, TRowChange& change, bool redo) {
    switch (change.kind) {
        case TRowChange::Kind::Edited:
            if (redo) {
                dataSet.RestoreRecord(change.bookmark, change.after, false);
            } else {
                dataSet.RestoreRecord(change.bookmark, change.before, change.wasUnchanged);
            }
            break;
        case TRowChange::Kind::Added:
            if (redo) {
                change.bookmark = dataSet.AddRecord(change.after);
            } else {
                dataSet.RemoveRecord(change.bookmark);
            }
            break;
        case TRowChange::Kind::Deleted:
            if (redo) {
                dataSet.RemoveRecord(change.bookmark);
            } else {
                // The recordset adds records only at its end: the row comes back there.
                change.bookmark = dataSet.AddRecord(change.before);
            }
            break;
    }
}
