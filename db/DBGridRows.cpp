// The grid's rows on screen. Every row has the same height, so a row's place follows from the
// first row shown (the vertical scroll bar's value, a row a step) alone: the grid keeps
// nothing per row, and binding or painting a million rows costs what ten do. Qt's table view
// would take each row's place from its vertical header, which keeps an item per row; the
// header here is the row indicator (GridIndicator.h), which keeps none, so the table view's
// parts that ask it are replaced: painting, hit testing, the cells' rectangles, scrolling
// and the selection's region. Columns stay the horizontal header's, as in Qt.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include "db/DBGrid.h"
#include "db/DataSetModel.h"
#include "db/GridIndicator.h"

int TDBGrid::RowHeight() const {
    return std::max(1, verticalHeader()->defaultSectionSize());
}

int TDBGrid::TopRow() const {
    return verticalScrollBar()->value();
}

int TDBGrid::RowY(int row) const {
    // Far rows of a huge recordset stay far off screen rather than wrap around.
    const qint64 y = static_cast<qint64>(row - TopRow()) * RowHeight();
    return static_cast<int>(std::clamp<qint64>(y, -(qint64{1} << 30), qint64{1} << 30));
}

int TDBGrid::RowAtY(int y) const {
    if (y < 0) {
        return -1;
    }
    const int row = TopRow() + y / RowHeight();
    return row < model_->rowCount() ? row : -1;
}

void TDBGrid::UpdateRowRange() {
    const int fit = FullRows();
    verticalScrollBar()->setPageStep(fit);
    verticalScrollBar()->setRange(0, std::max(0, model_->rowCount() - fit));
}

QModelIndex TDBGrid::indexAt(const QPoint& point) const {
    const int row = RowAtY(point.y());
    const int column = columnAt(point.x());
    return row >= 0 && column >= 0 ? model_->index(row, column) : QModelIndex();
}

QRect TDBGrid::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || isColumnHidden(index.column())) {
        return {};
    }
    const int grid = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()), RowY(index.row()),
                 columnWidth(index.column()) - grid, RowHeight() - grid);
}

int TDBGrid::verticalOffset() const {
    return TopRow() * RowHeight();
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model_) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    {
        // The table view places the columns; what it would do to the rows, from a header
        // with no rows, is undone before anyone hears of it.
        const QSignalBlocker quiet(bar);
        QTableView::scrollTo(index, hint);
        bar->setValue(top);
    }
    const int row = index.row();
    const int fit = FullRows();
    const int height = viewport()->height();
    if (hint == EnsureVisible) {
        if (row < top || RowHeight() > height) {
            hint = PositionAtTop;
        } else if (row >= top + fit) {
            hint = PositionAtBottom;
        }
    }
    int first = top;
    switch (hint) {
        case PositionAtTop:
            first = row;
            break;
        case PositionAtBottom:
            first = row - fit + 1;
            break;
        case PositionAtCenter:
            first = row - std::max(0, height / 2 / RowHeight() - 1);
            break;
        case EnsureVisible:
            break;
    }
    UpdateRowRange();
    bar->setValue(std::max(0, first));
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
    if (dx != 0) {
        QTableView::scrollContentsBy(dx, 0);
    }
    if (dy != 0) {
        // The rows move a whole row a step; the editor, a child of the viewport, with them.
        // A jump past the viewport's height paints everything anew in any case.
        if (std::abs(dy) <= FullRows() + 1) {
            viewport()->scroll(0, dy * RowHeight());
        } else {
            viewport()->update();
            updateEditorGeometries();
        }
        verticalHeader()->viewport()->update();
    }
}

