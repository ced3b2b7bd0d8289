#pragma once
// The vocabulary shared by the data set, its data sources and the controls linked to them:
// the data set's states, the closed set of events a data source passes on, and the file
// formats of SaveToFile.

enum TDataSetState {
    dsInactive,  // closed: no fields, no rows
    dsBrowse,    // open, the current row shows what the recordset holds
    dsEdit,      // the current row is being changed in the record buffer
    dsInsert,    // a new row, not yet in the recordset, is being typed
};

// What a data set tells its linked controls. No other events exist.
enum class TDataEvent {
    ActiveChanged,    // opened or closed
    LayoutChanged,    // fields and rows must be read anew (after a suspension that
                      // saw the data set close, open or reopen)
    DataSetChanged,   // rows were added, removed, posted or cancelled
    DataSetScrolled,  // the current row moved
    RecordChanged,    // a value of the current row changed in the record buffer
    StateChanged,     // browse / edit / insert changed while the set stayed open
    UpdateData,       // controls hand over what is typed but not yet written
};

// The format numbers SaveToFile takes; the recordset's own persist formats.
enum TPersistFormat {
    pfADTG = 0,
    pfXML = 1,
};

const char* DataSetStateName(TDataSetState state);
const char* DataEventName(TDataEvent event);
