// Undo and redo in the grid: every posted row, paste, inserted and deleted row is one step
// back with Ctrl+Z and forward again with Ctrl+Y or Ctrl+Shift+Z; a paste goes back to
// exactly the rows before it; changes not yet posted go first, as Escape drops them; a new
// binding forgets every step; more than a hundred steps are kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "DbTestSupport.h"
#include "GatedRecordset.h"
#include "GridTestSupport.h"
#include "ado/RecordsetCalls.h"
#include "db/GridUndo.h"

namespace {

const std::string kThreeLines = "1|A1|10|1.5\n2|A2|20|2.5\n3|A3|30|3.5\n";

// Lines as a load gives them: no pending change, so a saved file shows any left over.
ComPtr<_Recordset> LoadedLines(int count) {
    ComPtr<_Recordset> rs = MakeLines(count);
    RecordsetUpdateBatch(rs.Get());
    return rs;
}

class GridUndoTest : public ::testing::Test, public GridFixture {
  protected:
    void SetUp() override { Show(LoadedLines(3)); }
    void PasteText(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, Qt::ControlModifier);
    }
    void TypeRow(const std::string& article) {
        Key(Qt::Key_Home);
        Key(Qt::Key_Right);
        Type(article);
        Key(Qt::Key_Return);
    }
};

TEST_F(GridUndoTest, EachPostedRowPasteInsertAndDeleteIsOneStepBackAndForward) {
    std::vector<std::string> states{Posted()};
    TypeRow("E1");
    Key(Qt::Key_Down);  // posts the edit
    states.push_back(Posted());
    PasteText("P7\t7\nP8\t8\nP9\t9\n");  // two rows overwritten, one appended
    states.push_back(Posted());
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Insert);
    Type("4");
    Key(Qt::Key_Down);  // posts the new row
    states.push_back(Posted());
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Escape);  // the editor that moving opened, unchanged
    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);  // the last row, so it comes back where it was
    states.push_back(Posted());
    ASSERT_EQ(states.size(), 5u);

    EXPECT_EQ(window.grid->UndoSteps().Count(), 4);

    struct RedoKey {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
    };
    for (const RedoKey& redo :
         {RedoKey{"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y},
          RedoKey{"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z}}) {
        for (size_t back = states.size() - 1; back > 0; --back) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Posted(), states[back - 1]) << redo.name << ", undo to " << back - 1;
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Posted(), kThreeLines) << redo.name << ": nothing more to undo";
        for (size_t forward = 1; forward < states.size(); ++forward) {
            Key(redo.key, redo.modifiers);
            EXPECT_EQ(Posted(), states[forward]) << redo.name << ", redo to " << forward;
        }
    }
    EXPECT_TRUE(boxes.Shown().size() == 1) << "undo and redo ask nothing";
}

TEST_F(GridUndoTest, UndoOfAPasteGivesBackExactlyTheRowsBefore) {
    TempFolder folder;
    ds.SaveToFile(folder.File("before.xml"), pfXML);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    PasteText("X\t1\nY\t2\nZ\t3\nW\t4\n");
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|X|1|2.5\n3|Y|2|3.5\n|Z|3|\n|W|4|\n");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Posted(), kThreeLines);
    EXPECT_EQ(Rows(), 3);
    ds.SaveToFile(folder.File("after.xml"), pfXML);
    EXPECT_EQ(ReadWholeFile(folder.File("after.xml")), ReadWholeFile(folder.File("before.xml")))
        << "no pending change is left in the recordset";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|X|1|2.5\n3|Y|2|3.5\n|Z|3|\n|W|4|\n");
}

TEST_F(GridUndoTest, ChangesNotYetPostedGoFirstAsEscapeDropsThem) {
    TypeRow("E1");
    Key(Qt::Key_Down);
    Type("R");
    Key(Qt::Key_Return);
    ASSERT_EQ(ds.State(), dsEdit);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Posted(), "1|E1|10|1.5\n2|A2|20|2.5\n3|A3|30|3.5\n") << "only the typing went";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Posted(), kThreeLines) << "then the posted row";

    Key(Qt::Key_Insert);
    Type("9");
    Key(Qt::Key_Return);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Posted(), kThreeLines) << "a row being typed is newer than anything to redo";
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(GridUndoTest, ANewBindingForgetsEveryStep) {
    TypeRow("E1");
    Key(Qt::Key_Down);
    ASSERT_TRUE(window.grid->UndoSteps().CanUndo());
    Show(ds.Recordset());  // the same recordset bound again
    EXPECT_FALSE(window.grid->UndoSteps().CanUndo());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Posted(), "1|E1|10|1.5\n2|A2|20|2.5\n3|A3|30|3.5\n");
    Show(nullptr);
    Key(Qt::Key_Z, Qt::ControlModifier);  // nothing to undo, nothing raised
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(GridUndoTest, MoreThanAHundredStepsAreKeptAndDeletedRowsAreFollowedWhereTheyComeBack) {
    for (int i = 0; i < 150; ++i) {
        Key(Qt::Key_Home, Qt::ControlModifier);
        TypeRow("S" + std::to_string(i));
        Key(Qt::Key_Down);
    }
    Key(Qt::Key_Home, Qt::ControlModifier);
    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);  // the row edited 150 times goes
    EXPECT_EQ(Posted(), "2|A2|20|2.5\n3|A3|30|3.5\n");
    for (int i = 0; i < 151; ++i) {
        Key(Qt::Key_Z, Qt::ControlModifier);
    }
    // The row came back at the end, and every edit of it was taken back there.
    EXPECT_EQ(Posted(), "2|A2|20|2.5\n3|A3|30|3.5\n1|A1|10|1.5\n");
    EXPECT_FALSE(window.grid->UndoSteps().CanUndo());
}

TEST_F(GridUndoTest, AStepTheRecordsetRefusesToTakeBackStaysWhereItWas) {
    // Rows with pending changes, which taking back writes through Update.
    ComPtr<GatedRecordset> gate = GatedRecordset::Over(MakeLines(3));
    Show(ComPtr<_Recordset>(gate.Get()));
    Key(Qt::Key_Right);
    PasteText("X\t1\nY\t2\n");
    const std::string pasted = Posted();
    gate->updatesBeforeRefusal = 1;  // the second row taken back is refused
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Unspecified error.");
    EXPECT_EQ(Posted(), pasted) << "the row already taken back was put back";
    EXPECT_TRUE(window.grid->UndoSteps().CanUndo());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Posted(), kThreeLines);
}

}  // namespace
