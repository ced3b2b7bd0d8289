// The cell editor knows its field's type: keys a number cannot hold do nothing, text stops at
// the field's size, a date opens a calendar, a Boolean toggles with Space; every editing key
// behaves in each editor as in the text editor; what cannot be checked key by key is still
// refused when the text is written.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTest>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "com/Locale.h"

namespace {

class GridEditors : public ::testing::Test, public GridFixture {
  protected:
    void SetUp() override {
        // One row with a field of each editor kind; Activo's True is posted as -1, as the Posted()
        // strings below show.
        Show(MakeRecordset({{"Cantidad", adInteger, 4},
                            {"Precio", adCurrency, 8},
                            {"Peso", adDouble, 8},
                            {"Codigo", adVarWChar, 5},
                            {"Fecha", adDBTimeStamp, 16},
                            {"Activo", adBoolean, 2}},
                           {{"1", "2.5", "0.5", "AB", "3/14/2026", "True"}}));
    }
    // A test that overrides the user locale must not leave the override in place for the next one.
    void TearDown() override { OverrideUserDefaultLCID(0); }

    // Without a drag, the position reached by Right steps equals the field number.
    void GoToColumn(int column) {
        Key(Qt::Key_Home);
        for (int i = 0; i < column; ++i) {
            Key(Qt::Key_Right);
        }
    }
    // Returns what the editor shows after the keys; then Escape reverts the cell, and F2 with
    // Escape discards the row's edit, so every call starts from the row as bound.
    std::string Typed(int column, const std::string& keys) {
        GoToColumn(column);
        Type(keys);
        QString text = EditorText();
        Key(Qt::Key_Escape);
        Key(Qt::Key_F2);
        Key(Qt::Key_Escape);  // the row back as it was
        return text.toStdString();
    }
};

TEST_F(GridEditors, KeysANumberCannotHoldDoNothing) {
    struct Case {
        int column;
        std::string keys;
        std::string shown;
    };
    // Refused keys are dropped and the rest kept: "-3.5" in the integer becomes "-35", "4-" drops
    // a minus that follows a digit, "1.2.3" keeps only the first point, and "ABCDEFG" stops at
    // Codigo's five characters.
    for (const Case& c : std::vector<Case>{{0, "1a2", "12"},
                                           {0, "-3.5", "-35"},
                                           {0, "a7", "7"},
                                           {0, "4-", "4"},
                                           {1, "1,234.5x0", "1,234.50"},
                                           {1, "1.2.3", "1.23"},
                                           {2, "+0.25e", "+0.25"},
                                           {3, "ABCDEFG", "ABCDE"}}) {
        EXPECT_EQ(Typed(c.column, c.keys), c.shown) << c.keys;
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(GridEditors, NumbersTakeTheUserLocalesSeparators) {
    // The override makes the point the grouping separator and the comma the decimal one, so "7,5,"
    // drops the second comma.
    OverrideUserDefaultLCID(LCID_ES_AR);
    EXPECT_EQ(Typed(1, "1.234,5"), "1.234,5");
    EXPECT_EQ(Typed(1, "7,5,"), "7,5");
    GoToColumn(1);
    // Down writes and posts "3,25" without a box; once the override is cleared, Posted() shows it
    // as 3.25.
    Type("3,25");
    Key(Qt::Key_Down);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    OverrideUserDefaultLCID(0);
    EXPECT_EQ(Posted(), "1|3.25|0.5|AB|3/14/2026|-1\n");
}

TEST_F(GridEditors, WhatKeysCannotCheckIsStillRefusedWhenWritten) {
    GoToColumn(0);
    // Each digit is a valid key but the value exceeds the integer range, so the refusal comes only
    // with Return; Escape then reverts the cell.
    Type("99999999999");
    Key(Qt::Key_Return);
    EXPECT_EQ(EditorText(), "99999999999") << "the text stays as typed";
    Key(Qt::Key_Escape);
    GoToColumn(4);
    // Digits and slashes pass key by key; February 30 is refused only when Tab writes it, and the
    // boxes come in the order of the refusals.
    Type("2/30/2026");
    Key(Qt::Key_Tab);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "'99999999999' is not a valid value for field 'Cantidad'. The "
                                 "allowed range is -2147483648 to 2147483647.",
                                 "'2/30/2026' is not a valid date and time value for field "
                                 "'Fecha'"}));
    EXPECT_EQ(EditorText(), "2/30/2026");
    EXPECT_EQ(CurrentColumn(), 4) << "no move past a refused text";
}

