#include "db/GridPaste.h"

#include <algorithm>

#include "base/Exception.h"
#include "db/ADODataSet.h"

namespace {

// Where one pasted row goes, as the rows stood when the paste began.
struct Target {
    enum class Kind { NewRowBeingTyped, Record, Appended };
    Kind kind;
    int record = 0;  // for Record: its position among the posted rows
    int shownRow = 0;
};

Target TargetOf(const TADODataSet& dataSet, int shownRow) {
    const int records = dataSet.RecordCount();
    if (dataSet.State() == dsInsert) {
        const int newRow = dataSet.CurrentRow();
        if (shownRow == newRow) {
            return {Target::Kind::NewRowBeingTyped, 0, shownRow};
        }
        int record = shownRow > newRow ? shownRow - 1 : shownRow;
        if (record < records) {
            return {Target::Kind::Record, record, shownRow};
        }
        return {Target::Kind::Appended, 0, shownRow};
    }
    if (shownRow < records) {
        return {Target::Kind::Record, shownRow, shownRow};
    }
    return {Target::Kind::Appended, 0, shownRow};
}

// Holds the data set's controls still while the rows are written; they catch up in one
// step at the end, however the paste ends.
class ControlsDisabled {
  public:
    explicit ControlsDisabled(TADODataSet& dataSet) : dataSet_(dataSet) {
        dataSet_.DisableControls();
    }
    ~ControlsDisabled() { dataSet_.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    TADODataSet& dataSet_;
};

// One row of the paste: where it goes and the text of each of its cells, from `left`.
struct PasteRow {
    Target target;
    std::vector<const std::string*> texts;
};

}  // namespace

PasteOutcome PasteCells(TADODataSet& dataSet, int column, const PastedCells& cells,
                        const CellBlock& selection) {
    if (!dataSet.Active() || cells.empty()) {
        return {};
    }
    if (!dataSet.CanModify()) {
        // The refusal typing meets in a recordset that takes no changes.
        dataSet.Edit();
        return {};
    }
    const int startRow = std::max(0, dataSet.CurrentRow());
    const bool fill = cells.size() == 1 && cells[0].size() == 1 && !selection.SingleCell();
    CellBlock block;
    if (fill) {
        block = selection;
    } else {
        size_t width = 0;
        for (const auto& row : cells) {
            width = std::max(width, row.size());
        }
        block = {startRow, column, startRow + static_cast<int>(cells.size()) - 1,
                 column + static_cast<int>(width) - 1};
        if (block.right >= dataSet.FieldCount()) {
            return {std::nullopt, "No se puede pegar: el texto tiene " + std::to_string(width) +
                                      " columnas y desde la columna " +
                                      dataSet.Fields(column).FieldName() + " la grilla tiene " +
                                      std::to_string(dataSet.FieldCount() - column) + "."};
        }
    }

    std::vector<PasteRow> rows;
    rows.reserve(static_cast<size_t>(block.Rows()));
    for (int r = block.top; r <= block.bottom; ++r) {
        PasteRow row{TargetOf(dataSet, r), {}};
        const auto& source = fill ? cells[0] : cells[static_cast<size_t>(r - block.top)];
        for (int c = block.left; c <= block.right; ++c) {
            const size_t at = fill ? 0 : static_cast<size_t>(c - block.left);
            row.texts.push_back(at < source.size() ? &source[at] : nullptr);
        }
        rows.push_back(std::move(row));
    }

    // Every text is read before anything is written.
    for (const PasteRow& row : rows) {
        for (size_t i = 0; i < row.texts.size(); ++i) {
            if (!row.texts[i]) {
                continue;
            }
            const TField& field = dataSet.Fields(block.left + static_cast<int>(i));
            try {
                field.CheckCanEditAsText();
                field.ValueFromText(*row.texts[i]);
            } catch (const Exception& e) {
                return {std::nullopt, "No se puede pegar el valor de la fila " +
                                          std::to_string(row.target.shownRow + 1) + ", columna " +
                                          field.FieldName() + " (" + e.Message + ")."};
            }
        }
    }

    const ControlsDisabled still(dataSet);
    const int anchor = startRow - block.top;
    int anchorRow = startRow;
    // A new row being typed may take a place among the posted rows when it is posted.
    int postedNewRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Target& target = rows[i].target;
        switch (target.kind) {
            case Target::Kind::NewRowBeingTyped:
                break;
            case Target::Kind::Record: {
                int record = target.record;
                if (postedNewRow >= 0 && record >= postedNewRow) {
                    ++record;
                }
                dataSet.CheckBrowseMode();
                dataSet.MoveTo(record);
                dataSet.Edit();
                break;
            }
            case Target::Kind::Appended:
                dataSet.Append();
                break;
        }
        for (size_t c = 0; c < rows[i].texts.size(); ++c) {
            if (rows[i].texts[c]) {
                dataSet.Fields(block.left + static_cast<int>(c)).SetText(*rows[i].texts[c]);
            }
        }
        dataSet.Post();
        if (target.kind == Target::Kind::NewRowBeingTyped) {
            postedNewRow = dataSet.CurrentRow();
        }
        if (static_cast<int>(i) == anchor) {
            anchorRow = dataSet.CurrentRow();
        }
    }
    dataSet.MoveTo(anchorRow);
    return {block, {}};
}
