/*
 * Paints the row marks of a vertical header that never holds the model. setModel keeps the model
 * aside in rows_. paintEvent works out which model rows lie in the dirty rectangle from topRow and
 * the one section height. PaintMark draws each row as the style draws a header section, and the
 * room below the last row is painted as the header's empty area.
 */
#include "db/GridIndicator.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

GridIndicator::GridIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
}

void GridIndicator::setModel(QAbstractItemModel* model) {
    // Given to the header, the model would make it keep an item for every row.
    rows_ = model;
    // The header never sees the model, so the viewport is asked to repaint here for the new marks.
    viewport()->update();
}

void GridIndicator::setSelectionModel(QItemSelectionModel* selectionModel) {
    // The indicator marks the current row only; the selection is the grid's alone.
    (void)selectionModel;
}

void GridIndicator::paintEvent(QPaintEvent* event) {
    // rows_ is a QPointer, so a model destroyed since reads as null and nothing is painted.
    const int rows = rows_ ? rows_->rowCount() : 0;
    if (rows == 0) {
        return;
    }
    // At least 1, because it divides the dirty rectangle's offsets below.
    const int height = std::max(1, defaultSectionSize());
    const int top = std::clamp(topRow ? topRow() : 0, 0, rows - 1);
    const QRect dirty = event->rect();
    // Example: height 20, top 100 and a dirty rectangle from y 45 to y 84 give first 102 and last
    // 104, capped at the last model row.
    const int first = top + std::max(0, dirty.top()) / height;
    const int last = std::min(rows - 1, top + std::max(0, dirty.bottom()) / height);
    QPainter painter(viewport());
    QRect section;
    for (int row = first; row <= last; ++row) {
        section.setRect(0, (row - top) * height, viewport()->width(), height);
        painter.save();
        PaintMark(painter, section, row, rows);
        painter.restore();
    }
    // section holds the last mark painted; it stays invalid when no row was painted.
    if (section.isValid() && section.bottom() < dirty.bottom()) {
        // Below the last row, as the header paints the room beyond its sections.
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = QRect(0, section.bottom() + 1, viewport()->width(),
                         viewport()->height() - section.bottom() - 1);
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &painter, this);
    }
}

void GridIndicator::PaintMark(QPainter& painter, const QRect& rect, int row, int rows) const {
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    if (window()->isActiveWindow()) {
        opt.state |= QStyle::State_Active;
    }
    opt.rect = rect;
    opt.section = row;
    opt.orientation = Qt::Vertical;
    opt.textAlignment = defaultAlignment();
    opt.iconAlignment = Qt::AlignVCenter;
    opt.text = rows_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    opt.textElideMode = textElideMode();
    // The position follows the model's row, not its place in sight.
    if (rows == 1) {
        opt.position = QStyleOptionHeader::OnlyOneSection;
    } else if (row == 0) {
        opt.position = QStyleOptionHeader::Beginning;
    } else if (row == rows - 1) {
        opt.position = QStyleOptionHeader::End;
    } else {
        opt.position = QStyleOptionHeader::Middle;
    }
    opt.selectedPosition = QStyleOptionHeader::NotAdjacent;
    style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
}
