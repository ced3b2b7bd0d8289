// A snapshot saves what its recordset would have saved when it was taken, whatever the
// recordset does afterwards, and it may be saved on another thread meanwhile.

#include <string>
#include <thread>

#include "RecordsetTestSupport.h"
#include "ado/RecordsetCalls.h"
#include "ado/RecordsetSnapshot.h"
#include "base/Exception.h"
#include "tests/support/TempFolder.h"

namespace {

// A recordset whose rows stand in every state a save writes: kept, modified, inserted and
// deleted, with a row inserted and then deleted that no save shows.
ComPtr<_Recordset> RowsInEveryState(LockTypeEnum lockType) {
    ComPtr<_Recordset> rs = Fabricated(lockType);
    AddRow(rs.Get(), 1, u"Ana");
    AddRow(rs.Get(), 2, u"Bea");
    AddRow(rs.Get(), 3, u"Cora");
    RecordsetUpdateBatch(rs.Get());
    RecordsetMoveFirst(rs.Get());
    SetFieldValue(RecordsetField(rs.Get(), "Name").Get(), Text(u"Ana María"));
    RecordsetUpdate(rs.Get());
    RecordsetMoveNext(rs.Get());
    RecordsetDelete(rs.Get());
    AddRow(rs.Get(), 4, u"Dora");
    AddRow(rs.Get(), 5, u"Eva");
    RecordsetDelete(rs.Get());
    return rs;
}

TEST_F(RecordsetTest, ASnapshotSavesWhatTheRecordsetHeldWhenItWasTaken) {
    TempFolder folder;
    for (LockTypeEnum lockType : {adLockBatchOptimistic, adLockPessimistic}) {
        ComPtr<_Recordset> rs = RowsInEveryState(lockType);
        ComPtr<_Recordset> snapshot = RecordsetSnapshot(rs.Get());
        RecordsetSave(rs.Get(), folder.File("original.xml"), adPersistXML);

        // The original goes on changing; the snapshot is saved on another thread meanwhile.
        std::thread save([&] {
            CoInitialize(nullptr);
            RecordsetSave(snapshot.Get(), folder.File("snapshot.xml"), adPersistXML);
            snapshot = nullptr;
            CoUninitialize();
        });
        for (LONG id = 10; id < 200; ++id) {
            AddRow(rs.Get(), id, u"después");
        }
        save.join();

        EXPECT_EQ(ReadWholeFile(folder.File("snapshot.xml")),
                  ReadWholeFile(folder.File("original.xml")))
            << lockType;
        ComPtr<_Recordset> back = NewRecordset();
        RecordsetOpenFile(back.Get(), folder.File("snapshot.xml"));
        EXPECT_EQ(RecordsetRecordCount(back.Get()), 3) << "Ana María, Cora and Dora";
        EXPECT_TRUE(RecordsetSupports(back.Get(), adUpdate)) << lockType;
    }
}

TEST_F(RecordsetTest, ASnapshotOfAClosedRecordsetIsRefused) {
    ComPtr<_Recordset> closed = NewRecordset();
    try {
        RecordsetSnapshot(closed.Get());
        FAIL() << "a closed recordset has nothing to copy";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("closed"), std::string::npos) << e.Message;
    }
    EXPECT_THROW(RecordsetSnapshot(nullptr), Exception);
}

}  // namespace
