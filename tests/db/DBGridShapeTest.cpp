// What a grid shows: a column per field in field order titled with its name, the row
// indicator, one blank row for an empty data set, nothing for a closed one; and that it
// follows the data set, once per suspension.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/DataSetModel.h"

namespace {

class GridShape : public ::testing::Test, public GridFixture {};

TEST_F(GridShape, OneColumnPerFieldInFieldOrderTitledWithItsName) {
    // Three rows built with the pattern noted in the status line tests, so for n = 3 row 2 reads
    // Articulo "A3" and Precio 3.5, which the Cell checks below expect.
    Show(MakeLines(3));
    ASSERT_EQ(Columns(), 4);
    QStringList titles;
    // The titles are read from the model's horizontal header data rather than from the header
    // widget, so this checks that the field names reach the model in field order.
    for (int c = 0; c < Columns(); ++c) {
        titles << window.grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, (QStringList{"Renglon", "Articulo", "Cantidad", "Precio"}));
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(2, 1), "A3");
    EXPECT_EQ(Cell(2, 3), "3.5");
    // Right after Show, row 0 is current, so only row 0 carries the current mark and every other
    // row's indicator is empty.
    EXPECT_EQ(Indicator(0), DataSetModel::kCurrentMark);
    EXPECT_EQ(Indicator(1), "");
    EXPECT_TRUE(window.grid->horizontalHeader()->isVisible()) << "the title row";
    EXPECT_TRUE(window.grid->verticalHeader()->isVisible()) << "the indicator column";
}

TEST_F(GridShape, AClosedDataSetShowsNothingAndAnEmptyOneABlankRow) {
    // Before any Show, the fixture's data set is closed, so the grid has neither rows nor columns.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Columns(), 0);
    Show(MakeRecordset(LineFields(), {}));
    EXPECT_EQ(Columns(), 4);
    // An open recordset with no rows still gives one blank row. That is how an empty data set
    // looks different from a closed one, which gives zero rows.
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 1), "");
    // The unbinding goes through the data set directly rather than through Show, so the grid
    // empties by following the data set alone.
    ds.SetRecordset(nullptr);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Columns(), 0);
}

TEST_F(GridShape, TheIndicatorShowsBrowsingEditingAndInserting) {
    Show(MakeLines(2));
    // Next moves the data set to row 1, and the indicator moves with it without any call on the
    // grid.
    ds.Next();
    EXPECT_EQ(Indicator(1), DataSetModel::kCurrentMark);
    EXPECT_EQ(Indicator(0), "");
    ds.Edit();
    EXPECT_EQ(Indicator(1), DataSetModel::kEditMark);
    ds.Cancel();
    // Insert on current row 1 of two rows gives three rows, with the new row at index 1 carrying
    // the insert mark. Cancel first drops the edit that was open.
    ds.Insert();
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Indicator(1), DataSetModel::kInsertMark);
}

TEST_F(GridShape, TheCurrentCellFollowsTheDataSet) {
    Show(MakeLines(5));
    // MoveTo takes a zero-based row, so MoveTo(3) on five rows makes grid row 3 current, and Last
    // then makes row 4 current.
    ds.MoveTo(3);
    EXPECT_EQ(CurrentRow(), 3);
    ds.Last();
    EXPECT_EQ(CurrentRow(), 4);
}

TEST_F(GridShape, ASuspendedDataSetRefreshesTheGridOnceWhenResumed) {
    Show(MakeLines(2));
    ds.DisableControls();
    // The new recordset has a single integer field "Numero" and three rows, and it is bound while
    // the controls are suspended.
    ds.SetRecordset(MakeRecordset({{"Numero", adInteger, 4}}, {{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Columns(), 4) << "still the old layout while suspended";
    // Resuming applies the pending binding in one refresh: one column titled Numero, three rows,
    // and the current row back at 0.
    ds.EnableControls();
    EXPECT_EQ(Columns(), 1);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(window.grid->model()->headerData(0, Qt::Horizontal).toString(), "Numero");
    EXPECT_EQ(CurrentRow(), 0);
}

TEST_F(GridShape, TheModelHoldsEveryRowAndTheViewFollowsTheCurrentRow) {
    Show(MakeLines(2000));
    TDBGrid* grid = window.grid;
    QScrollBar* bar = grid->verticalScrollBar();
    EXPECT_EQ(Rows(), 2000);
    EXPECT_EQ(grid->model()->rowCount(), 2000);
    EXPECT_EQ(Cell(1999, 1), "A2000") << "a row out of sight still reads";

    // Ctrl+End moves both the grid and the data set to row 1999 and scrolls so that the current
    // cell lies inside the viewport.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CurrentRow(), 1999);
    EXPECT_EQ(ds.CurrentRow(), 1999);
    EXPECT_EQ(Indicator(1999), DataSetModel::kCurrentMark);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));

    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(Indicator(0), DataSetModel::kCurrentMark);
}

TEST_F(GridShape, TheScrollBarAndTheWheelScrollWithoutMovingOrPostingTheCurrentRow) {
    Show(MakeLines(500));
    TDBGrid* grid = window.grid;
    QScrollBar* bar = grid->verticalScrollBar();
    // Right moves into column 1 (Articulo), and the typing opens the editor on row 0, leaving the
    // data set in edit state.
    Key(Qt::Key_Right);
    Type("Paged");
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), bar->pageStep());
    // A wheel delta of -120 on the viewport scrolls down by one notch, which the next check sees
    // as going past one page step.
    QWheelEvent wheel(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_GT(bar->value(), bar->pageStep());
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(ds.State(), dsEdit) << "nothing posted";
    EXPECT_EQ(EditorText(), "Paged");
    Key(Qt::Key_Down);
    // The first 12 characters, "1|Paged|10|1", cover the edited row up to the start of its Precio
    // value. Moving down with the key is what posts the edit.
    EXPECT_EQ(Posted().substr(0, 12), "1|Paged|10|1");
    EXPECT_EQ(CurrentRow(), 1);
}

}  // namespace
