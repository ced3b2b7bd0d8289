// Rows through ADO's batch mode: what each edit does to a row's state, what the cursor sees,
// what the kept originals hold, and that a fabricated recordset saves as ADO saved the same
// edits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/model/Rowset.h"
#include "ado/xml/RowsetWriter.h"

namespace {

using testsupport::AdoFixture;
using testsupport::ReadAll;
using testsupport::Str;

OleVariant I4(LONG v) {
    return OleVariant::FromI4(v);
}

// Two integer columns, as the probes' flat_*_states recordsets: ID and VALUE_FIELD.
void MakeIntegerRowset(Rowset& rowset, const std::vector<std::pair<LONG, LONG>>& rows) {
    // ID is not nullable and VALUE_FIELD is; rows added here stay Inserted until the caller
    // accepts, and a failed ASSERT returns only from this helper.
    ASSERT_TRUE(rowset.AppendField("ID", adInteger, 0, adFldUnspecified).Ok());
    ASSERT_TRUE(rowset.AppendField("VALUE_FIELD", adInteger, 0, adFldIsNullable).Ok());
    for (const auto& [id, value] : rows) {
        const RowId row = rowset.AddRow();
        ASSERT_TRUE(rowset.SetValue(row, 0, I4(id).Raw()).Ok());
        ASSERT_TRUE(rowset.SetValue(row, 1, I4(value).Raw()).Ok());
    }
}

// One letter per status, with '?' for any value outside the enum, so a failure shows as text.
char Letter(RowStatus s) {
    switch (s) {
        case RowStatus::Unchanged:
            return 'U';
        case RowStatus::Modified:
            return 'M';
        case RowStatus::Inserted:
            return 'I';
        case RowStatus::Deleted:
            return 'D';
        case RowStatus::Discarded:
            return '-';
    }
    return '?';
}

// Walks every stored row in storage order, deleted and discarded rows included; the cursor never
// shows some of these.
std::string States(const Rowset& rowset) {
    std::string s;
    for (RowId row = 0; row < rowset.StoredCount(); ++row) {
        s.push_back(Letter(rowset.Status(row)));
    }
    return s;
}

// Row ids are joined with no separator, which stays readable only while ids are single digits, as
// in the state cases.
std::string Visible(const Rowset& rowset) {
    std::string s;
    for (size_t i = 0; i < rowset.VisibleCount(); ++i) {
        s += std::to_string(rowset.VisibleRow(i));
    }
    return s;
}

// Reads column 1, the current or the kept original, and returns lVal without checking vt, so it
// fits only integer columns.
LONG ValueOf(const Rowset& rowset, RowId row, bool original = false) {
    OleVariant v;
    const AdoResult r =
        original ? rowset.GetOriginalValue(row, 1, v.Ptr()) : rowset.GetValue(row, 1, v.Ptr());
    EXPECT_TRUE(r.Ok());
    return v.Raw().lVal;
}

struct StateCase {
    const char* name;
    // Steps over three committed rows 0..2: "s<row>" sets VALUE_FIELD to 99, "d<row>" deletes,
    // "a" adds a row, "A" accepts all changes, "R" rejects all, "r<row>" rejects one row.
    std::vector<std::string> steps;
    // One status letter per stored row, then the row ids the cursor shows, in order.
    const char* states;
    const char* visible;
    bool pending;
};

// Each case starts from three committed rows. "accept commits everything" traces s0, d1, a, A to
// U-UU: the accepted delete becomes Discarded but keeps its place, so the visible ids are 0, 2 and
// 3.
TEST(RowStates, FollowBatchMode) {
    const StateCase cases[] = {
        {"edit keeps the row in place", {"s1"}, "UMU", "012", true},
        {"editing twice stays modified", {"s1", "s1"}, "UMU", "012", true},
        {"delete hides the row", {"d1"}, "UDU", "02", true},
        {"delete after edit", {"s0", "d0"}, "DUU", "12", true},
        {"added rows are inserted", {"a", "s3"}, "UUUI", "0123", true},
        {"a deleted insert vanishes", {"a", "d3"}, "UUU-", "012", false},
        {"accept commits everything", {"s0", "d1", "a", "A"}, "U-UU", "023", false},
        {"reject restores everything", {"s0", "d1", "a", "R"}, "UUU-", "012", false},
        {"reject one row", {"s0", "d1", "r1"}, "MUU", "012", true},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rowset rowset;
        MakeIntegerRowset(rowset, {{1, 10}, {2, 20}, {3, 30}});
        rowset.AcceptChanges();
        for (const std::string& step : c.steps) {
            // Steps with no digits ("a", "A", "R") get row 0, which they never use.
            const RowId row = step.size() > 1 ? static_cast<RowId>(std::stoul(step.substr(1))) : 0;
            switch (step[0]) {
                case 's':
                    ASSERT_TRUE(rowset.SetValue(row, 1, I4(99).Raw()).Ok());
                    break;
                case 'd':
                    ASSERT_TRUE(rowset.DeleteRow(row).Ok());
                    break;
                case 'a':
                    rowset.AddRow();
                    break;
                case 'A':
                    rowset.AcceptChanges();
                    break;
                case 'R':
                    rowset.RejectChanges();
                    break;
                case 'r':
                    // Rejecting only row 1 undoes its delete, while row 0 stays Modified, so
                    // changes are still pending.
                    rowset.RejectRow(row);
                    break;
            }
        }
        EXPECT_EQ(States(rowset), c.states);
        EXPECT_EQ(Visible(rowset), c.visible);
        EXPECT_EQ(rowset.HasPendingChanges(), c.pending);
    }
}

// The original stays 10 across two edits. Only the edited column counts as assigned, a reject
// brings back 10, and an accept makes 21 the new original.
TEST(RowStates, KeepOriginalValuesUntilAcceptedOrRejected) {
    Rowset rowset;
    MakeIntegerRowset(rowset, {{1, 10}, {2, 20}});
    rowset.AcceptChanges();
    ASSERT_TRUE(rowset.SetValue(0, 1, I4(11).Raw()).Ok());
    ASSERT_TRUE(rowset.SetValue(0, 1, I4(12).Raw()).Ok());
    EXPECT_EQ(ValueOf(rowset, 0), 12);
    EXPECT_EQ(ValueOf(rowset, 0, true), 10);
    EXPECT_TRUE(rowset.IsAssigned(0, 1));
    EXPECT_FALSE(rowset.IsAssigned(0, 0));

    rowset.RejectChanges();
    EXPECT_EQ(ValueOf(rowset, 0), 10);
    ASSERT_TRUE(rowset.SetValue(1, 1, I4(21).Raw()).Ok());
    rowset.AcceptChanges();
    EXPECT_EQ(ValueOf(rowset, 1, true), 21);
}

// A deleted row refuses a second delete and any edit with adErrNoCurrentRecord, and its value
// stays as it was.
TEST(RowStates, RefuseEditsAndDeletesOfDeletedRows) {
    Rowset rowset;
    MakeIntegerRowset(rowset, {{1, 10}});
    rowset.AcceptChanges();
    ASSERT_TRUE(rowset.DeleteRow(0).Ok());
    EXPECT_EQ(rowset.DeleteRow(0).Code, adErrNoCurrentRecord);
    EXPECT_EQ(rowset.SetValue(0, 1, I4(5).Raw()).Code, adErrNoCurrentRecord);
    EXPECT_EQ(ValueOf(rowset, 0), 10);
}

// Deleting ids 0, 3, ... 999 removes 334 of 1000 rows and leaves 666; VisibleRow and VisibleIndex
// must invert each other, and a deleted row has no index.
TEST(RowStates, VisibleIndexMapsBothWaysAfterDeletes) {
    Rowset rowset;
    std::vector<std::pair<LONG, LONG>> rows;
    for (LONG i = 0; i < 1000; ++i) {
        rows.emplace_back(i, i);
    }
    MakeIntegerRowset(rowset, rows);
    rowset.AcceptChanges();
    for (RowId row = 0; row < 1000; row += 3) {
        ASSERT_TRUE(rowset.DeleteRow(row).Ok());
    }
    ASSERT_EQ(rowset.VisibleCount(), 666u);
    for (size_t i = 0; i < rowset.VisibleCount(); ++i) {
        const RowId row = rowset.VisibleRow(i);
        ASSERT_NE(row % 3, 0u);
        ASSERT_EQ(rowset.VisibleIndex(row), i);
    }
    EXPECT_FALSE(rowset.VisibleIndex(3).has_value());
    const RowId added = rowset.AddRow();
    // A new row joins the cursor at the end.
    EXPECT_EQ(rowset.VisibleRow(rowset.VisibleCount() - 1), added);
}

// The order of edits (update, insert, delete) and the extreme integers must give the probe's file
// byte for byte.
TEST(RowStates, SaveAsAdoSavedTheSameEdits) {
    // Update row 1, keep row 3, insert row 4, delete row 2: the probes' flat_Integer_states.
    Rowset rowset;
    MakeIntegerRowset(rowset, {{1, -2147483647}, {2, -1}, {3, 0}});
    rowset.AcceptChanges();
    ASSERT_TRUE(rowset.SetValue(0, 1, I4(1).Raw()).Ok());
    const RowId inserted = rowset.AddRow();
    ASSERT_TRUE(rowset.SetValue(inserted, 0, I4(4).Raw()).Ok());
    ASSERT_TRUE(rowset.SetValue(inserted, 1, I4(2147483647).Raw()).Ok());
    ASSERT_TRUE(rowset.DeleteRow(1).Ok());
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(rowset, saved).Ok());
    EXPECT_EQ(saved, ReadAll(AdoFixture("exhaustive/flat_Integer_states.xml")));
}

