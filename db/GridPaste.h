#pragma once
// A block of typed texts pasted into a data set, all or nothing: every text is first read
// with the very conversion typing uses (TField::ValueFromText); only when every one is taken
// are they written, row by row, each row posted as a typed row is posted, so a later save
// writes them as the recordset's pending inserts and updates.

#include <optional>
#include <string>
#include <vector>

#include "db/CellBlock.h"

class TADODataSet;

// Rows of cells as the clipboard's text holds them, in the program's 8-bit text.
using PastedCells = std::vector<std::vector<std::string>>;

// What came of a paste: the block it covered, or the plain message (in the program's
// language) that refuses it, for the caller to show once its wait cursor is gone.
struct PasteOutcome {
    std::optional<CellBlock> pasted;
    std::string refusal;
};

// Pastes `cells` with their top-left cell at the data set's current row and `column`,
// rightwards and downwards; rows past the last one are appended. One cell pasted while
// `selection` covers more than one fills the selection instead. Afterwards the data set's
// current row is the one the paste started on (where that row went when it was a new row).
//
// Refusals change nothing:
//   - a recordset that takes no changes: the data set's own error (as Edit raises it);
//   - more columns than the grid has from `column` on, and a text a field does not take:
//     the outcome's refusal, naming the row and the column around the field's own text.
// An error raised while the rows are written (the recordset refusing a row) propagates;
// the rows written before it stay.
PasteOutcome PasteCells(TADODataSet& dataSet, int column, const PastedCells& cells,
                        const CellBlock& selection);
