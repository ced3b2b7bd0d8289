// Open from a file and Save to one, through the recordset objects: ADO's own bytes for the
// pending changes of a fabricated recordset, a genuine file saved back unchanged, and a save
// of a closed recordset that leaves the file alone.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "RecordsetTestSupport.h"
#include "ado/AdoErrors.h"

namespace {

namespace fs = std::filesystem;

// Streams the whole file through its buffer in binary mode, so the bytes come back exactly as
// stored and can be compared with a fixture. A file that cannot be opened gives an empty string,
// and the comparison then fails instead of throwing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Binary mode writes the bytes unchanged, and any existing file is truncated first. The tests use
// it to plant known contents and then check that those contents stay.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The fixtures live in the "ado" subfolder of the directory named by the PEDIDOS_FIXTURES_DIR
// preprocessor macro.
const fs::path kFixtures = fs::path(PEDIDOS_FIXTURES_DIR) / "ado";

// Each test gets a fresh temporary directory of its own, and TearDown removes it, so files saved
// by one test never meet those of another.
class RecordsetFiles : public RecordsetTest {
  protected:
    void SetUp() override {
        RecordsetTest::SetUp();
        // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the pattern
        // must be a writable array and not a string literal. On failure it returns null, and the
        // ASSERT ends SetUp before dir_ is set.
        char pattern[] = "/tmp/recordset_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        RecordsetTest::TearDown();
    }

