#pragma once
// One row's change as it went into a data set's recordset: a posted edit, a posted new row
// or a deleted row, with every field's value on each side. The data set tells its data
// sources' links of each one (TDataLink::RowChanged) and writes each into the journals open
// on it (ChangeJournal.h), so an undo can take the change back and a paste can take back
// the rows it wrote.

#include <vector>

#include "com/OleVariant.h"

struct TRowChange {
    enum class Kind {
        Edited,   // an existing record took new values
        Added,    // a new record went into the recordset
        Deleted,  // a record left the recordset
    };

    Kind kind = Kind::Edited;
    // The record's bookmark: as it stands after an edit or an add, as it stood before a
    // delete (a record deleted and added again gets a new one).
    OleVariant bookmark;
    // Every field's value before the change (edits and deletes) and after it (edits and adds).
    std::vector<OleVariant> before;
    std::vector<OleVariant> after;
    // An edit of a record that held no pending change before it, so taking the edit back
    // leaves the record unchanged in the recordset's eyes as well.
    bool wasUnchanged = false;
};
