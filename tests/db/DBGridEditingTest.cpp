// Editing in the grid by the operator's keys and mouse: typing, the editor's keys, Escape's
// two meanings, refusals that keep what was typed, leaving the grid, and a save while typing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/DataSetModel.h"

namespace {

class GridEditing : public ::testing::Test, public GridFixture {
  protected:
    // Every test starts on the first row's Articulo cell.
    void SetUp() override {
        Show(MakeLines(2));
        Key(Qt::Key_Right);  // Articulo
    }
};

TEST_F(GridEditing, TypingReplacesTheCellAndEnterWritesItIntoTheRow) {
    // Typing opens the editor on an empty text, puts the data set in edit and marks the row with
    // the edit mark.
    Type("Zq");
    EXPECT_EQ(EditorText(), "Zq");
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Indicator(0), DataSetModel::kEditMark);
    // Return only writes the editor's text into the field; the row is posted when the current row
    // changes, as the Down below shows.
    Key(Qt::Key_Return);
    EXPECT_EQ(EditorText(), "(closed)");
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "Zq");
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|A2|20|2.5\n") << "written into the row, not posted";
    Key(Qt::Key_Down);
    EXPECT_EQ(Posted(), "1|Zq|10|1.5\n2|A2|20|2.5\n") << "moving to another row posts it";
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Indicator(1), DataSetModel::kCurrentMark);
}

TEST_F(GridEditing, F2EnterAndAClickOnTheCurrentCellOpenTheEditorOnTheCellsText) {
    struct Opener {
        const char* name;
        std::function<void()> open;
    };
    // Each round ends with the row back in browse and Articulo at A1, so the next opener starts
    // from the same state.
    for (const Opener& opener :
         {Opener{"F2", [&] { Key(Qt::Key_F2); }}, Opener{"Enter", [&] { Key(Qt::Key_Return); }},
          Opener{"click", [&] { Click(0, 1); }}}) {
        opener.open();
        ASSERT_TRUE(window.grid->EditorMode()) << opener.name;
        EXPECT_EQ(EditorText(), "A1") << opener.name;
        // The whole text is selected on opening, which is why typing B replaces A1 rather than
        // appending to it.
        EXPECT_EQ(window.grid->InplaceEditor()->selectedText(), "A1") << opener.name;
        EXPECT_EQ(ds.State(), dsBrowse) << opener.name << ": opening changes nothing yet";
        Type("B");
        EXPECT_EQ(EditorText(), "B") << opener.name << ": typing replaces the selected text";
        // Escape on the changed editor reverts the cell; F2 then Escape on an unchanged cell
        // discards the row's edit.
        Key(Qt::Key_Escape);
        Key(Qt::Key_F2);
        Key(Qt::Key_Escape);
        EXPECT_EQ(ds.State(), dsBrowse) << opener.name;
        EXPECT_EQ(ds.FieldByName("Articulo").Text(), "A1") << opener.name;
    }
}

TEST_F(GridEditing, EscapeRevertsAChangedCellAndOtherwiseDiscardsTheRow) {
    Type("Z");
    Key(Qt::Key_Tab);  // writes Articulo, opens Cantidad
    EXPECT_EQ(EditorText(), "10");
    Type("5");
    // Escape with a changed editor reverts only that cell: Articulo keeps Z and the row stays in
    // edit.
    Key(Qt::Key_Escape);
    EXPECT_EQ(EditorText(), "(closed)");
    EXPECT_EQ(ds.FieldByName("Cantidad").Text(), "10") << "the cell reverted";
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "Z") << "the rest of the row kept";
    EXPECT_EQ(ds.State(), dsEdit);

    Key(Qt::Key_F2);
    Key(Qt::Key_Escape);  // the cell was not changed: the whole row goes back
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "A1");
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|A2|20|2.5\n");
}

