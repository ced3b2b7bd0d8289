#include "db/GridBlockDelete.h"

#include <algorithm>

#include "db/ADODataSet.h"
#include "db/ChangeJournal.h"

void DeleteRows(TADODataSet& dataSet, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) {
        return;
    }
    if (dataSet.State() == dsInsert) {
        // The new row is shown but is no record: dropping it moves the rows below it up.
        const int newRow = dataSet.CurrentRow();
        if (std::binary_search(rows.begin(), rows.end(), newRow)) {
            dataSet.Cancel();
            rows.erase(std::find(rows.begin(), rows.end(), newRow));
            for (int& row : rows) {
                row -= row > newRow ? 1 : 0;
            }
        } else {
            dataSet.CheckBrowseMode();
        }
    } else if (dataSet.State() == dsEdit) {
        const bool deleted = std::binary_search(rows.begin(), rows.end(), dataSet.CurrentRow());
        if (deleted) {
            dataSet.Cancel();
        } else {
            dataSet.CheckBrowseMode();
        }
    }
    if (rows.empty()) {
        return;
    }
    dataSet.DisableControls();
    ChangeJournal journal(dataSet);
    try {
        // From the last up, so the rows still to go keep their places.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            dataSet.MoveTo(*row);
            dataSet.Delete();
        }
    } catch (...) {
        try {
            journal.Revert();
        } catch (...) {
            // The refusal that stopped the deletion is the one to report.
        }
        dataSet.EnableControls();
        throw;
    }
    dataSet.MoveTo(rows.front());
    dataSet.EnableControls();
}
