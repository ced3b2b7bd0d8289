// The data set's save: refused on a closed data set before any file is touched, the pending
// row settled first, the file replaced, ADO's XML whenever the extension says ".xml".

#include <gtest/gtest.h>

#include <functional>

#include "DbTestSupport.h"
#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "db/ADODataSet.h"

namespace {

// Each test gets its own temporary folder and a data set with no recordset, so it starts closed.
class SaveToFile : public ::testing::Test {
  protected:
    TempFolder folder;
    TADODataSet ds{"ADODSRenglon"};
};

TEST_F(SaveToFile, AClosedDataSetIsRefusedAndAnEarlierFileStaysUntouched) {
    std::string path = folder.File("PedRen.xml");
    WriteWholeFile(path, "earlier content");
    // ErrorOf yields the thrown message, and the file is checked afterwards to show nothing was
    // written.
    EXPECT_EQ(ErrorOf([&] { ds.SaveToFile(path, pfXML); }),
              "ADODSRenglon: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(ReadWholeFile(path), "earlier content");
}

TEST_F(SaveToFile, APendingEditIsPostedFirstAndIsInTheFile) {
    std::string path = folder.File("PedRen.xml");
    ds.SetRecordset(MakeLines(2));
    // Next moves to the second row, so only row 2 is edited; the save must post it first, leaving
    // the data set browsing and the 77 in the file.
    ds.Next();
    ds.Edit();
    ds.FieldByName("Cantidad").SetText("77");
    ds.SaveToFile(path, pfXML);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(RowsInFile(path), "1|A1|10|1.5\n2|A2|77|2.5\n");
}

TEST_F(SaveToFile, AnUntouchedNewRowIsDroppedNotSaved) {
    std::string path = folder.File("PedRen.xml");
    ds.SetRecordset(MakeLines(1));
    // An appended row with nothing typed in it is discarded by the save, so the count stays 1.
    ds.Append();
    ds.SaveToFile(path, pfXML);
    EXPECT_EQ(ds.RowCount(), 1);
    EXPECT_EQ(RowsInFile(path), "1|A1|10|1.5\n");
}

TEST_F(SaveToFile, ARefusedPostTouchesNoFile) {
    std::string path = folder.File("PedRen.xml");
    WriteWholeFile(path, "earlier content");
    ds.SetRecordset(MakeLines(1));
    ds.Append();
    ds.FieldByName("Articulo").SetText("typed");
    // Closing the recordset under the data set makes the post fail; the save then stops before
    // writing, and the insert and its typed text survive.
    RecordsetClose(ds.Recordset().Get());
    EXPECT_EQ(ErrorOf([&] { ds.SaveToFile(path, pfXML); }),
              "Operation is not allowed when the object is closed");
    EXPECT_EQ(ReadWholeFile(path), "earlier content");
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.FieldByName("Articulo").Text(), "typed");
}

TEST_F(SaveToFile, ReplacesTheFileEachTime) {
    std::string path = folder.File("PedRen.xml");
    WriteWholeFile(path, "earlier content");
    ds.SetRecordset(MakeLines(1));
    ds.SaveToFile(path, pfXML);
    EXPECT_EQ(RowsInFile(path), "1|A1|10|1.5\n");
    ds.Edit();
    ds.FieldByName("Articulo").SetText("B");
    // The second save overwrites the first file; its single row shows the new Articulo.
    ds.SaveToFile(path, pfXML);
    EXPECT_EQ(RowsInFile(path), "1|B|10|1.5\n");
}

// The format follows the extension whatever was asked; other names keep the format asked for.
struct FormatCase {
    const char* file;
    TPersistFormat asked;
    // true when the save succeeds and the file starts with "<xml".
    bool xmlWritten;
};

class SaveFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SaveFormat, IsXmlWheneverTheExtensionIsXmlInAnyCase) {
    TempFolder folder;
    TADODataSet ds("ADODSEncab");
    ds.SetRecordset(MakeLines(1));
    std::string path = folder.File(GetParam().file);
    std::string error = ErrorOf([&] { ds.SaveToFile(path, GetParam().asked); });
    if (GetParam().xmlWritten) {
        EXPECT_EQ(error, "");
        // rfind with position 0 only matches at the start, so this is a prefix test.
        EXPECT_EQ(ReadWholeFile(path).rfind("<xml", 0), 0u) << ReadWholeFile(path).substr(0, 40);
    } else {
        EXPECT_NE(error, "") << "the recordset writes no binary format";
        EXPECT_FALSE(FileExists(path));
    }
}

// Any case of ".xml" forces XML even if ADTG was asked for; ".dat" keeps the format asked for, and
// ADTG fails there; a bare "xml" has no extension, so it counts as another name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFormat,
    ::testing::Values(FormatCase{"PedEnc.xml", pfXML, true}, FormatCase{"PedEnc.XML", pfADTG, true},
                      FormatCase{"PedEnc.XmL", pfADTG, true}, FormatCase{"PedEnc.dat", pfXML, true},
                      FormatCase{"PedEnc.dat", pfADTG, false}, FormatCase{"xml", pfADTG, false}));

}  // namespace
