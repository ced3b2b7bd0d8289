// The program-side calls: what passes through _Recordset, and the messages of the errors
// they raise (ADO's description less its final period, else the system's text).

#include <stdlib.h>

#include <filesystem>

#include "RecordsetTestSupport.h"
#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"

namespace {

namespace fs = std::filesystem;

using RecordsetCalls = RecordsetTest;

// Runs the call and returns the message of the Exception it raises, or "(no error)" when it raises
// none, so that a call that wrongly succeeds still shows up in the comparison; exceptions of other
// types are not caught here.
template <class Call>
std::string MessageOf(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no error)";
}

TEST_F(RecordsetCalls, FabricateSaveAndLoadThroughTheCalls) {
    // mkdtemp rewrites the XXXXXX in the array itself, so afterwards pattern names the new
    // directory, which is removed at the end of the test.
    char pattern[] = "/tmp/recordset_calls_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/PedEnc.xml";
    {
        // The recordset that writes the file lives only in this scope, so it is released before
        // the file is opened again.
        ComPtr<_Recordset> rs = CoRecordset::Create();
        RecordsetAppendField(rs.Get(), "Número", adInteger, 4, adFldUnspecified);
        RecordsetAppendField(rs.Get(), "Cliente", adVarWChar, 30, adFldIsNullable);
        RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockBatchOptimistic);
        EXPECT_EQ(RecordsetState(rs.Get()), adStateOpen);
        EXPECT_TRUE(RecordsetSupports(rs.Get(), adUpdate));
        RecordsetAddNew(rs.Get());
        // The lowercase "número" finds the field appended as "Número", so name lookup ignores
        // case, including for the accented letter.
        SetFieldValue(RecordsetField(rs.Get(), "número").Get(), OleVariant::FromI4(15));
        SetFieldValue(RecordsetField(rs.Get(), 1).Get(), OleVariant::FromString(u"Pérez"));
        EXPECT_EQ(RecordsetEditMode(rs.Get()), adEditAdd);
        RecordsetUpdate(rs.Get());
        EXPECT_EQ(RecordsetRecordCount(rs.Get()), 1);
        RecordsetSave(rs.Get(), file, adPersistXML);
    }
    ComPtr<_Recordset> loaded = CoRecordset::Create();
    RecordsetOpenFile(loaded.Get(), file);
    EXPECT_EQ(RecordsetRecordCount(loaded.Get()), 1);
    // The recordset was saved with adLockBatchOptimistic, but after loading from the file its lock
    // type reads as adLockPessimistic.
    EXPECT_EQ(RecordsetLockType(loaded.Get()), adLockPessimistic);
    EXPECT_EQ(RecordsetFieldCount(loaded.Get()), 2);
    RecordsetFieldInfo info = FieldInfo(RecordsetField(loaded.Get(), 0).Get());
    EXPECT_EQ(info.Name, "Número");
    EXPECT_EQ(info.Type, adInteger);
    EXPECT_EQ(info.DefinedSize, 4);
    OleVariant name = FieldValue(RecordsetField(loaded.Get(), "Cliente").Get());
    ASSERT_EQ(name.Type(), VT_BSTR);
    EXPECT_EQ(BstrView(name.Raw().bstrVal), u"Pérez");
    // The added row was saved as a new record and still reports adRecNew after it is loaded back.
    EXPECT_EQ(RecordsetStatus(loaded.Get()), adRecNew);
    fs::remove_all(pattern);
}

// Each message is ADO's description with its final period removed.
TEST_F(RecordsetCalls, FailuresRaiseTheTrimmedDescription) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    EXPECT_EQ(MessageOf([&] { RecordsetRecordCount(rs.Get()); }),
              "Operation is not allowed when the object is closed");
    EXPECT_EQ(MessageOf([&] { RecordsetField(rs.Get(), "Nada"); }),
              "Item cannot be found in the collection that corresponds to the requested name or "
              "ordinal");
    RecordsetAppendField(rs.Get(), "ID", adInteger, 4, adFldUnspecified);
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockReadOnly);
    EXPECT_EQ(MessageOf([&] { RecordsetAddNew(rs.Get()); }),
              "Current Recordset does not support updating. This may be a limitation of the "
              "provider, or of the selected locktype");
    EXPECT_EQ(MessageOf([&] { RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockReadOnly); }),
              "Operation is not allowed when the object is open");
    // MoveNext at EOF is checked for its ADO error code, carried by an EOleException, instead of
    // for its message.
    try {
        RecordsetMoveNext(rs.Get());
        FAIL() << "MoveNext at EOF passed";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode, MakeHResult(0x800A0BCD));
    }
}

// A null recordset is refused with E_POINTER, raised as EOleSysError, both by the recordset calls
// and by the field calls.
TEST_F(RecordsetCalls, NilIsRefusedAsAnInvalidPointer) {
    try {
        RecordsetState(nullptr);
        FAIL() << "a nil recordset passed";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, E_POINTER);
    }
    EXPECT_THROW(FieldValue(nullptr), EOleSysError);
}

}  // namespace
