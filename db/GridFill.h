#pragma once
// Fill down and fill right, as a spreadsheet fills a block: every row of the block below its
// top row takes the top row's values (Ctrl+D), every column right of its left column takes
// that column's value of its own row (Ctrl+R). Both go through WriteBlock (GridPaste.h): the
// recordset's Supports checked up front, every value checked before anything is written,
// every row posted as a typed row is, all or nothing. A value filled down stays the value it
// is; one filled right is read from the text the cell shows by the field it goes into, as
// typing that text there would read it.

#include "db/CellBlock.h"
#include "db/ColumnOrder.h"
#include "db/GridPaste.h"

class TADODataSet;

// `block` is by the data set's shown rows (a row being typed among them) and by positions in
// `order`, so right is the right the operator sees. A block of one row (down) or one column
// (right) has nothing to fill and changes nothing.
PasteOutcome FillDown(TADODataSet& dataSet, const CellBlock& block, const ColumnOrder& order = {});
PasteOutcome FillRight(TADODataSet& dataSet, const CellBlock& block, const ColumnOrder& order = {});
