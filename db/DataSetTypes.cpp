/*
 * Names each data set state and data event for text output, one fixed name per enumerator.
 */
#include "db/DataSetTypes.h"

const char* DataSetStateName(TDataSetState state) {
    switch (state) {
        case dsInactive:
            return "Inactive";
        case dsBrowse:
            return "Browse";
        case dsEdit:
            return "Edit";
        case dsInsert:
            return "Insert";
    }
    // Reached only by a value cast into the enum outside its members, since every member returns
    // above.
    return "?";
}

const char* DataEventName(TDataEvent event) {
    switch (event) {
        case TDataEvent::ActiveChanged:
            return "ActiveChanged";
        case TDataEvent::LayoutChanged:
            return "LayoutChanged";
        case TDataEvent::DataSetChanged:
            return "DataSetChanged";
        case TDataEvent::DataSetScrolled:
            return "DataSetScrolled";
        case TDataEvent::RecordChanged:
            return "RecordChanged";
        case TDataEvent::StateChanged:
            return "StateChanged";
        case TDataEvent::UpdateData:
            return "UpdateData";
    }
    // Same as for states: each event returns its own name, and "?" marks a value outside the enum.
    return "?";
}
