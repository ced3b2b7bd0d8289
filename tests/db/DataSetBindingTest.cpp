// Binding a recordset to a data set, step by step, and suspending the controls: what the
// data set holds afterwards and the events its data source passes on, as one string.

#include <gtest/gtest.h>

#include <functional>

#include "DbTestSupport.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "db/ADODataSet.h"

namespace {

// Each test gets a fresh, closed data set and a recorder of what its data source passes on.
class Binding : public ::testing::Test {
  protected:
    // The name prefixes this data set's error texts, as in "ADODSEncab: Recordset is not open".
    TADODataSet ds{"ADODSEncab"};
    // events is declared after ds, so it is built after ds and destroyed before it.
    RecordingSource events{ds};
};

TEST_F(Binding, NilOnAClosedDataSetChangesNothing) {
    // Unbinding a data set that is already closed raises nothing and sends no event.
    EXPECT_EQ(ErrorOf([&] { ds.SetRecordset(nullptr); }), "");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(events.Log(), "");
}

TEST_F(Binding, OpensOnTheVeryRecordsetWithItsOwnReference) {
    ComPtr<_Recordset> rs = MakeLines(3);
    ULONG before = RefCount(rs.Get());
    ds.SetRecordset(rs);
    EXPECT_EQ(ds.Recordset().Get(), rs.Get());
    // The data set keeps the very object and adds exactly one reference: the count goes from
    // before to before + 1, and Recordset() returns the same pointer.
    EXPECT_EQ(RefCount(rs.Get()), before + 1);
    // Opening sends a single ActiveChanged in Browse state, with no separate layout or state
    // events.
    EXPECT_EQ(events.Log(), "ActiveChanged(Browse)");
    ASSERT_EQ(ds.FieldCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        names.push_back(ds.Fields(i).FieldName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Renglon", "Articulo", "Cantidad", "Precio"}));
    EXPECT_EQ(ds.RowCount(), 3);
    EXPECT_EQ(ds.CurrentRow(), 0);
    EXPECT_EQ(ds.CellText(2, 1), "A3");

    ds.SetRecordset(nullptr);
    EXPECT_EQ(RefCount(rs.Get()), before);
    EXPECT_EQ(RecordsetState(rs.Get()), adStateOpen) << "the recordset itself stays open";
    // Unbinding gives back exactly the one reference and tells the controls the data set is
    // inactive, while the recordset itself stays open.
    EXPECT_EQ(events.Log(), "ActiveChanged(Browse) ActiveChanged(Inactive)");
}

TEST_F(Binding, AnotherRecordsetClosesFirstThenOpens) {
    ComPtr<_Recordset> first = MakeLines(1);
    ComPtr<_Recordset> second = MakeLines(2);
    ds.SetRecordset(first);
    events.Clear();
    ds.SetRecordset(second);
    // Clearing the log after the first binding leaves only the switch: first Inactive, then
    // Browse.
    EXPECT_EQ(events.Log(), "ActiveChanged(Inactive) ActiveChanged(Browse)");
    EXPECT_EQ(ds.RowCount(), 2);
}

TEST_F(Binding, AClosedRecordsetIsRefusedAndLeavesTheDataSetClosed) {
    ComPtr<_Recordset> shown = MakeLines(2);
    ULONG before = RefCount(shown.Get());
    ds.SetRecordset(shown);
    events.Clear();
    // The refused binding has already closed the data set, so the earlier recordset is released
    // and a single Inactive is logged even though the call raised.
    EXPECT_EQ(ErrorOf([&] { ds.SetRecordset(MakeClosedRecordset()); }),
              "ADODSEncab: Recordset is not open");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RowCount(), 0);
    EXPECT_EQ(ds.Recordset(), nullptr);
    EXPECT_EQ(RefCount(shown.Get()), before) << "the recordset shown before was released";
    EXPECT_EQ(events.Log(), "ActiveChanged(Inactive)");
}

TEST_F(Binding, TheSameRecordsetAgainKeepsPostedRowsAndDropsTheUnpostedEdit) {
    ComPtr<_Recordset> rs = MakeLines(2);
    ds.SetRecordset(rs);
    ds.Edit();
    ds.FieldByName("Articulo").SetText("posted");
    ds.Post();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Articulo").SetText("typed");
    events.Clear();

    // Binding the same recordset again acts as a close and an open. Row 0 keeps "posted" because
    // Post wrote it into the recordset. Row 1's unposted "typed" is dropped, the state returns to
    // Browse, and the current row returns to 0.
    ds.SetRecordset(ds.Recordset());
    EXPECT_EQ(events.Log(), "ActiveChanged(Inactive) ActiveChanged(Browse)");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.CellText(0, 1), "posted");
    EXPECT_EQ(ds.CellText(1, 1), "A2");
    EXPECT_EQ(ds.CurrentRow(), 0);
}

TEST_F(Binding, TheDataSetKeepsShowingARecordsetItsCallerLetGo) {
    ComPtr<_Recordset> rs = MakeLines(2);
    ds.SetRecordset(rs);
    _Recordset* object = rs.Get();
    rs = nullptr;  // the window's field set to nil
    // A count of 1 after the caller lets go means the data set's own reference alone keeps the
    // recordset alive, and edits still post into it.
    EXPECT_EQ(RefCount(object), 1u);
    ds.Edit();
    ds.FieldByName("Cantidad").SetText("7");
    ds.Post();
    EXPECT_EQ(ds.CellText(0, 2), "7");
}

// A recordset that says it is open but cannot hand out its fields.
class BrokenRecordset : public _Recordset {
  public:
    // Only IUnknown, IDispatch and _Recordset are answered, each with this same object and one
    // more reference. Any other interface gets a null pointer and E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == _Recordset::Iid) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counts references without ever deleting, because the test owns the object on its stack and
    // reads refs afterwards.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // get_Fields fails while get_State below reports the recordset open, so a binding passes the
    // open check and then fails when it reads the fields.
    HRESULT get_Fields(Fields**) override { return E_OUTOFMEMORY; }
    HRESULT get_State(LONG* state) override {
        *state = adStateOpen;
        return S_OK;
    }
    // Every remaining member answers E_NOTIMPL, so any further call a binding makes on this object
    // fails.
    HRESULT get_RecordCount(LONG*) override { return E_NOTIMPL; }
    HRESULT Supports(CursorOptionEnum, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_BOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_EOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT MoveFirst() override { return E_NOTIMPL; }
    HRESULT MoveLast() override { return E_NOTIMPL; }
    HRESULT MoveNext() override { return E_NOTIMPL; }
    HRESULT MovePrevious() override { return E_NOTIMPL; }
    HRESULT Move(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_AbsolutePosition(LONG*) override { return E_NOTIMPL; }
    HRESULT put_AbsolutePosition(LONG) override { return E_NOTIMPL; }
    HRESULT get_Bookmark(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Bookmark(VARIANT) override { return E_NOTIMPL; }
    HRESULT AddNew(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT Update(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT CancelUpdate() override { return E_NOTIMPL; }
    HRESULT Delete(AffectEnum) override { return E_NOTIMPL; }
    HRESULT get_EditMode(EditModeEnum*) override { return E_NOTIMPL; }
    HRESULT get_Status(LONG*) override { return E_NOTIMPL; }
    HRESULT get_LockType(LockTypeEnum*) override { return E_NOTIMPL; }
    HRESULT put_LockType(LockTypeEnum) override { return E_NOTIMPL; }
    HRESULT get_CursorType(CursorTypeEnum*) override { return E_NOTIMPL; }
    HRESULT put_CursorType(CursorTypeEnum) override { return E_NOTIMPL; }
    HRESULT get_CursorLocation(CursorLocationEnum*) override { return E_NOTIMPL; }
    HRESULT put_CursorLocation(CursorLocationEnum) override { return E_NOTIMPL; }
    HRESULT Open(VARIANT, VARIANT, CursorTypeEnum, LockTypeEnum, LONG) override {
        return E_NOTIMPL;
    }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT Save(VARIANT, PersistFormatEnum) override { return E_NOTIMPL; }
    HRESULT UpdateBatch(AffectEnum) override { return E_NOTIMPL; }
    HRESULT CancelBatch(AffectEnum) override { return E_NOTIMPL; }

    // Starts at 1, the test's own hold on the object, so a count back at 1 means the data set kept
    // nothing.
    ULONG refs = 1;
};

TEST_F(Binding, AFailureToOpenClosesTheDataSetAgainAndPassesTheErrorOn) {
    BrokenRecordset broken;
    std::string error = ErrorOf([&] { ds.SetRecordset(ComPtr<_Recordset>(&broken)); });
    EXPECT_NE(error, "");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(broken.refs, 1u) << "no reference kept";
    // The data set was closed before the attempt and is closed after it, so no event is sent at
    // all.
    EXPECT_EQ(events.Log(), "");
}

TEST_F(Binding, DestroyingTheDataSetReleasesItsReferenceAndTellsTheControls) {
    ComPtr<_Recordset> rs = MakeLines(1);
    ULONG before = RefCount(rs.Get());
    auto dataSet = std::make_unique<TADODataSet>("ADODSRenglon");
    RecordingSource watcher(*dataSet);
    dataSet->SetRecordset(rs);
    watcher.Clear();
    // Resetting the unique_ptr runs the data set's destructor while the watcher still lives. The
    // destructor gives the reference back, detaches the data source, and sends one Inactive.
    dataSet.reset();
    EXPECT_EQ(RefCount(rs.Get()), before);
    EXPECT_EQ(watcher.source.DataSet(), nullptr);
    EXPECT_EQ(watcher.Log(), "ActiveChanged(Inactive)");
}

// Suspensions: each case runs its steps on a data set showing two rows, then reads the log.
struct SuspensionCase {
    const char* name;
    // The steps run on a data set already showing two rows. The event log starts only after that
    // binding, so the log string holds just what the steps cause.
    std::function<void(TADODataSet&)> steps;
    const char* log;
};

class Suspension : public ::testing::TestWithParam<SuspensionCase> {};

TEST_P(Suspension, BringsTheControlsUpToDateInOneStep) {
    TADODataSet ds("ADODSEncab");
    ds.SetRecordset(MakeLines(2));
    // The recorder is created after the binding, so the binding's own ActiveChanged never appears
    // in the log.
    RecordingSource events(ds);
    GetParam().steps(ds);
    EXPECT_EQ(events.Log(), GetParam().log);
}

// Each case's name becomes its test name through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Cases, Suspension,
    ::testing::Values(SuspensionCase{"NothingHappened",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         // Even a suspension with nothing in it ends with one
                                         // DataSetChanged.
                                         ds.EnableControls();
                                     },
                                     "DataSetChanged(Browse)"},
                      SuspensionCase{"RowMovesAreHeldBack",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         ds.Next();
                                         ds.Edit();
                                         ds.FieldByName("Articulo").SetText("x");
                                         ds.Post();
                                         // The move is not reported while suspended. Post still
                                         // asks for typed data, which logs UpdateData(Edit), and
                                         // resuming sends one DataSetChanged in Browse.
                                         ds.EnableControls();
                                     },
                                     "UpdateData(Edit) DataSetChanged(Browse)"},
                      SuspensionCase{"ABindingRefreshesTheLayout",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         // A binding made while suspended is reported on resume as
                                         // LayoutChanged, not DataSetChanged.
                                         ds.SetRecordset(MakeLines(5));
                                         ds.EnableControls();
                                     },
                                     "LayoutChanged(Browse)"},
                      SuspensionCase{"ReopeningTheSameRecordsetRefreshesTheLayout",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         ds.SetRecordset(ds.Recordset());
                                         ds.EnableControls();
                                     },
                                     "LayoutChanged(Browse)"},
                      SuspensionCase{"ClosingRefreshesTheLayout",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         // Closing while suspended is reported the same way, with
                                         // the Inactive state.
                                         ds.SetRecordset(nullptr);
                                         ds.EnableControls();
                                     },
                                     "LayoutChanged(Inactive)"},
                      SuspensionCase{"NestedSuspensionsRefreshOnlyAtTheLast",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         ds.DisableControls();
                                         ds.SetRecordset(MakeLines(1));
                                         ds.EnableControls();
                                         ds.Next();  // still suspended: nothing
                                         // Two disables need two enables. The inner enable and the
                                         // Next after it stay silent, and the whole run gives one
                                         // LayoutChanged.
                                         ds.EnableControls();
                                     },
                                     "LayoutChanged(Browse)"},
                      SuspensionCase{"AnExtraEnableDoesNothingAndALaterDisableSuspendsAgain",
                                     [](TADODataSet& ds) {
                                         ds.DisableControls();
                                         ds.EnableControls();
                                         // The extra enable leaves the data set unsuspended rather
                                         // than owing a disable, so the later disable suspends
                                         // again and its enable logs the second DataSetChanged.
                                         ds.EnableControls();
                                         ds.DisableControls();
                                         ds.Next();
                                         ds.EnableControls();
                                     },
                                     "DataSetChanged(Browse) DataSetChanged(Browse)"},
                      SuspensionCase{"TypedTextIsStillCollectedWhileSuspended",
                                     [](TADODataSet& ds) {
                                         // The edit starts before the suspension, so its
                                         // StateChanged is logged.
                                         ds.Edit();
                                         ds.DisableControls();
                                         ds.Post();
                                         ds.EnableControls();
                                     },
                                     "StateChanged(Edit) UpdateData(Edit) DataSetChanged(Browse)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuspensionOfAClosedDataSet, StaysQuietWhenItStaysClosed) {
    TADODataSet ds("ADODSResult");
    RecordingSource events(ds);
    ds.DisableControls();
    ds.SetRecordset(nullptr);
    ds.EnableControls();
    // A closed data set that stays closed sends nothing on resume.
    EXPECT_EQ(events.Log(), "");
}

TEST(SuspensionOfAClosedDataSet, ARefusedBindingStillRefreshesTheLayout) {
    TADODataSet ds("ADODSEncab");
    ds.SetRecordset(MakeLines(1));
    RecordingSource events(ds);
    ds.DisableControls();
    EXPECT_EQ(ErrorOf([&] { ds.SetRecordset(MakeClosedRecordset()); }),
              "ADODSEncab: Recordset is not open");
    ds.EnableControls();
    // The refused binding closed the data set during the suspension, so resuming reports
    // LayoutChanged(Inactive) even though the call raised.
    EXPECT_EQ(events.Log(), "LayoutChanged(Inactive)");
}

}  // namespace
