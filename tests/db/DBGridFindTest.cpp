// Find and filter: Ctrl+F opens a bar under the rows; Enter and F3 go to the next cell
// holding its text (in any case, wrapping around), Shift+F3 to the one before; Escape closes
// the bar and nothing else. The bar's filter switch shows only the rows holding the text and
// the current row, leaving the recordset's rows and their order as they are.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/DataSetModel.h"
#include "db/GridFindBar.h"

namespace {

// A result recordset as the order service answers: order, state, message.
ComPtr<_Recordset> MakeResults() {
    // There are six rows: "rechaz", in any case, is in Estado of rows 1 and 4 and in Mensaje of
    // row 3; "Rechazado" itself is only in rows 1 and 4.
    return MakeRecordset(
        {{"Pedido", adInteger, 4}, {"Estado", adVarWChar, 20}, {"Mensaje", adVarWChar, 60}},
        {{"1", "Aceptado", ""},
         {"2", "Rechazado", "Cliente inhabilitado"},
         {"3", "Aceptado", ""},
         {"4", "Aceptado", "Sin stock: se rechaza el renglón 2"},
         {"5", "Rechazado", "Supera el crédito"},
         {"6", "Aceptado", ""}});
}

class GridFind : public ::testing::Test, public GridFixture {
  protected:
    GridFindBar* Bar() const { return window.grid->FindBar(); }
    // Ctrl+F moves the focus into the bar's text, so the keys typed after it go there, not to the
    // grid.
    void Find(const std::string& text) {
        Key(Qt::Key_F, Qt::ControlModifier);
        Type(text);
    }
    std::pair<int, int> At() const { return {CurrentRow(), CurrentColumn()}; }
    void Filter() { Bar()->FilterBox()->setChecked(true); }
    // Maps each grid row to its recordset row; with the filter on, only the matching rows and the
    // current one are listed.
    std::vector<int> ShownRows() const {
        std::vector<int> rows;
        for (int r = 0; r < Rows(); ++r) {
            rows.push_back(window.grid->Model().DataRow(r));
        }
        return rows;
    }
};

TEST_F(GridFind, CtrlFOpensTheBarWithTheFocusInItsText) {
    Show(MakeResults());
    EXPECT_FALSE(Bar()->isVisible());
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Bar()->TextEdit());
    // The bar sits under the rows, inside the grid, which keeps its place and size.
    EXPECT_EQ(window.grid->geometry(), QRect(0, 0, 520, 300));
    EXPECT_LE(window.grid->viewport()->geometry().bottom(), Bar()->geometry().top());
}

TEST_F(GridFind, EnterAndF3FindForwardsAndShiftF3BackwardsWrappingAround) {
    Show(MakeResults());
    Find("rechaz");
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> cell;
    };
    // From the first cell, in reading order: row 1 "Rechazado", row 3 "...se rechaza...",
    // row 4 "Rechazado"; then round to the top again.
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, {1, 1}},    {Qt::Key_F3, Qt::NoModifier, {3, 2}},
        {Qt::Key_Enter, Qt::KeypadModifier, {4, 1}}, {Qt::Key_F3, Qt::NoModifier, {1, 1}},
        {Qt::Key_F3, Qt::ShiftModifier, {4, 1}},     {Qt::Key_F3, Qt::ShiftModifier, {3, 2}},
    };
    // From (0,0): Return reaches row 1's Estado, F3 row 3's Mensaje, keypad Enter row 4's Estado,
    // and F3 wraps to row 1; Shift+F3 then wraps back to row 4's Estado, then row 3's Mensaje.
    for (const Step& step : steps) {
        Key(step.key, step.modifiers);
        EXPECT_EQ(At(), step.cell) << "after key " << step.key;
    }
    EXPECT_EQ(QApplication::focusWidget(), Bar()->TextEdit()) << "the focus stays in the bar";
    // window.presses records presses of the default and cancel buttons; empty means Enter stayed
    // in the bar.
    EXPECT_EQ(window.presses, "") << "Enter never reaches the default button";
}

TEST_F(GridFind, F3InTheGridFindsTheBarsText) {
    Show(MakeResults());
    Find("dito");
    window.grid->setFocus();
    // "dito" is only in row 4's "Supera el crédito", so F3 forward and Shift+F3 back both land
    // there.
    Key(Qt::Key_F3);
    EXPECT_EQ(At(), std::make_pair(4, 2));
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(At(), std::make_pair(4, 2)) << "the only cell holding it";
}