void TDBGrid::updateGeometries() {
    if (placingBars_ || !statusLine_) {
        // Nested, from the margins set below: the outer call finishes the layout.
        if (!statusLine_) {
            QTableView::updateGeometries();
        }
        return;
    }
    placingBars_ = true;
    QScrollBar* bar = verticalScrollBar();
    {
        // The table view sets the margins for its titles and indicator column, and lays the
        // headers and the scroll bars out for the viewport that leaves; the rows' range is
        // the grid's own (PlaceBars), so the table view's, from a header with no rows, is
        // undone before anyone hears of it.
        const QSignalBlocker quiet(bar);
        const int top = bar->value();
        const int most = bar->maximum();
        const int page = bar->pageStep();
        QTableView::updateGeometries();
        bar->setRange(0, most);
        bar->setPageStep(page);
        bar->setValue(top);
    }
    FitColumnRange();
    PlaceBars();
    placingBars_ = false;
}

void TDBGrid::FitColumnRange() {
    // The table view counts the columns that fit beside a viewport as tall as the rows
    // need; rows that do not fit take the vertical scroll bar's width from them.
    QHeaderView* titles = horizontalHeader();
    const int width = viewport()->width();
    if (titles->length() <= width || horizontalScrollMode() != ScrollPerItem) {
        return;
    }
    int fit = 0;
    for (int used = 0, visual = titles->count() - 1; visual >= 0; --visual) {
        const int column = titles->logicalIndex(visual);
        if (titles->isSectionHidden(column)) {
            continue;
        }
        used += titles->sectionSize(column);
        if (used > width) {
            break;
        }
        ++fit;
    }
    fit = std::max(fit, 1);
    const int shown = titles->count() - titles->hiddenSectionCount();
    horizontalScrollBar()->setRange(0, shown - fit);
    horizontalScrollBar()->setPageStep(fit);
}

QSize TDBGrid::viewportSizeHint() const {
    const QSize columns = QTableView::viewportSizeHint();
    const qint64 rows = static_cast<qint64>(model_->rowCount()) * RowHeight();
    return {columns.width(), columns.height() + static_cast<int>(std::min<qint64>(rows, 1 << 24))};
}

QRegion TDBGrid::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    const int bottom = top + FullRows();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model_) {
            continue;
        }
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last) {
            continue;
        }
        for (int column = range.left(); column <= range.right(); ++column) {
            if (!isColumnHidden(column)) {
                region += QRect(columnViewportPosition(column), RowY(first), columnWidth(column),
                                (last - first + 1) * RowHeight());
            }
        }
    }
    return region;
}

void TDBGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    const QModelIndex from = indexAt(isRightToLeft() ? area.topRight() : area.topLeft());
    const QModelIndex to = indexAt(isRightToLeft() ? area.bottomLeft() : area.bottomRight());
    if (!from.isValid() || !to.isValid()) {
        return;
    }
    QItemSelection selection;
    QHeaderView* titles = horizontalHeader();
    const int left = std::min(titles->visualIndex(from.column()), titles->visualIndex(to.column()));
    const int right =
        std::max(titles->visualIndex(from.column()), titles->visualIndex(to.column()));
    // Columns in the order shown, which dragged titles may have changed.
    for (int visual = left; visual <= right; ++visual) {
        const int column = titles->logicalIndex(visual);
        selection.select(model_->index(from.row(), column), model_->index(to.row(), column));
    }
    selectionModel()->select(selection, command);
}

// --- Painting ------------------------------------------------------------------------------

