// The row changes a data set tells: every posted edit and new row and every deleted row, with
// the values on both sides, to its links even while the controls are suspended; a journal
// takes them back exactly; and a row left null where a field must have a value is refused
// when posted, so every saved file loads again.

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "db/ADODataSet.h"
#include "db/ChangeJournal.h"

namespace {

// Each change heard, as "Edited 2: A2>B2" (the record's position and the values that
// changed), "Added 3: |N|5|" and "Deleted 1: 1|A1|10|1.5".
class ChangeLink : public TDataLink {
  public:
    // One line per change, in the order the changes arrive.
    std::vector<std::string> heard;

  protected:
    void RowChanged(const TRowChange& change) override {
        // A null value, or one that cannot be turned into text, shows as an empty string.
        // Conversion uses the US English locale (0x0409), so 1.5 prints with a dot.
        auto text = [](const std::vector<OleVariant>& values, size_t i) {
            OleVariant shown;
            if (values[i].IsNull() ||
                FAILED(VariantChangeTypeEx(shown.Ptr(), values[i].Ptr(), 0x0409, 0, VT_BSTR))) {
                return std::string();
            }
            return Utf16ToAnsi(BstrView(shown.Raw().bstrVal));
        };
        auto row = [&](const std::vector<OleVariant>& values) {
            std::string out;
            for (size_t i = 0; i < values.size(); ++i) {
                out += (i ? "|" : "") + text(values, i);
            }
            return out;
        };
        switch (change.kind) {
            case TRowChange::Kind::Edited: {
                std::string out = "Edited:";
                // Only the fields whose text differs are listed, each as before>after, so Edit
                // followed by a Post that changed nothing would show no pairs.
                for (size_t i = 0; i < change.after.size(); ++i) {
                    if (text(change.before, i) != text(change.after, i)) {
                        out += " " + text(change.before, i) + ">" + text(change.after, i);
                    }
                }
                // wasUnchanged marks an edit of a row that had no pending change before it.
                heard.push_back(out + (change.wasUnchanged ? " (was unchanged)" : ""));
                break;
            }
            case TRowChange::Kind::Added:
                heard.push_back("Added: " + row(change.after));
                break;
            case TRowChange::Kind::Deleted:
                heard.push_back("Deleted: " + row(change.before));
                break;
        }
    }
};

class RowChanges : public ::testing::Test {
  protected:
    void SetUp() override {
        // Rows as a load gives them: no pending change.
        ComPtr<_Recordset> rs = MakeLines(3);
        // Clearing the pending changes first lets the first edit of a row be told as "was
        // unchanged".
        RecordsetUpdateBatch(rs.Get());
        ds.SetRecordset(rs);
        source.SetDataSet(&ds);
        link.SetDataSource(&source);
    }
    // Detaching the link before the members are destroyed stops any change being delivered to a
    // half-destroyed fixture.
    void TearDown() override { link.SetDataSource(nullptr); }