    fs::path dir_;
};

// Passes the path as UTF-16 text for Source and leaves ActiveConnection missing. It asks for a
// dynamic cursor, yet the genuine-file test shows the opened recordset reports a static one. The
// lock defaults to pessimistic.
HRESULT OpenFile(_Recordset* rs, const fs::path& path, LockTypeEnum lock = adLockPessimistic) {
    OleVariant source = Text(Utf8ToUtf16(path.string()));
    return rs->Open(source.Raw(), OleVariant::Missing().Raw(), adOpenDynamic, lock, 0);
}

// Every file save in these tests uses the XML persistence format.
HRESULT SaveFile(_Recordset* rs, const fs::path& path) {
    return rs->Save(Text(Utf8ToUtf16(path.string())).Raw(), adPersistXML);
}

// An ASSERT inside a helper returns only from the helper, so a failed put is recorded but the
// calling test carries on.
void PutI4(_Recordset* rs, std::u16string_view field, LONG value) {
    ASSERT_EQ(FieldAt(rs, Text(field))->put_Value(OleVariant::FromI4(value).Raw()), S_OK);
}

// EXPECT is used here because ASSERT cannot appear in a function that returns a value. A value
// that is not VT_I4, such as Null, reads as -999, which no expectation here uses.
LONG GetI4(_Recordset* rs, std::u16string_view field) {
    OleVariant v;
    EXPECT_EQ(FieldAt(rs, Text(field))->get_Value(v.Ptr()), S_OK);
    return v.Type() == VT_I4 ? v.Raw().lVal : -999;
}

TEST_F(RecordsetFiles, PendingChangesOfAFabricatedRecordsetSaveAsAdoWritesThem) {
    // The changes behind ADO's own file: update row 1, keep row 3, insert row 4, delete row 2.
    ComPtr<_Recordset> rs = NewRecordset();
    // Both fields are 4-byte integers, and only VALUE_FIELD is nullable. Appending them while the
    // recordset is closed defines its shape for the fabricating Open below.
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    OleVariant missing = OleVariant::Missing();
    ASSERT_EQ(
        fields->Append(Text(u"ID").Raw().bstrVal, adInteger, 4, adFldUnspecified, missing.Raw()),
        S_OK);
    ASSERT_EQ(fields->Append(Text(u"VALUE_FIELD").Raw().bstrVal, adInteger, 4, adFldIsNullable,
                             missing.Raw()),
              S_OK);
    // Opening with a missing source and connection fabricates an empty recordset. Batch-optimistic
    // locking keeps later changes pending until UpdateBatch, so the save writes them as changes
    // and not as plain rows.
    ASSERT_EQ(rs->Open(missing.Raw(), missing.Raw(), adOpenStatic, adLockBatchOptimistic, -1),
              S_OK);
    // Rows 1, 2 and 3 get -2147483647, -1 and 0. Row 4 below gets 2147483647, so both ends of the
    // integer range reach the file.
    const LONG values[] = {-2147483647, -1, 0};
    for (LONG i = 0; i < 3; ++i) {
        ASSERT_EQ(rs->AddNew(missing.Raw(), missing.Raw()), S_OK);
        PutI4(rs.Get(), u"ID", i + 1);
        PutI4(rs.Get(), u"VALUE_FIELD", values[i]);
    }
    // UpdateBatch commits the three inserts, so they become the base rows. After it, row 1's value
    // becomes 1 (its original stays -2147483647), row 2 is deleted, and row 4 is left in add mode
    // without Update.
    ASSERT_EQ(rs->UpdateBatch(adAffectAll), S_OK);
    ASSERT_EQ(rs->MoveFirst(), S_OK);
    PutI4(rs.Get(), u"VALUE_FIELD", 1);
    ASSERT_EQ(rs->MoveNext(), S_OK);
    ASSERT_EQ(rs->Delete(adAffectCurrent), S_OK);
    ASSERT_EQ(rs->AddNew(missing.Raw(), missing.Raw()), S_OK);
    PutI4(rs.Get(), u"ID", 4);
    PutI4(rs.Get(), u"VALUE_FIELD", 2147483647);

    // Save updates the pending row first and leaves the first row current.
    ASSERT_EQ(SaveFile(rs.Get(), dir_ / "states.xml"), S_OK);
    // The save must match ADO's own file byte for byte.
    EXPECT_EQ(ReadAll(dir_ / "states.xml"),
              ReadAll(kFixtures / "exhaustive" / "flat_Integer_states.xml"));
    LONG position = 0;
    rs->get_AbsolutePosition(&position);
    EXPECT_EQ(position, 1);
    // mode starts as adEditAdd, so a getter that wrote nothing could not pass as adEditNone.
    EditModeEnum mode = adEditAdd;
    rs->get_EditMode(&mode);
    EXPECT_EQ(mode, adEditNone);
}

TEST_F(RecordsetFiles, GenuineFileOpensAndSavesBackUnchanged) {
    const fs::path fixture = kFixtures / "exhaustive" / "flat_Integer_states.xml";
    ComPtr<_Recordset> rs = NewRecordset();
    ASSERT_EQ(OpenFile(rs.Get(), fixture), S_OK) << TakeErrorDescription();
    LONG count = 0;
    rs->get_RecordCount(&count);
    EXPECT_EQ(count, 3);  // the deleted row is not visible
    // After Open the first row is current. It shows the pending value 1, while OriginalValue gives
    // back -2147483647 from the file, and its status is modified.
    EXPECT_EQ(GetI4(rs.Get(), u"VALUE_FIELD"), 1);
    OleVariant original;
    FieldAt(rs.Get(), Text(u"VALUE_FIELD"))->get_OriginalValue(original.Ptr());
    EXPECT_EQ(original.Raw().lVal, -2147483647);
    LONG status = 0;
    rs->get_Status(&status);
    EXPECT_EQ(status, adRecModified);
    // The cursor starts unspecified, so only a real answer of static passes, even though OpenFile
    // asked for a dynamic cursor.
    CursorTypeEnum cursor = adOpenUnspecified;
    rs->get_CursorType(&cursor);
    EXPECT_EQ(cursor, adOpenStatic);

    // Saving an unedited recordset reproduces the fixture exactly, pending change markup included.
    ASSERT_EQ(SaveFile(rs.Get(), dir_ / "copy.xml"), S_OK);
    EXPECT_EQ(ReadAll(dir_ / "copy.xml"), ReadAll(fixture));
    // Without a destination the file saved last is written again.
    ASSERT_EQ(rs->Save(OleVariant::Missing().Raw(), adPersistXML), S_OK);
    EXPECT_EQ(ReadAll(dir_ / "copy.xml"), ReadAll(fixture));
}

TEST_F(RecordsetFiles, AcceptedChangesSaveAsPlainRows) {
    ComPtr<_Recordset> rs = NewRecordset();
    ASSERT_EQ(OpenFile(rs.Get(), kFixtures / "exhaustive" / "flat_Integer_states.xml"), S_OK)
        << TakeErrorDescription();
    // UpdateBatch accepts every pending change, so the save carries no update, insert or delete
    // markers. Row 4 is written as an ordinary row, and rows 1, 3 and 4 remain on reopening.
    ASSERT_EQ(rs->UpdateBatch(adAffectAll), S_OK);
    ASSERT_EQ(SaveFile(rs.Get(), dir_ / "plain.xml"), S_OK);
    std::string saved = ReadAll(dir_ / "plain.xml");
    EXPECT_EQ(saved.find("rs:update"), std::string::npos);
    EXPECT_EQ(saved.find("rs:insert"), std::string::npos);
    EXPECT_EQ(saved.find("rs:delete"), std::string::npos);
    EXPECT_NE(saved.find("<z:row ID='4' VALUE_FIELD='2147483647'/>"), std::string::npos);

    ComPtr<_Recordset> again = NewRecordset();
    ASSERT_EQ(OpenFile(again.Get(), dir_ / "plain.xml"), S_OK);
    LONG count = 0;
    again->get_RecordCount(&count);
    EXPECT_EQ(count, 3);
}

// Saving a closed recordset must fail with ObjectClosed and its message, and the planted contents
// must survive.
TEST_F(RecordsetFiles, SaveOfAClosedRecordsetLeavesTheFileAlone) {
    const fs::path target = dir_ / "PedResult.xml";
    WriteAll(target, "earlier contents");
    ComPtr<_Recordset> rs = Fabricated();
    ASSERT_EQ(rs->Close(), S_OK);
    EXPECT_EQ(SaveFile(rs.Get(), target), AdoErrorCode(AdoError::ObjectClosed));
    EXPECT_EQ(TakeErrorDescription(), "Operation is not allowed when the object is closed.");
    EXPECT_EQ(ReadAll(target), "earlier contents");
    // The binary format is refused before the file is touched as well.
    ComPtr<_Recordset> open = Fabricated();
    // The ADTG format is refused with FeatureNotAvailable even on an open recordset, and the
    // target still holds its old contents.
    EXPECT_EQ(open->Save(Text(Utf8ToUtf16(target.string())).Raw(), adPersistADTG),
              AdoErrorCode(AdoError::FeatureNotAvailable));
    EXPECT_EQ(ReadAll(target), "earlier contents");
}

// A file that is not a persisted recordset fails with E_FAIL and the NotARecordset description.
// The recordset stays closed, and the field appended beforehand is still there.
TEST_F(RecordsetFiles, RefusedFileLeavesTheRecordsetClosedWithItsFields) {
    WriteAll(dir_ / "not-a-recordset.xml", "<html><body>hello</body></html>");
    ComPtr<_Recordset> rs = NewRecordset();
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    ASSERT_EQ(fields->Append(Text(u"Kept").Raw().bstrVal, adInteger, 4, adFldUnspecified,
                             OleVariant::Missing().Raw()),
              S_OK);
    EXPECT_EQ(OpenFile(rs.Get(), dir_ / "not-a-recordset.xml"), E_FAIL);
    EXPECT_EQ(TakeErrorDescription(), AdoErrorDescription(AdoError::NotARecordset));
    LONG state = -1;
    rs->get_State(&state);
    EXPECT_EQ(state, adStateClosed);
    LONG count = 0;
    fields->get_Count(&count);
    EXPECT_EQ(count, 1);

    // For a file that does not exist, only failure and some description are required, not a
    // particular code.
    EXPECT_TRUE(FAILED(OpenFile(rs.Get(), dir_ / "missing.xml")));
    EXPECT_FALSE(TakeErrorDescription().empty());
    rs->get_State(&state);
    EXPECT_EQ(state, adStateClosed);
}

// A FIFO and a directory stand under names the recordset would open. Each must be refused with
// OpeningFile and must not block waiting for data.
TEST_F(RecordsetFiles, APipeOrAFolderInPlaceOfTheFileIsRefusedAtOnce) {
    const fs::path pipe = dir_ / "PedEnc.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir_ / "PedRen.xml");
    for (const fs::path& path : {pipe, dir_ / "PedRen.xml"}) {
        // SCOPED_TRACE labels any failure in this iteration with the file name.
        SCOPED_TRACE(path.filename().string());
        // On its own thread, so that an open which waits for a writer fails the test instead
        // of hanging it: the test then opens the writing end itself to let it go.
        std::future<HRESULT> opened = std::async(std::launch::async, [&] {
            // The worker thread initializes COM for itself. It drops the recordset before
            // CoUninitialize, so no object outlives the thread's COM initialization.
            CoInitialize(nullptr);
            ComPtr<_Recordset> rs = NewRecordset();
            const HRESULT hr = OpenFile(rs.Get(), path);
            const std::string description = TakeErrorDescription();
            rs = nullptr;
            CoUninitialize();
            // hr passes through only when the description matches. Otherwise S_OK comes back, so a
            // wrong message fails the check below just as a wrong code does.
            return description == "File could not be opened." ? hr : S_OK;
        });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "opening waits for a writer";
            // Opening the FIFO's write end lets a reader blocked in open continue. The worker can
            // then finish, and wait() returns instead of leaving the thread behind.
            const int writer = open(pipe.c_str(), O_WRONLY);
            close(writer);
            opened.wait();
            continue;
        }
        EXPECT_EQ(opened.get(), AdoErrorCode(AdoError::OpeningFile));
    }
}