TEST_F(GridFind, NumbersAreFoundAsTheyAreShownAndColumnsThatCannotHoldTheTextAreSkipped) {
    Show(MakeRecordset({{"Renglon", adInteger, 4},
                        {"Articulo", adVarWChar, 10},
                        {"Precio", adDouble, 8},
                        {"Activo", adBoolean, 2}},
                       {{"1", "Tuerca", "2.5", "True"},
                        {"2", "Arandela", "1E+20", "False"},
                        {"3", "A5", "-0.5", "True"}}));
    struct Case {
        const char* text;
        std::vector<bool> mayHold;  // by column
        std::pair<int, int> found;  // from the first cell
    };
    const Case cases[] = {
        {"2.5", {true, true, true, false}, {0, 2}},
        {"e+2", {true, true, true, false}, {1, 2}},
        {"-0", {true, true, true, false}, {2, 2}},
        {"fals", {false, true, false, true}, {1, 3}},
        {"a5", {true, true, true, false}, {2, 1}},  // "NAN" has an a
        {"Tuerca", {false, true, false, false}, {0, 1}},
    };
    const DataSetModel& model = window.grid->Model();
    // Each case starts again from the first row's first cell; ColumnMayHold tells which columns
    // the search looks in, and matching ignores case against the shown text, so "e+2" finds
    // "1E+20".
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        std::vector<bool> mayHold;
        for (int column = 0; column < Columns(); ++column) {
            mayHold.push_back(model.ColumnMayHold(column, text));
        }
        EXPECT_EQ(mayHold, c.mayHold) << c.text;
        ds.First();
        window.grid->setFocus();
        Key(Qt::Key_Home);
        window.grid->FindBar()->TextEdit()->setText(text);
        // FindNext(true) searches forward and returns whether a cell was found.
        EXPECT_TRUE(window.grid->FindNext(true)) << c.text;
        EXPECT_EQ(At(), c.found) << c.text;
    }
}

TEST_F(GridFind, TextNowhereLeavesTheCurrentCellAndSaysSo) {
    Show(MakeResults());
    // With the current row at 2, a text found nowhere keeps the cell at (2,0), and the bar shows
    // its notice.
    ds.MoveTo(2);
    Find("Anulado");
    Key(Qt::Key_Return);
    EXPECT_EQ(At(), std::make_pair(2, 0));
    EXPECT_EQ(Bar()->Notice(), QString::fromUtf8("No se encontró «Anulado»"));
    Type("x");
    EXPECT_EQ(Bar()->Notice(), "") << "a changed text clears the notice";
}

TEST_F(GridFind, FindingSettlesTheRowBeingTypedAsAMoveDoes) {
    Show(MakeResults());
    Key(Qt::Key_Right);
    // Row 0's Articulo is being typed; the search posts it before going to row 4's Mensaje, so the
    // data set returns to browse with Anulado kept.
    Type("Anulado");
    Find("Supera");
    Key(Qt::Key_Return);
    EXPECT_EQ(At(), std::make_pair(4, 2));
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Posted().substr(0, 10), "1|Anulado|");
}

TEST_F(GridFind, EscapeClosesTheBarAndNothingElse) {
    Show(MakeResults());
    Find("Aceptado");
    // The bar takes the first Escape: it closes and the focus returns to the grid, with no press
    // of the window's cancel button, which would be recorded as "C".
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window.grid) << "the focus goes back to the grid";
    EXPECT_EQ(window.presses, "") << "the window's cancel button never heard it";
    Key(Qt::Key_Escape);
    EXPECT_EQ(window.presses, "C") << "a second Escape is the window's again";
}

TEST_F(GridFind, TheFilterShowsOnlyTheRowsHoldingTheTextAndLeavesTheRecordsetAlone) {
    Show(MakeResults());
    const std::string before = Posted();
    Find("Rechazado");
    // From row 0, which does not hold the text, the current row moves to row 1, the next row that
    // does; the recordset's rows and their count are unchanged.
    Filter();
    EXPECT_EQ(ShownRows(), (std::vector<int>{1, 4}))
        << "only the rows holding it: the current row went to the next of them";
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Cell(1, 1), "Rechazado");
    EXPECT_EQ(Cell(4, 2), "Supera el crédito");
    // Cell takes recordset rows; a row hidden by the filter reads "(not shown)".
    EXPECT_EQ(Cell(2, 1), "(not shown)");
    EXPECT_EQ(Posted(), before);
    EXPECT_EQ(ds.RecordCount(), 6);

    // Moving keys go through the rows shown.
    window.grid->setFocus();
    // Down skips the hidden rows 2 and 3; Ctrl+End goes to the last row shown.
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), 4);
    Key(Qt::Key_Up);
    EXPECT_EQ(CurrentRow(), 1);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CurrentRow(), 4);

    // Another text filters anew; the switch off shows every row again.
    Bar()->TextEdit()->setText("crédito");
    EXPECT_EQ(ShownRows(), (std::vector<int>{4}));
    // Switching the filter off shows all six rows and keeps the current row.
    Bar()->FilterBox()->setChecked(false);
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(CurrentRow(), 4);
    EXPECT_EQ(Posted(), before);
}