    TADODataSet ds{"ADODSRenglon"};
    TDataSource source;
    ChangeLink link;
};

TEST_F(RowChanges, EveryPostedEditNewRowAndDeleteIsToldWithItsValuesEvenWhileSuspended) {
    ds.DisableControls();
    ds.MoveTo(1);
    ds.Edit();
    ds.FieldByName("Articulo").SetText("B2");
    ds.Post();
    ds.Edit();
    ds.FieldByName("Cantidad").SetText("21");
    ds.Post();
    ds.Edit();
    // An Edit followed by a Post with nothing typed adds no entry to the expected list.
    ds.Post();  // nothing typed: nothing changed
    ds.Append();
    ds.FieldByName("Articulo").SetText("N");
    ds.FieldByName("Cantidad").SetText("5");
    ds.Post();
    ds.First();
    // First then Delete removes row 0, which is told with all four of its values.
    ds.Delete();
    ds.EnableControls();
    EXPECT_EQ(link.heard,
              (std::vector<std::string>{"Edited: A2>B2 (was unchanged)", "Edited: 20>21",
                                        "Added: |N|5|", "Deleted: 1|A1|10|1.5"}));
}

TEST_F(RowChanges, AJournalTakesEditsAndNewRowsBackExactlyAndDeletedRowsComeBackAtTheEnd) {
    TempFolder folder;
    ds.SaveToFile(folder.File("before.xml"), pfXML);
    const std::string before = RecordsetRows(ds.Recordset().Get());
    {
        ChangeJournal journal(ds);
        // Rows 0, 2 and 0 give three edits. The appended row and its later edit make the five
        // changes checked below.
        for (int row : {0, 2, 0}) {
            ds.MoveTo(row);
            ds.Edit();
            ds.FieldByName("Articulo").SetText("E" + std::to_string(row));
            ds.Post();
        }
        ds.Append();
        ds.FieldByName("Renglon").SetText("9");
        ds.Post();
        ds.Edit();
        ds.FieldByName("Articulo").SetText("nueva");
        ds.Post();
        ASSERT_EQ(journal.Changes().size(), 5u);
        journal.Revert();
        EXPECT_TRUE(journal.Changes().empty());
    }
    EXPECT_EQ(RecordsetRows(ds.Recordset().Get()), before);
    ds.SaveToFile(folder.File("after.xml"), pfXML);
    // The journal has reverted, and the saved file matches the one from before, byte for byte.
    EXPECT_EQ(ReadWholeFile(folder.File("after.xml")), ReadWholeFile(folder.File("before.xml")))
        << "the rows are unchanged in the recordset's eyes too";

    ChangeJournal journal(ds);
    ds.MoveTo(0);
    ds.Delete();
    journal.Revert();
    // Taking back a delete brings row 1 back after the other two rows, not at its old position.
    EXPECT_EQ(RecordsetRows(ds.Recordset().Get()), "2|A2|20|2.5\n3|A3|30|3.5\n1|A1|10|1.5\n");
    EXPECT_EQ(link.heard.size(), 12u) << "taking back is told as well: 5, 5 back, 1, 1 back";
}

TEST(RequiredFields, ARowLeftNullWhereAFieldMustHaveAValueIsRefusedAndStaysAsTyped) {
    std::vector<FieldSpec> fields = LineFields();
    fields[1].attributes = 0;  // Articulo must have a value
    TempFolder folder;
    TADODataSet ds("ADODSRenglon");
    ds.SetRecordset(MakeRecordset(fields, {{"1", "A1", "10", "1.5"}}));
    struct Case {
        const char* what;
        std::function<void()> type;
    };
    const Case cases[] = {
        {"a new row never given one",
         [&] {
             ds.Append();
             ds.FieldByName("Renglon").SetText("2");
         }},
        {"an existing row cleared",
         [&] {
             ds.First();
             ds.Edit();
             ds.FieldByName("Articulo").SetText("");
         }},
    };
    for (const Case& c : cases) {
        c.type();
        // Post raises the required-field error and leaves the data set out of Browse, so the typed
        // row is kept as typed.
        EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "Field 'Articulo' must have a value") << c.what;
        EXPECT_NE(ds.State(), dsBrowse) << c.what;
        // A save attempted while the refused row is still pending raises the same error.
        EXPECT_EQ(ErrorOf([&] { ds.SaveToFile(folder.File("refused.xml"), pfXML); }),
                  "Field 'Articulo' must have a value")
            << c.what;
        // Cancel drops the refused row before the next case starts.
        ds.Cancel();
    }
    ds.Append();
    ds.FieldByName("Articulo").SetText("A2");
    ds.Post();
    ds.SaveToFile(folder.File("saved.xml"), pfXML);
    // Only Articulo is required, so a row with the other fields null posts, saves and reads back
    // with empty values.
    EXPECT_EQ(RowsInFile(folder.File("saved.xml")), "1|A1|10|1.5\n|A2||\n") << "it loads again";
}

}  // namespace
