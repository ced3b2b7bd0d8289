/*
 * Converts and writes a block of cell values into a data set, all or nothing. PasteCells turns
 * clipboard text into a block, or a fill of the selection, by reading each text through its field,
 * then hands it to WriteBlock. WriteBlock maps each shown row to a posted record, the row being
 * typed or a row to append. It converts every value and checks required fields before touching
 * anything, then writes row by row under a ChangeJournal with controls disabled. A refusal while
 * writing cancels the row in hand, reverts the journal and restores the pending typed row.
 */
#include "db/GridPaste.h"

#include <algorithm>

#include "base/Exception.h"
#include "db/ADODataSet.h"
#include "db/ChangeJournal.h"

namespace {

// Where one pasted row goes, as the rows stood when the paste began.
struct Target {
    enum class Kind { NewRowBeingTyped, Record, Appended };
    Kind kind;
    int record = 0;  // for Record: its position among the posted rows
    int shownRow = 0;
};

// While inserting, the typed row sits among the shown rows at CurrentRow, so shown rows below it
// are posted records one place up. With the new row shown at 3, shown row 5 is record 4 and shown
// row 2 is record 2. Shown rows past the posted records are appended.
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

// One row of the block: where it goes and the value of each of its cells, from `left`.
struct BlockRow {
    Target target;
    // Points into the BlockValues given to WriteBlock, which must outlive the rows.
    const std::vector<std::optional<OleVariant>>* values;
};

std::string Verb(BlockWork work) {
    return work == BlockWork::Paste ? "pegar" : "rellenar";
}

// The value a field of a block row keeps or takes, for the check of fields that must have one.
OleVariant ResultingValue(const TADODataSet& dataSet, const CellBlock& block,
                          const ColumnOrder& order, const BlockRow& row, int field,
                          const BlockValues& converted, size_t index) {
    // The field's shown position decides whether the block covers it; a nullopt there means the
    // cell keeps what it holds.
    const int shown = order.Position(field);
    if (shown >= block.left && shown <= block.right) {
        const auto& value = converted[index][static_cast<size_t>(shown - block.left)];
        if (value) {
            return *value;
        }
    }
    // An appended row has no stored value to keep, so a field the block leaves alone counts as
    // null.
    if (row.target.kind == Target::Kind::Appended) {
        return OleVariant::Null();
    }
    return dataSet.CellValue(row.target.shownRow, field);
}

// Writes the converted rows, `writing` telling which one is being written; the first
// refusal of the recordset propagates.
int WriteRows(TADODataSet& dataSet, const CellBlock& block, const ColumnOrder& order,
              const std::vector<BlockRow>& rows, const BlockValues& converted, size_t& writing) {
    // anchor is the current row's index within the block. When the current row lies outside the
    // block, it matches no index and anchorRow stays the current row.
    const int anchor = std::max(0, dataSet.CurrentRow()) - block.top;
    int anchorRow = std::max(0, dataSet.CurrentRow());
    // A new row being typed may take a place among the posted rows when it is posted.
    int postedNewRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        writing = i;
        const Target& target = rows[i].target;
        switch (target.kind) {
            case Target::Kind::NewRowBeingTyped:
                break;
            case Target::Kind::Record: {
                int record = target.record;
                // Once the typed row is posted at postedNewRow, records at or after it sit one
                // place further on: with postedNewRow 4, target record 4 is written at 5.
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
        const auto& values = converted[i];
        for (size_t c = 0; c < values.size(); ++c) {
            // Cells left as nullopt are not set, so the field keeps its value.
            if (values[c]) {
                dataSet.Fields(order.Field(block.left + static_cast<int>(c))).SetValue(*values[c]);
            }
        }
        dataSet.Post();
        if (target.kind == Target::Kind::NewRowBeingTyped) {
            postedNewRow = dataSet.CurrentRow();
        }
        // Follows the current row to where it stands after its own post.
        if (static_cast<int>(i) == anchor) {
            anchorRow = dataSet.CurrentRow();
        }
    }
    return anchorRow;
}

// What the recordset's Supports says against writing `block`; "" when nothing does.
std::string SupportRefusal(const TADODataSet& dataSet, const CellBlock& block, BlockWork work) {
    if (!dataSet.CanModify()) {
        return "No se puede " + Verb(work) + ": la grilla no admite cambios.";
    }
    // Block rows past the data set's rows must be appended: with 10 rows and block.bottom 12,
    // three new rows are needed.
    const int appended = block.bottom + 1 - dataSet.RowCount();
    if (appended > 0 && !dataSet.CanInsert()) {
        return "No se puede " + Verb(work) + ": harían falta " + std::to_string(appended) +
               (appended == 1 ? " fila nueva" : " filas nuevas") +
               " y la grilla no admite filas nuevas.";
    }
    return {};
}

}  // namespace

std::string CellRefusal(BlockWork work, int shownRow, const TField& field,
                        const std::string& message) {
    const std::string what = work == BlockWork::Paste ? "el valor de la fila " : "la fila ";
    // shownRow is zero-based and the message counts from 1, so shown row 2 reads as fila 3.
    return "No se puede " + Verb(work) + " " + what + std::to_string(shownRow + 1) + ", columna " +
           field.FieldName() + " (" + message + ").";
}

PasteOutcome WriteBlock(TADODataSet& dataSet, const CellBlock& block, const BlockValues& values,
                        BlockWork work, const ColumnOrder& order) {
    // Nothing to do gives an empty outcome: no block pasted and no refusal.
    if (!dataSet.Active() || values.empty()) {
        return {};
    }
    if (std::string refusal = SupportRefusal(dataSet, block, work); !refusal.empty()) {
        return {std::nullopt, std::move(refusal)};
    }
    std::vector<BlockRow> rows;
    rows.reserve(values.size());
    // values needs one entry per block row, since each row is paired with values[r - block.top].
    for (int r = block.top; r <= block.bottom; ++r) {
        rows.push_back({TargetOf(dataSet, r), &values[static_cast<size_t>(r - block.top)]});
    }

    // Every value is taken, and every row keeps what its fields must have, before anything
    // is written.
    BlockValues converted(rows.size());
    std::vector<int> required;
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        if (dataSet.Fields(f).Required()) {
            required.push_back(f);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& source = *rows[i].values;
        // Every converted row is as wide as the block; cells past the end of the source row stay
        // nullopt.
        converted[i].resize(static_cast<size_t>(block.Columns()));
        for (size_t c = 0; c < source.size() && c < converted[i].size(); ++c) {
            if (!source[c]) {
                continue;
            }
            const TField& field = dataSet.Fields(order.Field(block.left + static_cast<int>(c)));
            try {
                field.CheckCanEditAsText();
                converted[i][c] = field.ValueFrom(*source[c]);
            } catch (const Exception& e) {
                return {std::nullopt, CellRefusal(work, rows[i].target.shownRow, field, e.Message)};
            }
        }
        // Checked after the row's conversions, because the resulting value may come from them.
        for (int f : required) {
            const TField& field = dataSet.Fields(f);
            try {
                field.CheckHasValue(
                    ResultingValue(dataSet, block, order, rows[i], f, converted, i));
            } catch (const Exception& e) {
                return {std::nullopt, CellRefusal(work, rows[i].target.shownRow, field, e.Message)};
            }
        }
    }

    // Declared before the journal, so it is destroyed after it and controls come back on every
    // return.
    const ControlsDisabled still(dataSet);
    // Taken before any write, so a failure can put the row being typed back as it was.
    const TADODataSet::PendingRow pending = dataSet.Pending();
    ChangeJournal journal(dataSet);
    size_t writing = 0;
    try {
        const int anchorRow = WriteRows(dataSet, block, order, rows, converted, writing);
        dataSet.MoveTo(anchorRow);
    } catch (const Exception& e) {
        // All or nothing to the end: the rows written before the refused one go back.
        const int shownRow = rows[writing].target.shownRow;
        // The row in hand is cancelled first, then the journal reverts the rows already posted,
        // and the typed row comes back last.
        dataSet.Cancel();
        journal.Revert();
        dataSet.RestorePending(pending);
        return {std::nullopt, "No se puede " + Verb(work) + " la fila " +
                                  std::to_string(shownRow + 1) + " (" + e.Message +
                                  "); no se cambió ninguna fila."};
    }
    return {block, {}};
}

PasteOutcome PasteCells(TADODataSet& dataSet, int column, const PastedCells& cells,
                        const CellBlock& selection, const ColumnOrder& order) {
    if (!dataSet.Active() || cells.empty()) {
        return {};
    }
    const int startRow = std::max(0, dataSet.CurrentRow());
    // A single cell over a wider selection fills it: the block is the selection and every cell
    // reads cells[0][0].
    const bool fill = cells.size() == 1 && cells[0].size() == 1 && !selection.SingleCell();
    CellBlock block;
    if (fill) {
        block = selection;
    } else {
        // The block is as wide as the longest pasted row. Rows of 2, 4 and 3 cells at row 5,
        // column 1 give rows 5 to 7 and columns 1 to 4, and the shorter rows leave their last
        // cells nullopt.
        size_t width = 0;
        for (const auto& row : cells) {
            width = std::max(width, row.size());
        }
        block = {startRow, column, startRow + static_cast<int>(cells.size()) - 1,
                 column + static_cast<int>(width) - 1};
        // Example: 5 fields, column 3 and width 3 give right 5, which is refused because the grid
        // has 2 columns from there.
        if (block.right >= dataSet.FieldCount()) {
            return {std::nullopt, "No se puede pegar: el texto tiene " + std::to_string(width) +
                                      " columnas y desde la columna " +
                                      dataSet.Fields(order.Field(column)).FieldName() +
                                      " la grilla tiene " +
                                      std::to_string(dataSet.FieldCount() - column) + "."};
        }
    }
    // Checked before the texts are read, so a grid that takes no changes refuses before any text
    // error can be named.
    if (std::string refusal = SupportRefusal(dataSet, block, BlockWork::Paste); !refusal.empty()) {
        return {std::nullopt, std::move(refusal)};
    }

    // Every text is read as typing reads it.
    BlockValues values;
    values.reserve(static_cast<size_t>(block.Rows()));
    for (int r = block.top; r <= block.bottom; ++r) {
        const auto& source = fill ? cells[0] : cells[static_cast<size_t>(r - block.top)];
        std::vector<std::optional<OleVariant>> row;
        row.reserve(static_cast<size_t>(block.Columns()));
        for (int c = block.left; c <= block.right; ++c) {
            const size_t at = fill ? 0 : static_cast<size_t>(c - block.left);
            if (at >= source.size()) {
                row.emplace_back();
                continue;
            }
            const TField& field = dataSet.Fields(order.Field(c));
            try {
                field.CheckCanEditAsText();
                row.emplace_back(field.ValueFromText(source[at]));
            } catch (const Exception& e) {
                return {std::nullopt, CellRefusal(BlockWork::Paste, TargetOf(dataSet, r).shownRow,
                                                  field, e.Message)};
            }
        }
        values.push_back(std::move(row));
    }
    // WriteBlock converts each value read here again with ValueFrom and repeats the support check.
    return WriteBlock(dataSet, block, values, BlockWork::Paste, order);
}
