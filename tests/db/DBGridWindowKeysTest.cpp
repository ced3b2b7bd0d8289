// Enter and Escape between the grid and its window: the grid uses Enter always and Escape
// only while its editor is open; otherwise the window's default and cancel buttons take them.

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "GridTestSupport.h"

namespace {

class GridWindowKeys : public ::testing::Test, public GridFixture {
  protected:
    void SetUp() override { Show(MakeLines(2)); }

    std::string Press(int key) {
        window.presses.clear();
        Key(key);
        return window.presses;
    }
};

TEST_F(GridWindowKeys, EnterOnlyOpensAndClosesTheEditor) {
    EXPECT_EQ(Press(Qt::Key_Return), "");
    EXPECT_TRUE(window.grid->EditorMode());
    EXPECT_EQ(Press(Qt::Key_Enter), "");
    EXPECT_FALSE(window.grid->EditorMode());
}

TEST_F(GridWindowKeys, EscapeInTheEditorStaysInTheGridAndASecondOneReachesTheWindow) {
    Type("7");
    EXPECT_EQ(Press(Qt::Key_Escape), "") << "reverts the cell";
    EXPECT_FALSE(window.grid->EditorMode());
    EXPECT_EQ(Press(Qt::Key_Escape), "C") << "the editor is closed: the cancel button";
}

TEST_F(GridWindowKeys, EscapeWithoutAnEditorPressesTheCancelButton) {
    EXPECT_EQ(Press(Qt::Key_Escape), "C");
}

TEST_F(GridWindowKeys, AClosedGridStillKeepsEnterButLetsEscapeThrough) {
    ds.SetRecordset(nullptr);
    window.grid->setFocus();
    EXPECT_EQ(Press(Qt::Key_Return), "");
    EXPECT_EQ(Press(Qt::Key_Escape), "C");
}

TEST_F(GridWindowKeys, EnterInAnotherControlPressesTheDefaultButton) {
    window.edit->setFocus();
    EXPECT_EQ(Press(Qt::Key_Return), "D");
}

}  // namespace
