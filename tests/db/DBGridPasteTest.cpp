// Pasting TAB-separated text through the real clipboard: it overwrites from the current
// cell and appends past the last row, posting every row as typed rows are posted; a single
// value fills a selected block; a refused value or too many columns change nothing and say
// so once; a recordset that takes no changes refuses as typing does; with the editor open a
// plain text goes into the editor and a block is pasted after the editor's text is settled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "DbTestSupport.h"
#include "GatedRecordset.h"
#include "GridTestSupport.h"

namespace {

// The two rows MakeLines(2) starts with, as Posted() gives them: fields joined by "|", one row per
// line. Comparing against it shows that a refused paste left every row as it was.
const std::string kTwoLines = "1|A1|10|1.5\n2|A2|20|2.5\n";

class GridPaste : public ::testing::Test, public GridFixture {
  protected:
    // Each test starts on two rows with no box recorded, so `boxes` holds only what the test
    // itself causes.
    void SetUp() override {
        Show(MakeLines(2));
        boxes.Clear();
    }
    // The text goes through the real clipboard and is pasted by a key, Ctrl+V by default; the
    // Shift+Insert test passes its own key.
    void PasteText(const QString& text, Qt::Key key = Qt::Key_V,
                   Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QGuiApplication::clipboard()->setText(text);
        Key(key, modifiers);
    }
};

// From the current cell (1,1), "X\t7\nY\t8\n" overwrites row 1's columns 1 and 2 with X and 7 and
// appends a third row holding Y and 8, its other cells empty. The block then covers the pasted 2x2
// area, rows 1–2 and columns 1–2.
TEST_F(GridPaste, OverwritesFromTheCurrentCellAndAppendsPastTheLastRow) {
    struct Case {
        const char* name;
        QString text;
        std::string rows;
    };
    // In a quoted cell, tabs and line breaks stay in the cell and a doubled quote stands for one
    // quote, so "c""\r\nd" becomes c"\r\nd. A row with fewer cells leaves its remaining columns
    // empty.
    const std::vector<Case> cases = {
        {"LF", "X\t7\nY\t8\n", "1|A1|10|1.5\n2|X|7|2.5\n|Y|8|\n"},
        {"CR LF, no last line end", "X\t7\r\nY\t8", "1|A1|10|1.5\n2|X|7|2.5\n|Y|8|\n"},
        {"quoted cells", "\"a\tb\"\t7\n\"c\"\"\r\nd\"\t\n",
         "1|A1|10|1.5\n2|a\tb|7|2.5\n|c\"\r\nd||\n"},
        {"a short row", "X\t7\nY\n", "1|A1|10|1.5\n2|X|7|2.5\n|Y||\n"},
    };
    for (const Case& c : cases) {
        // Each case starts over from the same two rows, so rows appended by one case do not carry
        // into the next.
        Show(MakeLines(2));
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        PasteText(c.text);
        EXPECT_EQ(Posted(), c.rows) << c.name;
        EXPECT_EQ(ds.State(), dsBrowse) << c.name << ": every row posted";
        EXPECT_EQ(CurrentRow(), 1) << c.name;
        EXPECT_EQ(CurrentColumn(), 1) << c.name;
        // The current cell stays at the top-left of the pasted block, which stays selected.
        EXPECT_EQ(window.grid->SelectedBlock(), (CellBlock{1, 1, 2, 2})) << c.name;
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// With no rows, the paste starts in the grid's blank row and adds a row for each line after it.
TEST_F(GridPaste, ShiftInsertPastesIntoTheBlankRowOfAnEmptyDataSet) {
    Show(MakeRecordset(LineFields(), {}));
    PasteText("1\tUno\n2\tDos\n", Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Posted(), "1|Uno||\n2|Dos||\n");
    EXPECT_EQ(Rows(), 2);
}

// Insert opens a new row at row 0, and "9" is typed into Renglon. The first pasted line replaces
// that typed row with 5 and N. The second overwrites the row below, 1|A1, with 6 and M. The
// inserted row comes last in Posted(), and no row is left in insert state.
TEST_F(GridPaste, PastesIntoTheRowBeingTypedAndTheRowsBelowIt) {
    Key(Qt::Key_Insert);
    Type("9");
    PasteText("5\tN\n6\tM");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(Posted(), "6|M|10|1.5\n2|A2|20|2.5\n5|N||\n");
}

// The paste starts at row 0, column Articulo. The box counts rows of the pasted text from 1 and
// names the column by its title. In the last case, 4 pasted columns starting at Articulo meet only
// 3 grid columns.
TEST_F(GridPaste, ARefusedValueChangesNothingAndOneBoxNamesItsRowAndColumn) {
    struct Case {
        QString text;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"X\t7\nY\t1a\n",
         "No se puede pegar el valor de la fila 2, columna Cantidad ('1a' is not a valid integer "
         "value for field 'Cantidad')."},
        {"X\t7\nY\t8\nZ\t9\tabc\n",
         "No se puede pegar el valor de la fila 3, columna Precio ('abc' is not a valid currency "
         "value for field 'Precio')."},
        {"ABCDEFGHIJK\t7\n",
         "No se puede pegar el valor de la fila 1, columna Articulo ('ABCDEFGHIJK' is too long "
         "for field 'Articulo': at most 10 characters)."},
        {"X\t7\t1\t2\n",
         "No se puede pegar: el texto tiene 4 columnas y desde la columna Articulo la grilla "
         "tiene 3."},
    };
    // OnPresent runs as each box appears; this notes whether an override cursor was set at any of
    // those moments.
    bool waitCursorWithTheBox = false;
    boxes.OnPresent = [&](const MessageBoxSpec&) {
        waitCursorWithTheBox = waitCursorWithTheBox || QApplication::overrideCursor();
    };
    for (const Case& c : cases) {
        // Ctrl+Home, then Home, then Right returns to row 0, column Articulo before each case.
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Home);
        Key(Qt::Key_Right);
        boxes.Clear();
        PasteText(c.text);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        // An ASSERT here stops the case before Shown()[0] is read when no box appeared.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Icon, MessageIcon::None) << "a plain message";
        // Even the case whose bad value sits in its third, new row leaves rows 1 and 2 unwritten;
        // Rows() being 2 shows the appended row is gone too.
        EXPECT_EQ(Posted(), kTwoLines);
        EXPECT_EQ(Rows(), 2);
        EXPECT_EQ(ds.State(), dsBrowse);
    }
    EXPECT_FALSE(waitCursorWithTheBox) << "the box shows the arrow";
}

// From (0,2), Shift+Down and Shift+Right select rows 0–1 and columns 2–3. The single value 5 fills
// all four cells. The current row stays 0, and the block stays selected.
TEST_F(GridPaste, OneValueFillsTheSelectedBlock) {
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    PasteText("5");
    EXPECT_EQ(Posted(), "1|A1|5|5\n2|A2|5|5\n");
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(window.grid->SelectedBlock(), (CellBlock{0, 2, 1, 3}));
}

// From (1,1), the three pasted lines need rows 1, 2 and 3, and only row 1 exists. That is 2 new
// rows, refused before anything is written.
TEST_F(GridPaste, ARecordsetThatTakesNoChangesOrNoNewRowsIsRefusedUpFrontInOneBox) {
    struct Case {
        const char* what;
        bool readOnly;
        QString text;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"read-only", true, "X\t7\n", "No se puede pegar: la grilla no admite cambios."},
        {"no new rows", false, "X\t7\nY\t8\nZ\t9\n",
         "No se puede pegar: harían falta 2 filas nuevas y la grilla no admite filas nuevas."},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh gated recordset. Only the lock type differs, and `addsRows` is
        // false in both.
        ComPtr<GatedRecordset> gate =
            GatedRecordset::Over(MakeLines(2, c.readOnly ? adLockReadOnly : adLockOptimistic));
        gate->addsRows = false;
        Show(ComPtr<_Recordset>(gate.Get()));
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        boxes.Clear();
        PasteText(c.text);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box}) << c.what;
        EXPECT_EQ(Posted(), kTwoLines) << c.what;
        EXPECT_EQ(ds.State(), dsBrowse) << c.what;
    }
    // Rows that are there take the paste where no new one is needed.
    PasteText("X\t7\n");
    // The last gate, not read-only, takes one line into existing row 1, because that line needs no
    // new row.
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|X|7|2.5\n");
}