void TDBGrid::paintEvent(QPaintEvent* event) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = model_->rowCount();
    QHeaderView* titles = horizontalHeader();
    QPainter painter(viewport());
    if (rows == 0 || titles->count() == 0 || !itemDelegate()) {
        return;
    }
    const bool grid = showGrid();
    const int gridSize = grid ? 1 : 0;
    const QColor gridColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QPen gridPen(gridColor, 1, gridStyle());
    const bool alternate = alternatingRowColors();
    const bool rightToLeft = isRightToLeft();
    const int top = TopRow();
    const int height = RowHeight();
    // The rows that can show, and the edges of the cells: nothing is painted beyond them.
    const int lastShown = std::min(rows - 1, top + viewport()->height() / height + 1);
    const int x = titles->length() - titles->offset() - (rightToLeft ? 0 : 1);
    const int y = (lastShown - top + 1) * height - 1;

    int firstColumn = titles->visualIndexAt(0);
    int lastColumn = titles->visualIndexAt(titles->width());
    if (rightToLeft) {
        std::swap(firstColumn, lastColumn);
    }
    firstColumn = firstColumn < 0 ? 0 : firstColumn;
    lastColumn = lastColumn < 0 ? titles->count() - 1 : lastColumn;
    const int columnsShown = lastColumn - firstColumn + 1;
    // A cell across two dirty rectangles is painted once.
    std::vector<bool> drawn(static_cast<size_t>((lastShown - top + 1) * columnsShown));

    for (QRect dirty : event->region()) {
        dirty.setBottom(std::min(dirty.bottom(), y));
        if (rightToLeft) {
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - x));
        } else {
            dirty.setRight(std::min(dirty.right(), x));
        }
        if (!dirty.isValid()) {
            continue;
        }
        int left = titles->visualIndexAt(dirty.left());
        int right = titles->visualIndexAt(dirty.right());
        if (rightToLeft) {
            std::swap(left, right);
        }
        left = left < 0 ? 0 : left;
        right = right < 0 ? titles->count() - 1 : right;
        const int first = RowAtY(dirty.top());
        const int last = std::min(lastShown, top + dirty.bottom() / height);
        if (first < 0 || first > last) {
            continue;
        }
        for (int row = first; row <= last; ++row) {
            const int rowY = RowY(row);
            if (alternate) {
                option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            }
            for (int visual = left; visual <= right; ++visual) {
                const int bit = (row - top) * columnsShown + visual - firstColumn;
                if (bit < 0 || static_cast<size_t>(bit) >= drawn.size() ||
                    drawn[static_cast<size_t>(bit)]) {
                    continue;
                }
                drawn[static_cast<size_t>(bit)] = true;
                const int column = titles->logicalIndex(visual);
                if (titles->isSectionHidden(column)) {
                    continue;
                }
                option.rect = QRect(columnViewportPosition(column) + (grid && rightToLeft ? 1 : 0),
                                    rowY, columnWidth(column) - gridSize, height - gridSize);
                DrawCell(painter, option, model_->index(row, column));
            }
        }
        if (!grid) {
            continue;
        }
        const QPen old = painter.pen();
        painter.setPen(gridPen);
        for (int row = first; row <= last; ++row) {
            const int lineY = RowY(row) + height - gridSize;
            painter.drawLine(
                QLineF(dirty.left(), lineY, dirty.right(), lineY).translated(0.5, 0.5));
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = titles->logicalIndex(visual);
            if (titles->isSectionHidden(column)) {
                continue;
            }
            int lineX = columnViewportPosition(column);
            if (!rightToLeft) {
                lineX += columnWidth(column) - gridSize;
            }
            painter.drawLine(
                QLineF(lineX, dirty.top(), lineX, dirty.bottom()).translated(0.5, 0.5));
        }
        if (titles->isHidden() && RowY(first) == dirty.top() &&
            style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this)) {
            painter.drawLine(dirty.left(), dirty.top(), dirty.right(), dirty.top());
        }
        painter.setPen(old);
    }
}

void TDBGrid::DrawCell(QPainter& painter, QStyleOptionViewItem option,
                       const QModelIndex& index) const {
    if (selectionModel()->isSelected(index)) {
        option.state |= QStyle::State_Selected;
    }
    if (index == hover_) {
        option.state |= QStyle::State_MouseOver;
    }
    if (option.state & QStyle::State_Enabled) {
        const bool enabled = model_->flags(index) & Qt::ItemIsEnabled;
        option.state.setFlag(QStyle::State_Enabled, enabled);
        option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus())) {
        option.state |= QStyle::State_HasFocus;
    }
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
}