TEST_F(GridFind, TheFilterKeepsARowBeingTypedAndTakesTheRowBeforeWhenNoneFollows) {
    Show(MakeResults());
    Key(Qt::Key_End, Qt::ControlModifier);
    Find("Rechazado");
    // The current row 5 does not match and no matching row follows it, so the current row becomes
    // row 4, the one before.
    Filter();
    EXPECT_EQ(ShownRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(CurrentRow(), 4);

    Bar()->FilterBox()->setChecked(false);
    window.grid->setFocus();
    Key(Qt::Key_Home, Qt::ControlModifier);
    // Typing 9 into Pedido of row 0 puts the row in edit; the filter then keeps row 0 shown
    // although it does not hold the text.
    Type("9");  // the row is being typed
    Filter();
    EXPECT_EQ(ShownRows(), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(ds.State(), dsEdit);
}

TEST_F(GridFind, TabGoesBetweenTheTextAndTheSwitchAndNeverMovesTheCell) {
    Show(MakeResults());
    ds.MoveTo(1);
    Find("Rechazado");
    // Tab moves between the bar's text and its switch; Space then switches the filter on, leaving
    // two rows.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Bar()->FilterBox());
    Key(Qt::Key_Space);
    EXPECT_TRUE(Bar()->FilterOn());
    EXPECT_EQ(Rows(), 2);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Bar()->TextEdit());
    EXPECT_EQ(At(), std::make_pair(1, 0));
}

TEST_F(GridFind, ANewBindingWhileFilteredShowsItsOwnMatchingRows) {
    Show(MakeResults());
    Find("Rechazado");
    Filter();
    // The filter stays on for the new binding: row 2 holds the text, and row 0, the current row
    // after binding, is shown too.
    Show(MakeRecordset({{"Pedido", adInteger, 4}, {"Estado", adVarWChar, 20}},
                       {{"7", "Aceptado"}, {"8", "Aceptado"}, {"9", "Rechazado"}}));
    EXPECT_EQ(ShownRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Cell(2, 1), "Rechazado");
}

TEST_F(GridFind, EscapeInTheBarGoesBackToAnEditorLeftOpen) {
    Show(MakeResults());
    Key(Qt::Key_Right);
    Type("Anul");
    ASSERT_EQ(EditorText(), "Anul");
    Find("Acep");
    // The editor left open in Articulo gets the focus back with its text, so typing goes on and
    // Return writes Anulado.
    Key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), window.grid->InplaceEditor());
    Type("ado");
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(0, 1), "Anulado");
    EXPECT_EQ(window.presses, "");
}

TEST_F(GridFind, ClosingTheBarShowsEveryRow) {
    Show(MakeResults());
    Find("Rechazado");
    Filter();
    ASSERT_EQ(Rows(), 2);
    // Closing the bar also switches the filter off.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Cell(2, 1), "Aceptado");
}

TEST_F(GridFind, RowsTypedWhileFilteredStayInSight) {
    Show(MakeResults());
    ds.MoveTo(1);
    Find("Rechazado");
    Filter();
    ASSERT_EQ(ShownRows(), (std::vector<int>{1, 4}));
    window.grid->setFocus();

    // A shown row changed so it no longer holds the text stays where it is.
    Key(Qt::Key_Right);
    Type("Aceptado");
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), 4);
    EXPECT_EQ(ShownRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(Cell(1, 1), "Aceptado");

    // Down on the last row shown appends a row, shown; once posted it stays in sight.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(CurrentRow(), 6);
    EXPECT_EQ(Indicator(6), DataSetModel::kInsertMark);
    Type("Nuevo");
    Key(Qt::Key_Up);
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_EQ(CurrentRow(), 4);
    EXPECT_EQ(Cell(6, 1), "Nuevo");

    // A deleted row goes; the next row shown becomes the current one.
    Key(Qt::Key_Return);  // the editor the move opened closes
    // Ctrl+Delete removes row 4; the former row 5 takes its place as row 4 and becomes current,
    // though it does not hold Rechazado.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(Cell(4, 1), "Aceptado") << "the row after the deleted one, now current";
    EXPECT_EQ(CurrentRow(), 4);
}

TEST_F(GridFind, APasteOverSeveralRowsIsRefusedWhileFiltered) {
    Show(MakeResults());
    Find("Rechazado");
    Filter();
    window.grid->setFocus();
    const std::string before = Posted();
    QGuiApplication::clipboard()->setText("Uno\r\nDos\r\n");
    Key(Qt::Key_Right);
    // A paste of two rows into Estado is refused with a box that names the filter, and no row
    // changes.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Posted(), before);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("filtro"), std::string::npos);
    QGuiApplication::clipboard()->setText("Anulado");
    // A single value pastes into row 1's Estado, and Down posts it; row 1 is the one whose Pedido
    // is 2.
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Down);
    EXPECT_NE(Posted().find("\n2|Anulado|"), std::string::npos)
        << "one cell pastes as typing would";
}

}  // namespace