TEST_F(GridPaste, ARowTheRecordsetRefusesLeavesNoneOfThePastedRows) {
    // The row being typed is posted first, then each pasted row: the nth Update refused is
    // the paste's row n (the first also when the typed row itself is refused).
    for (const auto& [refused, row] : {std::pair{0, 1}, {1, 1}, {2, 2}, {4, 4}}) {
        // The current cell is (0,1). "Q" typed there leaves row 0 in edit, and the paste starts in
        // that same row.
        ComPtr<GatedRecordset> gate = GatedRecordset::Over(MakeLines(2));
        Show(ComPtr<_Recordset>(gate.Get()));
        Key(Qt::Key_Right);
        Type("Q");  // a row being typed when the paste begins
        gate->updatesBeforeRefusal = refused;
        boxes.Clear();
        PasteText("X\t7\nY\t8\nZ\t9\nW\t6\n");
        ASSERT_EQ(boxes.Texts().size(), 1u) << refused;
        EXPECT_EQ(boxes.Texts()[0], "No se puede pegar la fila " + std::to_string(row) +
                                        " (Unspecified error); no se cambió ninguna fila.")
            << refused;
        EXPECT_EQ(Posted(), kTwoLines) << refused;
        // After the refusal, the grid is back exactly where typing left it: same state, same text,
        // no added rows.
        EXPECT_EQ(ds.State(), dsEdit) << refused << ": the row being typed is as it was";
        EXPECT_EQ(ds.FieldByName("Articulo").Text(), "Q") << refused;
        EXPECT_EQ(Rows(), 2) << refused;
    }
}

