// The grid's block selection: the current cell is one corner and never moves while a block
// is selected; the other corner, the extent, moves with Shift and the moving keys, Shift+click
// and a drag.

#include <algorithm>

#include <QItemSelectionModel>

#include "db/DBGrid.h"
#include "db/DataSetModel.h"

CellBlock TDBGrid::SelectedBlock() const {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.size() == 1) {
        const QItemSelectionRange& range = selection.first();
        return {range.top(), range.left(), range.bottom(), range.right()};
    }
    const int current = currentIndex().row();
    return CellBlock::Span(current, column_, current, column_);
}

void TDBGrid::SelectBlock(const CellBlock& block) {
    if (block.top < 0 || block.left < 0 || block.bottom >= model_->rowCount() ||
        block.right >= model_->columnCount()) {
        return;
    }
    const QItemSelection selection(model_->index(block.top, block.left),
                                   model_->index(block.bottom, block.right));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::SelectTo(int row, int column) {
    const int current = currentIndex().row();
    if (current < 0 || model_->columnCount() == 0) {
        return;
    }
    extentRow_ = std::clamp(row, 0, model_->TotalRows() - 1);
    extentColumn_ = std::clamp(column, 0, model_->columnCount() - 1);
    SelectBlock(CellBlock::Span(current, column_, extentRow_, extentColumn_));
    scrollTo(model_->index(extentRow_, extentColumn_));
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
    extentColumn_ = column_ == 0 ? model_->columnCount() - 1 : 0;
}