// AcceptChanges is never called, so every row is still Inserted when saved; null, the empty string
// and a never-set column must each save as the fixture holds them.
TEST(RowStates, SaveNeverCommittedRowsAsOneInsertGroupWithForcedNulls) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("ID", adInteger, 0, adFldUnspecified).Ok());
    ASSERT_TRUE(rowset.AppendField("MAYBE_TEXT", adVarWChar, 40, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("MAYBE_INT", adInteger, 0, adFldIsNullable).Ok());
    RowId row = rowset.AddRow();
    ASSERT_TRUE(rowset.SetValue(row, 0, I4(1).Raw()).Ok());
    ASSERT_TRUE(rowset.SetValue(row, 1, OleVariant::Null().Raw()).Ok());
    row = rowset.AddRow();
    ASSERT_TRUE(rowset.SetValue(row, 0, I4(2).Raw()).Ok());
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_BSTR;
    empty.bstrVal = nullptr;  // the platform's empty string
    ASSERT_TRUE(rowset.SetValue(row, 1, empty).Ok());
    ASSERT_TRUE(rowset.SetValue(row, 2, I4(0).Raw()).Ok());
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(rowset, saved).Ok());
    EXPECT_EQ(saved, ReadAll(AdoFixture("generated/nulls.xml")));
}

// The chapter field is built by hand and added through AddField rather than AppendField. Its child
// rowset has no rows, yet the ids 7 and 9 are still listed in the order they were appended.
TEST(RowStates, ChaptersListTheirChildRows) {
    Rowset rowset;
    FieldDef chapter;
    chapter.Name = "Lines";
    chapter.Type = adChapter;
    chapter.Child = std::make_shared<Rowset>();
    ASSERT_TRUE(chapter.Child->AppendField("N", adInteger, 0, 0).Ok());
    rowset.AddField(std::move(chapter));
    const RowId parent = rowset.AppendStoredRow(RowStatus::Unchanged);
    EXPECT_TRUE(rowset.ChapterRows(parent, 0).empty());
    rowset.AppendChapterRow(parent, 0, 7);
    rowset.AppendChapterRow(parent, 0, 9);
    const auto rows = rowset.ChapterRows(parent, 0);
    EXPECT_EQ(std::vector<RowId>(rows.begin(), rows.end()), (std::vector<RowId>{7, 9}));
}

}  // namespace