TEST_F(GridPaste, ARowLeftWithoutAValueWhereOneIsRequiredIsRefusedBeforeAnythingIsWritten) {
    std::vector<FieldSpec> fields = LineFields();
    fields[2].attributes = 0;  // Cantidad must have a value
    Show(MakeRecordset(fields, {{"1", "A1", "10", "1.5"}}));
    PasteText("2\tB\t5\n3\tC\n");
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"No se puede pegar el valor de la fila 2, columna Cantidad "
                                       "(Field 'Cantidad' must have a value)."});
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n");
    PasteText("2\tB\n");
    // The existing row keeps its Cantidad of 10 and its Precio, so this paste is accepted.
    EXPECT_EQ(Posted(), "2|B|10|1.5\n") << "a row that keeps its value takes the paste";
}

// F2 opens the editor on Articulo, and End puts the caret after "A1". Text with no tab or line
// break goes in at the caret, and nothing is posted.
TEST_F(GridPaste, WithTheEditorOpenPlainTextGoesIntoTheEditor) {
    Key(Qt::Key_Right);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    PasteText("Zz");
    EXPECT_EQ(EditorText(), "A1Zz");
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Posted(), kTwoLines);
}

// Typing "5" opens the editor in Renglon. Tab settles it and moves to Articulo, where "Q" is
// typed. Pasting a block settles "Q", then overwrites it with X and 7 from Articulo. The row is
// posted and the editor closed.
TEST_F(GridPaste, WithTheEditorOpenABlockIsPastedOnceTheEditorsTextIsSettled) {
    Type("5");  // Renglon
    Key(Qt::Key_Tab);
    Type("Q");
    PasteText("X\t7\n");
    EXPECT_EQ(EditorText(), "(closed)");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Posted(), "5|X|7|1.5\n2|A2|20|2.5\n");

    // In Cantidad, the field refuses the typed value. The block paste stops at that refusal,
    // keeping the editor's text and posting nothing.
    Key(Qt::Key_Right);
    Type("99999999999");
    PasteText("1\t2\n");
    EXPECT_EQ(boxes.Texts().size(), 1u) << "the editor's text is refused, as moving would be";
    EXPECT_EQ(EditorText(), "99999999999");
    EXPECT_EQ(Posted(), "5|X|7|1.5\n2|A2|20|2.5\n");
}

// The same two rows are pasted from row 1 and then typed by hand into a fresh grid. The two saved
// XML files must match byte for byte.
TEST_F(GridPaste, PastedRowsAreSavedExactlyAsRowsTypedByHand) {
    TempFolder folder;
    Key(Qt::Key_Down);
    PasteText("2\tB2\n3\tC3\n");
    ds.SaveToFile(folder.File("pasted.xml"), pfXML);

    Show(MakeLines(2));
    Key(Qt::Key_Down);
    Type("2");
    Key(Qt::Key_Tab);
    Type("B2");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    // Tab from Articulo reaches Cantidad, then Precio, and the third Tab leaves the last cell.
    Key(Qt::Key_Tab);  // from the last cell: a new row
    Type("3");
    Key(Qt::Key_Tab);
    Type("C3");
    // Moving up off the typed new row posts it before saving.
    Key(Qt::Key_Up);
    ds.SaveToFile(folder.File("typed.xml"), pfXML);
    EXPECT_EQ(RowsInFile(folder.File("typed.xml")), "1|A1|10|1.5\n2|B2|20|2.5\n3|C3||\n");
    EXPECT_EQ(ReadWholeFile(folder.File("pasted.xml")), ReadWholeFile(folder.File("typed.xml")));
}

}  // namespace