TEST_F(GridEditors, AltDownOpensACalendarWhosePickedDateIsTypedIntoTheCell) {
    GoToColumn(4);
    Key(Qt::Key_F2);
    // Alt+Down opens the calendar on the cell's date.
    Key(Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* calendar = window.grid->InplaceEditor()->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 14)) << "opens on the cell's date";
    // Emitting activated picks a day as a choice in the calendar would; the editor then holds it
    // as month/day/year and the row is in edit.
    emit calendar->activated(QDate(2026, 4, 2));
    EXPECT_EQ(EditorText(), "4/2/2026");
    EXPECT_EQ(ds.State(), dsEdit);
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    EXPECT_EQ(Posted(), "1|2.5|0.5|AB|4/2/2026|-1\n");

    GoToColumn(3);
    Key(Qt::Key_F2);
    Key(Qt::Key_Down, Qt::AltModifier);
    // Codigo is a text field, so its editor offers no calendar.
    EXPECT_EQ(window.grid->InplaceEditor()->Calendar(), nullptr) << "text has no calendar";
}

TEST_F(GridEditors, ABooleanShowsACheckBoxThatSpaceToggles) {
    const QModelIndex cell = window.grid->model()->index(0, 5);
    EXPECT_EQ(cell.data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(Cell(0, 5), "True") << "the text stays for copying and screen readers";
    GoToColumn(5);
    // Space flips the check without opening an editor, yet puts the row in edit.
    Key(Qt::Key_Space);
    EXPECT_EQ(cell.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_FALSE(window.grid->EditorMode());
    // Three toggles in all leave the box unchecked, which posts as 0.
    Key(Qt::Key_Space);
    Key(Qt::Key_Space);
    Key(Qt::Key_Down);
    EXPECT_EQ(Posted(), "1|2.5|0.5|AB|3/14/2026|0\n");
    GoToColumn(0);
    Key(Qt::Key_Space);
    EXPECT_EQ(EditorText(), "(closed)") << "a space is no number";
}

// Enter, Escape, Tab, the arrows at the editor's edges, F2 and Insert, in every kind of editor.
TEST_F(GridEditors, TheEditingKeysBehaveInEveryEditorAsInTheTextEditor) {
    // Columns 0 to 4 each have a next column for Tab; each round opens, tabs on, escapes,
    // backtabs, then opens and closes with Return, ending in browse.
    for (int column : {0, 1, 2, 3, 4}) {
        GoToColumn(column);
        Key(Qt::Key_F2);
        ASSERT_TRUE(window.grid->EditorMode()) << column;
        Key(Qt::Key_Tab);
        EXPECT_TRUE(window.grid->EditorMode()) << column << ": Tab opens the next cell";
        EXPECT_EQ(CurrentColumn(), column + 1);
        Key(Qt::Key_Escape);
        EXPECT_FALSE(window.grid->EditorMode()) << column;
        Key(Qt::Key_Backtab);
        Key(Qt::Key_Return);
        EXPECT_TRUE(window.grid->EditorMode()) << column;
        Key(Qt::Key_Return);
        EXPECT_FALSE(window.grid->EditorMode()) << column;
        EXPECT_EQ(ds.State(), dsBrowse) << column;
    }
    GoToColumn(1);
    Type("7");
    // Down on the only row posts 7 and appends a blank row; Up from that untouched row drops it
    // again.
    Key(Qt::Key_Down);  // the last row: posts and appends
    EXPECT_EQ(Rows(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Posted(), "1|7|0.5|AB|3/14/2026|-1\n");
}

}  // namespace
