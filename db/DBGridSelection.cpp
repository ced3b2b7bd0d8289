// The grid's block selection: the current cell is one corner and never moves while a block
// is selected; the other corner, the extent, moves with Shift and the moving keys, Shift+click
// and a drag. A block is a rectangle as the operator sees it: once titles are dragged about,
// its columns are the positions shown, and the selection holds the fields shown there.

#include <algorithm>
#include <vector>

#include <QHeaderView>
#include <QItemSelectionModel>

#include "db/DBGrid.h"
#include "db/DataSetModel.h"

int TDBGrid::ShownColumn(int field) const {
    const int shown = horizontalHeader()->visualIndex(field);
    return shown < 0 ? field : shown;
}

int TDBGrid::FieldAt(int shown) const {
    const int field = horizontalHeader()->logicalIndex(shown);
    return field < 0 ? shown : field;
}

ColumnOrder TDBGrid::ShownOrder() const {
    if (!horizontalHeader()->sectionsMoved()) {
        return {};
    }
    std::vector<int> fields;
    for (int shown = 0; shown < model_->columnCount(); ++shown) {
        fields.push_back(FieldAt(shown));
    }
    return ColumnOrder(std::move(fields));
}

CellBlock TDBGrid::SelectedBlock() const {
    const QItemSelection selection = selectionModel()->selection();
    const int current = currentIndex().row();
    const CellBlock alone =
        CellBlock::Span(current, ShownColumn(column_), current, ShownColumn(column_));
    if (selection.isEmpty()) {
        return alone;
    }
    // One range a run of fields side by side in the structure: together they must cover
    // the same rows and positions shown side by side, else the selection is no block.
    const QItemSelectionRange& first = selection.first();
    int left = model_->columnCount();
    int right = -1;
    int cells = 0;
    for (const QItemSelectionRange& range : selection) {
        if (range.top() != first.top() || range.bottom() != first.bottom()) {
            return alone;
        }
        for (int field = range.left(); field <= range.right(); ++field) {
            left = std::min(left, ShownColumn(field));
            right = std::max(right, ShownColumn(field));
        }
        cells += range.width();
    }
    if (cells != right - left + 1) {
        return alone;
    }
    return {first.top(), left, first.bottom(), right};
}

void TDBGrid::SelectBlock(const CellBlock& block) {
    if (block.top < 0 || block.left < 0 || block.bottom >= model_->rowCount() ||
        block.right >= model_->columnCount()) {
        return;
    }
    std::vector<int> fields;
    for (int shown = block.left; shown <= block.right; ++shown) {
        fields.push_back(FieldAt(shown));
    }
    std::sort(fields.begin(), fields.end());
    QItemSelection selection;
    for (size_t run = 0; run < fields.size();) {
        size_t end = run + 1;
        while (end < fields.size() && fields[end] == fields[end - 1] + 1) {
            ++end;
        }
        selection.select(model_->index(block.top, fields[run]),
                         model_->index(block.bottom, fields[end - 1]));
        run = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::SelectCurrentAlone() {
    const int current = currentIndex().row();
    if (current < 0) {
        return;
    }
    SelectBlock(CellBlock::Span(current, ShownColumn(column_), current, ShownColumn(column_)));
    extentRow_ = current;
    extentColumn_ = ShownColumn(column_);
}

void TDBGrid::SelectTo(int row, int column) {
    const int current = currentIndex().row();
    if (current < 0 || model_->columnCount() == 0) {
        return;
    }
    extentRow_ = std::clamp(row, 0, model_->TotalRows() - 1);
    extentColumn_ = std::clamp(column, 0, model_->columnCount() - 1);
    SelectBlock(CellBlock::Span(current, ShownColumn(column_), extentRow_, extentColumn_));
    scrollTo(model_->index(extentRow_, FieldAt(extentColumn_)));
}

void TDBGrid::ExtendSelection(Move move) {
    const int lastRow = model_->TotalRows() - 1;
    const int lastColumn = model_->columnCount() - 1;
    int row = extentRow_;
    int column = extentColumn_;
    switch (move) {
        case Move::Up:
            --row;
            break;
        case Move::Down:
            ++row;
            break;
        case Move::PageUp:
            row -= RowsPerPage();
            break;
        case Move::PageDown:
            row += RowsPerPage();
            break;
        case Move::First:
            row = 0;
            break;
        case Move::Last:
            row = lastRow;
            break;
        case Move::Left:
            --column;
            break;
        case Move::Right:
            ++column;
            break;
        case Move::Home:
            column = 0;
            break;
        case Move::End:
            column = lastColumn;
            break;
        case Move::Tab:
        case Move::Backtab:
            return;
    }
    SelectTo(row, column);
}

void TDBGrid::SelectAll() {
    const int current = currentIndex().row();
    if (current < 0 || model_->columnCount() == 0) {
        return;
    }
    SelectBlock({0, 0, model_->TotalRows() - 1, model_->columnCount() - 1});
    // The far corner from the current cell, where Shift with a moving key goes on from.
    extentRow_ = current == 0 ? model_->TotalRows() - 1 : 0;
    extentColumn_ = ShownColumn(column_) == 0 ? model_->columnCount() - 1 : 0;
}
