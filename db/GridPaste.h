#pragma once
// A block of values written into a data set, all or nothing, for a paste and a fill: every
// value is first read with the very conversion typing uses (TField::ValueFromText for text);
// only when every one is taken, and every row would keep a value in each field that must
// have one, are they written, row by row, each row posted as a typed row is posted, so a
// later save writes them as the recordset's pending inserts and updates. When the recordset
// still refuses a row, the rows written before it are taken back.

#include <optional>
#include <string>
#include <vector>

#include "com/OleVariant.h"
#include "db/CellBlock.h"
#include "db/ColumnOrder.h"

class TADODataSet;
class TField;

// Rows of cells as the clipboard's text holds them, in the program's 8-bit text.
using PastedCells = std::vector<std::vector<std::string>>;

// What came of a paste or a fill: the block it covered, or the plain message (in the
// program's language) that refuses it, for the caller to show once its wait cursor is gone.
struct PasteOutcome {
    std::optional<CellBlock> pasted;
    std::string refusal;
};

// The value of each cell of a block, by rows and then by the block's columns from its left;
// nullopt leaves a cell as it is.
using BlockValues = std::vector<std::vector<std::optional<OleVariant>>>;

// How a refusal names what was refused: "pegar" for a paste, "rellenar" for a fill.
enum class BlockWork { Paste, Fill };

// The refusal of one cell's value: "No se puede pegar el valor de la fila 3, columna Cantidad
// (<message>)." for a paste, "No se puede rellenar la fila 3, columna Cantidad (<message>)."
// for a fill.
std::string CellRefusal(BlockWork work, int shownRow, const TField& field,
                        const std::string& message);

// Writes `values` into `block`, whose rows are the data set's shown rows (a row being typed
// among them, rows past the last one appended) and whose columns are positions in `order`.
// Afterwards the current row is the one it was (where that row went when it was a new row). Each
// value is converted to its field's type as TField::ValueFrom converts it.
//
// Refusals, in the outcome, change nothing:
//   - a recordset that takes no changes, or none of the new rows the block needs;
//   - a value a field does not take, or a row left without a value where a field must have
//     one: naming the row and the column around the field's own text;
//   - the recordset refusing a row while they are written: its message, with every row
//     written before it taken back (a row being typed is typed again as it was).
PasteOutcome WriteBlock(TADODataSet& dataSet, const CellBlock& block, const BlockValues& values,
                        BlockWork work, const ColumnOrder& order = {});

// Pastes `cells` with their top-left cell at the data set's current row and position
// `column` of `order`, rightwards (in that order) and downwards; rows past the last one are
// appended. One cell pasted while `selection` covers more than one fills the selection instead.
// Each text is read with TField::ValueFromText; then as WriteBlock. More columns than the grid has
// from `column` on is refused too.
PasteOutcome PasteCells(TADODataSet& dataSet, int column, const PastedCells& cells,
                        const CellBlock& selection, const ColumnOrder& order = {});