// Fields that came from a file are dropped by Close, unlike fields appended by hand. The count
// falls to 0, and a Field taken before Close then answers ObjectNotValid.
TEST_F(RecordsetFiles, ClosingAFileRecordsetForgetsItsFields) {
    ComPtr<_Recordset> rs = NewRecordset();
    ASSERT_EQ(OpenFile(rs.Get(), kFixtures / "exhaustive" / "flat_Integer_states.xml"), S_OK)
        << TakeErrorDescription();
    ComPtr<Field> field = FieldAt(rs.Get(), Text(u"ID"));
    ASSERT_EQ(rs->Close(), S_OK);
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    LONG count = -1;
    fields->get_Count(&count);
    EXPECT_EQ(count, 0);
    DataTypeEnum type = adEmpty;
    EXPECT_EQ(field->get_Type(&type), AdoErrorCode(AdoError::ObjectNotValid));
}

TEST_F(RecordsetFiles, ChapterValueIsARecordsetOfTheChildRows) {
    ComPtr<_Recordset> rs = NewRecordset();
    ASSERT_EQ(OpenFile(rs.Get(), kFixtures / "shape" / "orders_lines_composite_shape.xml"), S_OK)
        << TakeErrorDescription();
    // The Lines field is a chapter column. Its value is a dispatch pointer that is queried for
    // _Recordset to reach the child rows of the current order.
    ComPtr<Field> lines = FieldAt(rs.Get(), Text(u"Lines"));
    ASSERT_TRUE(lines);
    DataTypeEnum type = adEmpty;
    lines->get_Type(&type);
    EXPECT_EQ(type, adChapter);
    OleVariant value;
    ASSERT_EQ(lines->get_Value(value.Ptr()), S_OK);
    ASSERT_EQ(value.Type(), VT_DISPATCH);
    ComPtr<_Recordset> child = ComPtr<_Recordset>::QueryFrom(value.Raw().pdispVal);
    ASSERT_TRUE(child);
    LONG count = 0;
    child->get_RecordCount(&count);
    EXPECT_EQ(count, 3);
    // The first order's child holds three lines for order 100001.
    EXPECT_EQ(GetI4(child.Get(), u"OrderId"), 100001);
    ASSERT_EQ(child->MoveLast(), S_OK);
    OleVariant lineId;
    FieldAt(child.Get(), Text(u"LineId"))->get_Value(lineId.Ptr());
    OleVariant text;
    // Converting LineId to text keeps the check independent of which numeric variant type the
    // field returns.
    ASSERT_EQ(VariantChangeType(text.Ptr(), lineId.Ptr(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(text.Raw().bstrVal), u"1000013");
    VARIANT_BOOL updatable = VARIANT_TRUE;
    // updatable starts true, so only a real false passes, showing that the child rows are
    // read-only.
    child->Supports(adUpdate, &updatable);
    EXPECT_EQ(updatable, VARIANT_FALSE);

    // The chapter value follows the current parent row. After MoveNext, reading it again gives the
    // child rows of order 100002.
    ASSERT_EQ(rs->MoveNext(), S_OK);
    ASSERT_EQ(lines->get_Value(value.ReleaseAndGetAddressOf()), S_OK);
    child = ComPtr<_Recordset>::QueryFrom(value.Raw().pdispVal);
    EXPECT_EQ(GetI4(child.Get(), u"OrderId"), 100002);
}

}  // namespace