TEST_F(GridEditing, EscapeInTheEditorOfANewRowRemovesIt) {
    Key(Qt::Key_Insert);
    EXPECT_EQ(Rows(), 3);
    // Typing N writes Articulo on Tab; the Escape that follows in the unchanged editor of the next
    // cell discards the whole new row, not just the cell.
    Type("N");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Cell(0, 1), "A1");
}

TEST_F(GridEditing, ATextThatDoesNotFitIsRefusedAndStaysAsTyped) {
    Key(Qt::Key_Right);  // Cantidad
    // Eleven digits pass key by key but exceed the integer range, so Return raises the refusal box
    // and leaves both the typed text and the field as they were.
    Type("99999999999");
    Key(Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"'99999999999' is not a valid value for field "
                                        "'Cantidad'. The allowed range is -2147483648 to "
                                        "2147483647."}));
    EXPECT_EQ(EditorText(), "99999999999");
    EXPECT_EQ(ds.FieldByName("Cantidad").Text(), "10");
    // Down repeats the refusal with a second box, and the current row stays 0.
    Key(Qt::Key_Down);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(CurrentRow(), 0) << "no move past a refused text";
    EXPECT_EQ(EditorText(), "99999999999");
    // A text that fits lets the same Down post the row.
    window.grid->InplaceEditor()->setText("12");
    Key(Qt::Key_Down);
    EXPECT_EQ(Posted(), "1|A1|12|1.5\n2|A2|20|2.5\n");
}

TEST_F(GridEditing, LeavingTheGridWritesTheCellWithoutPostingTheRow) {
    Type("Left");
    // Moving the focus to another widget writes the text into the field but leaves the row in
    // edit, unposted.
    window.edit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(EditorText(), "(closed)");
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "Left");
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|A2|20|2.5\n");
}

TEST_F(GridEditing, LeavingTheGridWithARefusedTextKeepsTheFocusInTheEditor) {
    // This is Cantidad, where eleven digits are refused; the refusal holds the focus in the editor
    // and raises one box.
    Key(Qt::Key_Right);
    Type("99999999999");
    window.edit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), window.grid->InplaceEditor());
    EXPECT_EQ(EditorText(), "99999999999");
}

TEST_F(GridEditing, LeavingTheGridDropsANewRowThatWasNeverChanged) {
    Key(Qt::Key_Insert);
    EXPECT_EQ(Rows(), 3);
    // A new row with nothing typed is removed when the focus leaves, and the data set returns to
    // browse.
    window.edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(GridEditing, ASaveWhileTheOperatorIsTypingPostsWhatIsInTheEditor) {
    TempFolder folder;
    Type("Typed");
    EXPECT_TRUE(window.grid->EditorMode());
    // Saving posts the open editor's text first, so the file holds Typed and the data set ends in
    // browse.
    ds.SaveToFile(folder.File("PedRen.xml"), pfXML);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(RowsInFile(folder.File("PedRen.xml")), "1|Typed|10|1.5\n2|A2|20|2.5\n");
}

TEST_F(GridEditing, ARecordsetThatTakesNoChangesShowsNoEditor) {
    // With adLockReadOnly none of the keys or the click opens an editor, inserts, deletes or
    // raises a box.
    Show(MakeLines(2, adLockReadOnly));
    Type("Z");
    Key(Qt::Key_F2);
    Key(Qt::Key_Return);
    Click(0, 0);
    EXPECT_FALSE(window.grid->EditorMode());
    Key(Qt::Key_Insert);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(GridEditing, TypingIntoTheBlankRowOfAnEmptyDataSetAppends) {
    // An empty data set shows one blank row; typing in it starts an insert.
    Show(MakeRecordset(LineFields(), {}));
    Type("7");
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(Indicator(0), DataSetModel::kInsertMark);
    Key(Qt::Key_Tab);
    Type("Uno");
    // Down posts the row with Cantidad and Precio left empty, and appends the next blank row.
    Key(Qt::Key_Down);
    EXPECT_EQ(Posted(), "7|Uno||\n");
    EXPECT_EQ(Rows(), 2) << "Down on the last row appended the next one";
}

}  // namespace
