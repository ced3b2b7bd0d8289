// The data set's states and verbs: a table of (state, action) -> (state, result), the
// events one editing session sends, and the refusals.

#include <gtest/gtest.h>

#include <functional>

#include "DbTestSupport.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "db/ADODataSet.h"

namespace {

// The two columns that Prepare and the Editing tests load with the rows "1|A1" and "2|A2": Renglon
// is an integer and Articulo is text of at most 10.
std::vector<FieldSpec> TwoFields() {
    return {{"Renglon", adInteger, 4}, {"Articulo", adVarWChar, 10}};
}

// The state a table row starts in. Modified and Untouched differ only in whether a field was typed
// into, and the table shows that this decides whether leaving the row posts it or drops it.
enum class Start { Inactive, Browse, EditModified, EditUntouched, InsertModified, InsertUntouched };

// How RecordsetRows renders the two starting rows, so it is the expected stored text wherever
// nothing reached the recordset.
const char* const kTwoRows = "1|A1\n2|A2\n";

// Inactive never gets a recordset, so the data set stays closed. Every other start loads the two
// rows with row "1" current. InsertModified also types Renglon 7 and Articulo "N" into a new row
// shown above row "1".
void Prepare(TADODataSet& ds, Start start) {
    if (start == Start::Inactive) {
        return;
    }
    ds.SetRecordset(MakeRecordset(TwoFields(), {{"1", "A1"}, {"2", "A2"}}));
    switch (start) {
        case Start::EditModified:
            ds.Edit();
            ds.FieldByName("Articulo").SetText("A9");
            break;
        case Start::EditUntouched:
            ds.Edit();
            break;
        case Start::InsertModified:
            ds.Insert();
            ds.FieldByName("Renglon").SetText("7");
            ds.FieldByName("Articulo").SetText("N");
            break;
        case Start::InsertUntouched:
            ds.Insert();
            break;
        default:
            break;
    }
}

struct VerbCase {
    const char* name;
    Start start;
    std::function<void(TADODataSet&)> action;
    TDataSetState state;
    int rowCount;         // rows the data set shows afterwards
    const char* current;  // the current row's Renglon
    const char* posted;   // the recordset's rows afterwards
    // "" when the verb raises nothing, matching what ErrorOf returns then; otherwise the full
    // message with the data set's name in front.
    const char* error;
};

class Verbs : public ::testing::TestWithParam<VerbCase> {};

// The error is captured before any check, so a refused verb still has its state and row count
// checked. The current row and the stored rows are checked only while the data set is active,
// which is why the Inactive cases leave them empty.
TEST_P(Verbs, MoveTheDataSetAsTheTableSays) {
    const VerbCase& c = GetParam();
    TADODataSet ds("DS");
    Prepare(ds, c.start);
    EXPECT_EQ(ErrorOf([&] { c.action(ds); }), c.error);
    EXPECT_EQ(ds.State(), c.state);
    EXPECT_EQ(ds.RowCount(), c.rowCount);
    if (ds.Active()) {
        EXPECT_EQ(ds.FieldByName("Renglon").Text(), c.current);
        EXPECT_EQ(RecordsetRows(ds.Recordset().Get()), c.posted);
    }
}

// Each verb is a named callable so the table and the read-only loop can share them.
auto Edit = [](TADODataSet& ds) { ds.Edit(); };
auto Insert = [](TADODataSet& ds) { ds.Insert(); };
auto Append = [](TADODataSet& ds) { ds.Append(); };
auto Post = [](TADODataSet& ds) { ds.Post(); };
auto Cancel = [](TADODataSet& ds) { ds.Cancel(); };
auto Delete = [](TADODataSet& ds) { ds.Delete(); };
auto Next = [](TADODataSet& ds) { ds.Next(); };
// Settle calls CheckBrowseMode, which the table shows posting a changed row, cancelling an
// untouched edit and dropping an untouched new row.
auto Settle = [](TADODataSet& ds) { ds.CheckBrowseMode(); };
// Type writes into the current row; in Browse it is refused and no edit starts.
auto Type = [](TADODataSet& ds) { ds.FieldByName("Articulo").SetText("T"); };

// The message begins with "DS", the name the test gives its data set.
const char* const kClosed = "DS: Cannot perform this operation on a closed dataset";

// Worked cases: BrowseDelete removes row "1" from the recordset and makes "2" current.
// EditedEditAgainKeepsTheChange stays in Edit with the recordset unchanged, since nothing was
// posted. NewRowNext stores 7|N at the end of the recordset while the data set lands on row "1",
// below where the new row was shown. An untouched new row is dropped by Next or Settle, but Post
// stores it with both fields null as "|". InactiveCancel is the only closed case that raises
// nothing. Each test takes its case's name.
INSTANTIATE_TEST_SUITE_P(
    Table, Verbs,
    ::testing::Values(
        VerbCase{"InactiveEdit", Start::Inactive, Edit, dsInactive, 0, "", "", kClosed},
        VerbCase{"InactiveInsert", Start::Inactive, Insert, dsInactive, 0, "", "", kClosed},
        VerbCase{"InactivePost", Start::Inactive, Post, dsInactive, 0, "", "", kClosed},
        VerbCase{"InactiveCancel", Start::Inactive, Cancel, dsInactive, 0, "", "", ""},
        VerbCase{"InactiveDelete", Start::Inactive, Delete, dsInactive, 0, "", "", kClosed},
        VerbCase{"InactiveNext", Start::Inactive, Next, dsInactive, 0, "", "", kClosed},

        VerbCase{"BrowseEdit", Start::Browse, Edit, dsEdit, 2, "1", kTwoRows, ""},
        VerbCase{"BrowseInsert", Start::Browse, Insert, dsInsert, 3, "", kTwoRows, ""},
        VerbCase{"BrowseAppend", Start::Browse, Append, dsInsert, 3, "", kTwoRows, ""},
        VerbCase{"BrowsePost", Start::Browse, Post, dsBrowse, 2, "1", kTwoRows, ""},
        VerbCase{"BrowseCancel", Start::Browse, Cancel, dsBrowse, 2, "1", kTwoRows, ""},
        VerbCase{"BrowseDelete", Start::Browse, Delete, dsBrowse, 1, "2", "2|A2\n", ""},
        VerbCase{"BrowseNext", Start::Browse, Next, dsBrowse, 2, "2", kTwoRows, ""},
        VerbCase{"BrowseType", Start::Browse, Type, dsBrowse, 2, "1", kTwoRows,
                 "DS: Dataset not in edit or insert mode"},

        VerbCase{"EditedPost", Start::EditModified, Post, dsBrowse, 2, "1", "1|A9\n2|A2\n", ""},
        VerbCase{"EditedCancel", Start::EditModified, Cancel, dsBrowse, 2, "1", kTwoRows, ""},
        VerbCase{"EditedNextPosts", Start::EditModified, Next, dsBrowse, 2, "2", "1|A9\n2|A2\n",
                 ""},
        VerbCase{"EditedSettlePosts", Start::EditModified, Settle, dsBrowse, 2, "1", "1|A9\n2|A2\n",
                 ""},
        VerbCase{"EditedInsertPostsFirst", Start::EditModified, Insert, dsInsert, 3, "",
                 "1|A9\n2|A2\n", ""},
        VerbCase{"EditedDeleteDropsTheEditWithTheRow", Start::EditModified, Delete, dsBrowse, 1,
                 "2", "2|A2\n", ""},
        VerbCase{"EditedEditAgainKeepsTheChange", Start::EditModified, Edit, dsEdit, 2, "1",
                 kTwoRows, ""},
        VerbCase{"UntouchedEditNextPostsNothing", Start::EditUntouched, Next, dsBrowse, 2, "2",
                 kTwoRows, ""},
        VerbCase{"UntouchedEditSettleCancels", Start::EditUntouched, Settle, dsBrowse, 2, "1",
                 kTwoRows, ""},

        VerbCase{"NewRowPostGoesIntoTheRecordset", Start::InsertModified, Post, dsBrowse, 3, "7",
                 "1|A1\n2|A2\n7|N\n", ""},
        VerbCase{"NewRowCancelGoesAway", Start::InsertModified, Cancel, dsBrowse, 2, "1", kTwoRows,
                 ""},
        VerbCase{"NewRowNextPostsAndMovesToTheRowBelowIt", Start::InsertModified, Next, dsBrowse, 3,
                 "1", "1|A1\n2|A2\n7|N\n", ""},
        VerbCase{"NewRowDeleteOnlyCancels", Start::InsertModified, Delete, dsBrowse, 2, "1",
                 kTwoRows, ""},
        VerbCase{"UntouchedNewRowNextIsDropped", Start::InsertUntouched, Next, dsBrowse, 2, "1",
                 kTwoRows, ""},
        VerbCase{"UntouchedNewRowSettleIsDropped", Start::InsertUntouched, Settle, dsBrowse, 2, "1",
                 kTwoRows, ""},
        VerbCase{"UntouchedNewRowPostStoresAnEmptyRow", Start::InsertUntouched, Post, dsBrowse, 3,
                 "", "1|A1\n2|A2\n|\n", ""},
        VerbCase{"UntouchedNewRowAppendIsNotDoubled", Start::InsertUntouched, Append, dsInsert, 3,
                 "", kTwoRows, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ds is declared first, so it is built before events attaches its link to it and destroyed after.
class Editing : public ::testing::Test {
  protected:
    TADODataSet ds{"ADODSRenglon"};
    RecordingSource events{ds};
};

TEST_F(Editing, OneSessionSendsItsEventsInOrder) {
    ds.SetRecordset(MakeRecordset(TwoFields(), {{"1", "A1"}, {"2", "A2"}}));
    // Clearing after loading keeps only the events of the session below.
    events.Clear();
    ds.Edit();
    ds.FieldByName("Articulo").SetText("B");
    ds.Next();
    ds.Append();
    ds.Prior();
    // Edit sends StateChanged and typing sends RecordChanged. Next posts (UpdateData), returns to
    // Browse and scrolls. Append enters Insert. Prior finds an untouched new row, sends
    // UpdateData, drops the row and scrolls back, ending on zero-based row 1 of the remaining two.
    EXPECT_EQ(events.Log(),
              "StateChanged(Edit) RecordChanged:Articulo(Edit) "
              "UpdateData(Edit) StateChanged(Browse) DataSetChanged(Browse) "
              "DataSetScrolled(Browse) "
              "StateChanged(Insert) DataSetChanged(Insert) "
              "UpdateData(Insert) StateChanged(Browse) DataSetChanged(Browse) "
              "DataSetScrolled(Browse)");
    EXPECT_EQ(ds.RowCount(), 2) << "the untouched new row was dropped";
    EXPECT_EQ(ds.CurrentRow(), 1);
}

// Row indexes count from zero: after Next, Insert shows the new row at index 1 and pushes "A2" to
// index 2, while the recordset still holds only the two posted rows.
TEST_F(Editing, TheRowBeingChangedShowsTheBufferAndTheRecordsetOnlyPostedRows) {
    ds.SetRecordset(MakeRecordset(TwoFields(), {{"1", "A1"}, {"2", "A2"}}));
    ds.Next();
    ds.Insert();
    ds.FieldByName("Articulo").SetText("new");
    EXPECT_EQ(ds.RowCount(), 3);
    EXPECT_EQ(ds.CurrentRow(), 1);
    EXPECT_EQ(ds.CellText(0, 1), "A1");
    EXPECT_EQ(ds.CellText(1, 1), "new");
    EXPECT_EQ(ds.CellText(2, 1), "A2");
    // Index 3 is past the three shown rows and reads as "".
    EXPECT_EQ(ds.CellText(3, 1), "");
    EXPECT_EQ(RecordsetRecordCount(ds.Recordset().Get()), 2);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "A2") << "back on the row it was inserted at";
}

// With no rows the current row is -1. Edit then starts an insert with one shown row, Cancel
// removes it, and Delete is refused as on an empty data set.
TEST_F(Editing, AnEmptyDataSetAppendsWhenEdited) {
    ds.SetRecordset(MakeRecordset(TwoFields(), {}));
    EXPECT_EQ(ds.CurrentRow(), -1);
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.RowCount(), 1);
    ds.Cancel();
    EXPECT_EQ(ds.CurrentRow(), -1);
    EXPECT_EQ(ErrorOf([&] { ds.Delete(); }),
              "ADODSRenglon: Cannot perform this operation on an empty dataset");
}

TEST_F(Editing, AReadOnlyRecordsetCannotBeChanged) {
    ds.SetRecordset(MakeLines(2, adLockReadOnly));
    EXPECT_FALSE(ds.CanModify());
    using Verb = std::function<void(TADODataSet&)>;
    // The lambdas have distinct types, so each is wrapped in std::function to share one
    // initializer list; every verb must be refused and leave the state in Browse.
    for (const Verb& verb : {Verb(Edit), Verb(Insert), Verb(Append), Verb(Delete)}) {
        EXPECT_EQ(ErrorOf([&] { verb(ds); }), "ADODSRenglon: Cannot modify a read-only dataset");
        EXPECT_EQ(ds.State(), dsBrowse);
    }
}

TEST_F(Editing, ARefusedPostKeepsTheRowAsTypedAndTheCurrentRow) {
    ds.SetRecordset(MakeRecordset(TwoFields(), {{"1", "A1"}, {"2", "A2"}}));
    ds.Append();
    ds.FieldByName("Articulo").SetText("kept");
    // Another holder closes the recordset behind the data set's back.
    RecordsetClose(ds.Recordset().Get());
    // This message comes from the recordset itself, without the data set's name in front.
    const char* const closed = "Operation is not allowed when the object is closed";
    EXPECT_EQ(ErrorOf([&] { ds.Post(); }), closed);
    EXPECT_EQ(ErrorOf([&] { ds.First(); }), closed);
    EXPECT_EQ(ds.State(), dsInsert);
    // The appended row sits at zero-based index 2, after the two loaded rows, and it stays current
    // with its typed text after both failures.
    EXPECT_EQ(ds.CurrentRow(), 2);
    EXPECT_TRUE(ds.Modified());
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "kept");
}

// Insert shows the new row "9" at index 0 and rows "1", "2", "3" at indexes 1 to 3. MoveTo(2)
// posts the new row and must still land on the row that showed "2", not on a row shifted by the
// post.
TEST_F(Editing, MovingToARowBelowAPostedNewRowLandsOnThatRow) {
    ds.SetRecordset(MakeRecordset(TwoFields(), {{"1", "A1"}, {"2", "A2"}, {"3", "A3"}}));
    ds.Insert();  // before row 1
    ds.FieldByName("Renglon").SetText("9");
    ds.MoveTo(2);  // the row showing "2"
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("Renglon").Text(), "2");
}

TEST_F(Editing, FieldsAreFoundByNameInAnyCase) {
    ds.SetRecordset(MakeLines(1));
    // Articulo is the second column of LineFields, hence Fields(1). An unknown name gives null
    // from FindField but an error from FieldByName.
    EXPECT_EQ(ds.FindField("articulo"), &ds.Fields(1));
    EXPECT_EQ(ds.FindField("Nada"), nullptr);
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName("Nada"); }), "ADODSRenglon: Field 'Nada' not found");
}

}  // namespace
