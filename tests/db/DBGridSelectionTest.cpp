// Block selection and copying: Shift with the moving keys, Shift+click, a mouse drag and
// Ctrl+A select a block from the current cell, which neither moves nor posts; a click or a
// plain moving key goes back to the current cell; Ctrl+C and Ctrl+Insert copy the block as
// TAB-separated text and as an HTML table through the real clipboard.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "DbTestSupport.h"
#include "GridTestSupport.h"

// Readable failures for blocks.
inline void PrintTo(const CellBlock& b, std::ostream* out) {
    *out << "{" << b.top << "," << b.left << " - " << b.bottom << "," << b.right << "}";
}

namespace {

class GridSelection : public ::testing::Test, public GridFixture {
  protected:
    // Five rows give room for blocks taller than two rows.
    void SetUp() override { Show(MakeLines(5)); }

    CellBlock Block() const { return window.grid->SelectedBlock(); }
    QPoint CellCenter(int row, int column) const {
        TDBGrid* grid = window.grid;
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    // Sends only a mouse move with the left button held and no press or release. Between
    // mousePress and mouseRelease, it stands for the drag.
    void Drag(int row, int column) {
        const QPoint at = CellCenter(row, column);
        QMouseEvent move(QEvent::MouseMove, at, window.grid->viewport()->mapToGlobal(at),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.grid->viewport(), &move);
    }
    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
    static QString ClipboardHtml() { return QGuiApplication::clipboard()->mimeData()->html(); }
};

// The current cell is (0,1). Two Shift+Downs and a Shift+Right give rows 0–2 and columns 1–2.
// Ctrl+Shift+End then Shift+Home stretch the block to row 4, column 0, which gives {0,0,4,1} with
// the anchor still at (0,1).
TEST_F(GridSelection, ShiftWithTheMovingKeysSelectsFromTheCurrentCellWhichStaysPut) {
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Block(), (CellBlock{0, 1, 2, 2}));
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(CurrentColumn(), 1);
    EXPECT_EQ(ds.CurrentRow(), 0);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Block(), (CellBlock{0, 1, 1, 2}));
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Block(), (CellBlock{0, 0, 4, 1}));
    EXPECT_EQ(Rows(), 5) << "Shift+Down on the last row appends nothing";

    // A plain key moves the current cell to (1,1) and drops the block.
    Key(Qt::Key_Down);
    EXPECT_EQ(Block(), (CellBlock{1, 1, 1, 1})) << "a plain key: the current cell alone";
    EXPECT_EQ(CurrentRow(), 1);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Left);
    EXPECT_EQ(Block(), (CellBlock{1, 0, 1, 0}));
    // A plain key that cannot move still starts the next block from the current cell.
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_Home);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Block(), (CellBlock{1, 0, 1, 1}));
}

// "Zq" leaves row 0 in edit. Return, Shift+Down, Shift+click and Ctrl+A only change the selection,
// so the row stays unposted and current.
TEST_F(GridSelection, SelectingNeitherPostsNorMovesTheRow) {
    Key(Qt::Key_Right);
    Type("Zq");
    Key(Qt::Key_Return);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    QTest::mouseClick(window.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(3, 3));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.CurrentRow(), 0);
    EXPECT_EQ(Posted(), RecordsetRows(MakeLines(5).Get()));
}

// Shift+click from (0,0) to (3,2) gives {0,0,3,2} without moving. After the press at (2,3), the
// block runs from there to the last drag point (1,1). The earlier drag to row 4 leaves no trace.
TEST_F(GridSelection, ShiftClickAndADragSelectABlockAndAClickGoesBackToOneCell) {
    QTest::mouseClick(window.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(3, 2));
    EXPECT_EQ(Block(), (CellBlock{0, 0, 3, 2}));
    EXPECT_EQ(CurrentRow(), 0);

    QTest::mousePress(window.grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 3));
    EXPECT_EQ(CurrentRow(), 2) << "the press moves the current cell";
    Drag(4, 1);
    Drag(1, 1);
    QTest::mouseRelease(window.grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 1));
    EXPECT_EQ(Block(), (CellBlock{1, 1, 2, 3}));
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(CurrentColumn(), 3);

    Click(4, 0);
    EXPECT_EQ(Block(), (CellBlock{4, 0, 4, 0}));
}

// Ctrl+A covers all 5 rows and 4 columns, while the current row stays at 1.
TEST_F(GridSelection, CtrlASelectsEveryCell) {
    Key(Qt::Key_Down);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Block(), (CellBlock{0, 0, 4, 3}));
    EXPECT_EQ(CurrentRow(), 1);
}

// From (0,1), Shift+Down and Shift+End select rows 0–1 and columns 1–3. Each copied row ends in
// "\n".
TEST_F(GridSelection, CtrlCCopiesTheBlockAsTabTextAndAsAnHtmlTable) {
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "A1\t10\t1.5\nA2\t20\t2.5\n");
    EXPECT_TRUE(ClipboardHtml().contains(
        "<tr><td>A1</td><td>10</td><td>1.5</td></tr><tr><td>A2</td><td>20</td><td>2.5</td></tr>"))
        << ClipboardHtml().toStdString();

    // Clearing first shows that the text read next was written by Ctrl+Insert.
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "A1\t10\t1.5\nA2\t20\t2.5\n") << "Ctrl+Insert";
}

// A cell holding a tab or quotes is wrapped in quotes, with each inner quote doubled. Empty cells
// copy as nothing, and the HTML escapes <, & and >.
TEST_F(GridSelection, WithoutABlockTheCurrentCellIsCopiedAndCellsKeepTheirTextWhole) {
    Show(MakeRecordset(LineFields(), {{"1", "a\tb \"c\"", "", "2.5"}, {"2", "<&>", "3", ""}}));
    Key(Qt::Key_Right);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "\"a\tb \"\"c\"\"\"");
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "1\t\"a\tb \"\"c\"\"\"\t\t2.5\n2\t<&>\t3\t\n") << "null is empty";
    EXPECT_TRUE(ClipboardHtml().contains("<td>&lt;&amp;&gt;</td>"));
}

}  // namespace
