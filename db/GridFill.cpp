/*
 * FillDown reads the top row's stored values once and repeats them for every row below. FillRight
 * reads each row's left cell as text and converts it through each field to its right. Both hand
 * WriteBlock only the cells beyond the source, then report the whole block as pasted.
 */
#include "db/GridFill.h"

#include "base/Exception.h"
#include "db/ADODataSet.h"

PasteOutcome FillDown(TADODataSet& dataSet, const CellBlock& block, const ColumnOrder& order) {
    // An inactive data set, or a block with nothing below its top row, writes nothing.
    if (!dataSet.Active() || block.Rows() < 2) {
        return {};
    }
    std::vector<std::optional<OleVariant>> top;
    top.reserve(static_cast<size_t>(block.Columns()));
    for (int c = block.left; c <= block.right; ++c) {
        // Values are taken as stored, field by field through the shown column order.
        top.emplace_back(dataSet.CellValue(block.top, order.Field(c)));
    }
    const CellBlock below{block.top + 1, block.left, block.bottom, block.right};
    PasteOutcome outcome =
        WriteBlock(dataSet, below, BlockValues(static_cast<size_t>(below.Rows()), top),
                   BlockWork::Fill, order);
    if (outcome.pasted) {
        // The outcome names the whole block, source row included, not only the rows written.
        outcome.pasted = block;
    }
    return outcome;
}

PasteOutcome FillRight(TADODataSet& dataSet, const CellBlock& block, const ColumnOrder& order) {
    if (!dataSet.Active() || block.Columns() < 2) {
        return {};
    }
    BlockValues values;
    values.reserve(static_cast<size_t>(block.Rows()));
    for (int r = block.top; r <= block.bottom; ++r) {
        const std::string text = dataSet.CellText(r, order.Field(block.left));
        std::vector<std::optional<OleVariant>> row;
        row.reserve(static_cast<size_t>(block.Columns() - 1));
        for (int c = block.left + 1; c <= block.right; ++c) {
            const TField& field = dataSet.Fields(order.Field(c));
            try {
                field.CheckCanEditAsText();
                // The first text a field refuses stops the fill before anything is written; the
                // refusal names the row and field. For example, "abc" filled right into an integer
                // column is refused.
                row.emplace_back(field.ValueFromText(text));
            } catch (const Exception& e) {
                return {std::nullopt, CellRefusal(BlockWork::Fill, r, field, e.Message)};
            }
        }
        values.push_back(std::move(row));
    }
    const CellBlock right{block.top, block.left + 1, block.bottom, block.right};
    PasteOutcome outcome = WriteBlock(dataSet, right, values, BlockWork::Fill, order);
    if (outcome.pasted) {
        outcome.pasted = block;
    }
    return outcome;
}
