// The rows on screen without a header item per row: the row indicator marks the current row
// where it is shown, and the cells are painted, hit and scrolled where the rows are.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "DbTestSupport.h"
#include "GridTestSupport.h"

namespace {

// Each test gets a shown window whose grid is bound to the fixture's data set, from GridFixture;
// gtest supplies the test harness.
class GridIndicatorTest : public ::testing::Test, public GridFixture {
  protected:
    // The indicator as painted, one image a row shown, from the top of the grid.
    std::vector<QImage> Marks(int rows) {
        // The indicator is the vertical header's viewport, so its grab shows exactly the marks
        // beside the rows on screen.
        QWidget* indicator = window.grid->verticalHeader()->viewport();
        const QImage whole = indicator->grab().toImage();
        const int height = window.grid->verticalHeader()->defaultSectionSize();
        // The grab is in device pixels, so strip offsets and heights are scaled; with 20-pixel
        // rows at ratio 2, strip n starts at 40·n and is 40 tall.
        const int scale = static_cast<int>(indicator->devicePixelRatioF());
        std::vector<QImage> marks;
        for (int n = 0; n < rows; ++n) {
            marks.push_back(whole.copy(0, n * height * scale, whole.width(), height * scale));
        }
        return marks;
    }
};

// Records the cells painted and where, painting nothing.
class PaintedCells : public QStyledItemDelegate {
  public:
    // Nothing is drawn, so the grab only reveals which cells the grid asked for and where; both
    // fields are mutable because paint is const.
    void paint(QPainter*, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        cells.insert({index.row(), index.column()});
        rects.push_back({index, option.rect});
    }
    // A set, so a cell painted twice still counts once, and the size check further down compares
    // distinct cells against whole rows.
    mutable std::set<std::pair<int, int>> cells;
    mutable std::vector<std::pair<QModelIndex, QRect>> rects;
};

TEST_F(GridIndicatorTest, MarksTheCurrentRowWhereItIsShownKeepingNothingPerRow) {
    Show(MakeLines(3000));
    TDBGrid* grid = window.grid;
    EXPECT_EQ(grid->verticalHeader()->count(), 0) << "no header item per row";
    // Scrolling first and then moving to a row already in sight checks that the move itself does
    // not scroll.
    grid->verticalScrollBar()->setValue(1000);
    ds.MoveTo(1003);
    ASSERT_EQ(grid->verticalScrollBar()->value(), 1000) << "a row in sight does not scroll";

    // Strips 0 to 5 stand for data rows 1000 to 1005, so strip 3 is the current row 1003.
    std::vector<QImage> browsing = Marks(6);
    EXPECT_EQ(browsing[2], browsing[4]) << "rows without a mark look alike";
    EXPECT_NE(browsing[3], browsing[2]) << "the current row's mark";
    ds.Edit();
    std::vector<QImage> editing = Marks(6);
    EXPECT_NE(editing[3], browsing[3]) << "the editing mark";
    EXPECT_EQ(editing[4], browsing[4]);
    // Back to browsing before the keys, so Ctrl+End is not pressed while the row is being edited.
    ds.Cancel();

    Key(Qt::Key_End, Qt::ControlModifier);
    const int last = grid->verticalScrollBar()->value();
    // Ctrl+End leaves the last full page in sight, as many rows as whole rows fit; with a
    // 280-pixel viewport and 20-pixel rows that is 14 rows, so the value is 2986.
    EXPECT_EQ(last,
              3000 - (grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize()));
    // One strip per row from the top row to row 2999, so back() is the last row and the third from
    // the end is an unmarked row.
    std::vector<QImage> atEnd = Marks(3000 - last);
    EXPECT_NE(atEnd.back(), atEnd[atEnd.size() - 3]) << "Ctrl+End marks the last row";
}

TEST_F(GridIndicatorTest, CellsArePaintedHitAndPlacedWhereTheirRowsAreShown) {
    Show(MakeLines(3000));
    TDBGrid* grid = window.grid;
    const int height = grid->verticalHeader()->defaultSectionSize();
    // The number of whole rows that fit; a part row at the foot is not counted.
    const int shown = grid->viewport()->height() / height;
    grid->verticalScrollBar()->setValue(1500);

    PaintedCells painted;
    QAbstractItemDelegate* own = grid->itemDelegate();
    // The grid's own delegate is put back right after the grab, before painted goes out of scope
    // at the end of the test, so later clicks and paints do not reach a destroyed delegate.
    grid->setItemDelegate(&painted);
    grid->viewport()->grab();
    grid->setItemDelegate(own);
    std::set<int> rows;
    for (const auto& [row, column] : painted.cells) {
        rows.insert(row);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*rows.begin(), 1500);
    EXPECT_GE(*rows.rbegin(), 1500 + shown - 1);
    // The first painted row is the scroll value; the last is either the last whole row or the part
    // row below it.
    EXPECT_LE(*rows.rbegin(), 1500 + shown) << "a part row at the foot, no more";
    // Four columns, so every shown row must have all four of its cells painted.
    EXPECT_EQ(painted.cells.size(), rows.size() * 4) << "each cell once";
    // The painted rectangles and visualRect must agree, or clicks would land on other cells than
    // those drawn.
    for (const auto& [index, rect] : painted.rects) {
        EXPECT_EQ(rect, grid->visualRect(index)) << index.row() << "," << index.column();
    }

    const QModelIndex cell = grid->model()->index(1502, 2);
    const QRect rect = grid->visualRect(cell);
    // Row 1500 is at the top, so row 1502 starts two row heights down.
    EXPECT_EQ(rect.top(), 2 * height);
    EXPECT_EQ(grid->indexAt(rect.center()), cell);
    EXPECT_EQ(grid->indexAt(QPoint(rect.center().x(), 1)).row(), 1500);
    // The click goes through the fixture's row mapping and must neither move the view nor pick
    // another row.
    Click(1502, 2);
    EXPECT_EQ(CurrentRow(), 1502);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 1500);

    Show(MakeLines(3));
    // Three rows fill three heights; a point two pixels below them hits no cell, and nothing is
    // left to scroll.
    EXPECT_FALSE(grid->indexAt(QPoint(5, 3 * height + 2)).isValid()) << "below the last row";
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0);
}

TEST_F(GridIndicatorTest, ColumnsThatFitOnlyBesideNoScrollBarStillScroll) {
    Show(MakeLines(3000));
    TDBGrid* grid = window.grid;
    QApplication::processEvents();  // the scroll bars show or hide queued
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    QHeaderView* titles = grid->horizontalHeader();
    // The width of every column except column 3, so column 3 can be sized to overflow by exactly
    // one pixel.
    const int others = titles->length() - titles->sectionSize(3);
    // One pixel wider than the rows' room, narrower than the room without the scroll bar.
    titles->resizeSection(3, grid->viewport()->width() + 1 - others);
    // Lays the items out again at once, so the horizontal range is recalculated before it is read.
    grid->doItemsLayout();
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
