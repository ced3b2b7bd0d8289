// The submission, outcome by outcome: the count checks before the guard, the eight arguments,
// the reading of the answer, the result's binding and the page shown afterwards.

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>

#include "ado/RecordsetCalls.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

// Fixture for the submit button. The fake stores encab and renglon, one row each, so after LogIn
// they are the form's references and the grids' recordsets; the result grid shows shownResult on
// the header page.
class SubmissionTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        fake.StrPedidoEncab = encab;
        fake.StrPedidoRenglon = renglon;
        LogIn();
        form->ADODSResult->SetRecordset(shownResult);
        form->PageControl1->setCurrentIndex(1);
    }
    void TearDown() override {
        // Released before the base teardown, since fixture members are destroyed only after
        // TearDown.
        encab = nullptr;
        renglon = nullptr;
        shownResult = nullptr;
        answerResult = nullptr;
        WindowTest::TearDown();
    }

    // Presses "&Ingresar pedidos" from the header page, with the log and the boxes cleared.
    void Submit() {
        fake.ClearLog();
        boxes.Clear();
        // Putting the header page back means a current index of 3 afterwards shows that the
        // handler switched it.
        form->PageControl1->setCurrentIndex(1);
        Press(form->btnIngresarPedidos);
    }

    ComPtr<_Recordset> encab = OpenRecordset({"Clave", "Cliente"}, {{"P1", "C001"}});
    ComPtr<_Recordset> renglon = OpenRecordset({"Clave", "Articulo"}, {{"P1", "A1"}});
    ComPtr<_Recordset> shownResult = OpenRecordset({"Estado"}, {{"earlier"}});
    // Distinct from shownResult so a binding of the answer's result is visible.
    ComPtr<_Recordset> answerResult = OpenRecordset({"Clave", "Estado"}, {{"P1", "Aceptado"}});
};

// A nil reference or a recordset with no rows gives one box, no call, an unchanged result grid and
// page 3. The second case gets this box despite its closed header, so a nil reference is decided
// before any count is read.
TEST_F(SubmissionTest, WithoutOrdersTheServiceIsNotCalledAndTheResultPageShows) {
    struct Case {
        const char* Name;
        ComPtr<_Recordset> Encab;
        ComPtr<_Recordset> Renglon;
    };
    const Case cases[] = {
        {"no headers", nullptr, renglon},
        {"no lines, headers closed", ClosedRecordset(), nullptr},
        {"no header rows", OpenRecordset({"Clave"}), renglon},
        {"headers and no lines", encab, OpenRecordset({"Clave"})},
    };
    for (const Case& c : cases) {
        TForm1State::Encab(*form) = c.Encab;
        TForm1State::Renglon(*form) = c.Renglon;
        Submit();
        EXPECT_EQ(Boxes(), Log{"No hay pedidos cargados."}) << c.Name;
        EXPECT_TRUE(fake.Log.empty()) << c.Name;
        EXPECT_EQ(form->PageControl1->currentIndex(), 3) << c.Name;
        EXPECT_EQ(form->ADODSResult->Recordset(), shownResult) << c.Name;
    }
}

// A closed recordset raises when its rows are counted: the raw message shows without the failure
// wrapping, nothing is called, and the page stays at 1.
TEST_F(SubmissionTest, ACountThatCannotBeReadEndsTheHandlerBeforeThePageChanges) {
    const std::pair<const char*, std::pair<ComPtr<_Recordset>, ComPtr<_Recordset>>> cases[] = {
        {"headers closed", {ClosedRecordset(), renglon}},
        {"lines closed", {encab, ClosedRecordset()}},
    };
    for (const auto& [name, references] : cases) {
        TForm1State::Encab(*form) = references.first;
        TForm1State::Renglon(*form) = references.second;
        Submit();
        EXPECT_EQ(Boxes(), Log{"Operation is not allowed when the object is closed."}) << name;
        EXPECT_TRUE(fake.Log.empty()) << name;
        EXPECT_EQ(form->PageControl1->currentIndex(), 1) << name;
    }
}

TEST_F(SubmissionTest, TheEightArgumentsAreTheReferencesTheSwitchesAsTickedAndTrue) {
    // The six tickings (all, none and each alone) pin each switch to its own argument, 3 to 6.
    const std::array<bool, 4> tickings[] = {
        {true, true, true, true},    {false, false, false, false}, {true, false, false, false},
        {false, true, false, false}, {false, false, true, false},  {false, false, false, true},
    };
    for (const auto& ticked : tickings) {
        form->ckbCredito->setChecked(ticked[0]);
        form->ckbClieInhab->setChecked(ticked[1]);
        form->ckbTalonario->setChecked(ticked[2]);
        form->ckbLPrecios->setChecked(ticked[3]);
        fake.AddPedidosCalls.clear();
        Submit();
        ASSERT_EQ(fake.AddPedidosCalls.size(), 1u);
        const FakeService::AddPedidosCall& call = fake.AddPedidosCalls[0];
        const VARTYPE byRef = VT_BYREF | VT_DISPATCH;
        EXPECT_EQ(call.Types, (std::vector<VARTYPE>{byRef, byRef, byRef, VT_BOOL, VT_BOOL, VT_BOOL,
                                                    VT_BOOL, VT_BOOL}));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(call.Values[3 + i].Raw().boolVal, ticked[i] ? VARIANT_TRUE : VARIANT_FALSE)
                << "switch " << i;
        }
        // The eighth argument is true whatever is ticked.
        EXPECT_EQ(call.Values[7].Raw().boolVal, VARIANT_TRUE);
        // Compared as IUnknown, the pointer COM keeps identical for one object.
        EXPECT_EQ(call.Encab, ComPtr<IUnknown>::QueryFrom(encab));
        EXPECT_EQ(call.Renglon, ComPtr<IUnknown>::QueryFrom(renglon));
    }
}

TEST_F(SubmissionTest, TheAnswerReadAsAnIntegerDecidesTheOutcome) {
    struct Case {
        const char* Name;
        OleVariant Answer;
        std::vector<std::string> Boxes;  // empty: accepted, the result is bound
    };
    // 0, nothing, false and the spaced text " 0 " accept and bind the result. true, 3 and "True"
    // refuse. Null and text with no number fail, and their conversion message is wrapped.
    const Case cases[] = {
        {"nothing", OleVariant(), {}},
        {"integer 0", OleVariant::FromI4(0), {}},
        {"text 0", OleVariant::FromString(u" 0 "), {}},
        {"false", OleVariant::FromBool(false), {}},
        {"true", OleVariant::FromBool(true), {"Error al ingresar pedidos."}},
        {"integer 3", OleVariant::FromI4(3), {"Error al ingresar pedidos."}},
        {"text True", OleVariant::FromString(u"True"), {"Error al ingresar pedidos."}},
        {"null",
         OleVariant::Null(),
         {"Fallo el ingreso de pedidos (Could not convert variant of type (Null) into type "
          "(Integer))."}},
        {"text without a number",
         OleVariant::FromString(u"ninguno"),
         {"Fallo el ingreso de pedidos (Could not convert variant of type (OleStr) into type "
          "(Integer))."}},
    };
    for (const Case& c : cases) {
        // Put back on each pass so a refusal can be told apart from an earlier accepted case.
        form->ADODSResult->SetRecordset(shownResult);
        fake.AddPedidosAnswer = c.Answer;
        fake.AddPedidosResult = answerResult;
        Submit();
        EXPECT_EQ(Boxes(), c.Boxes) << c.Name;
        EXPECT_EQ(TForm1State::Result(*form), answerResult) << c.Name << ": as the service left it";
        EXPECT_EQ(form->ADODSResult->Recordset(), c.Boxes.empty() ? answerResult : shownResult)
            << c.Name;
        EXPECT_EQ(form->PageControl1->currentIndex(), 3) << c.Name;
    }
}

// Accepted with a nil result: no box, and binding nil leaves the result grid inactive.
TEST_F(SubmissionTest, AcceptedWithoutAResultTheResultGridEmpties) {
    fake.AddPedidosAnswer = OleVariant::FromI4(0);
    fake.AddPedidosResult = ComPtr<_Recordset>();
    Submit();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(form->ADODSResult->Active());
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);
}

TEST_F(SubmissionTest, ErrorsInsideTheGuardAreShownInTheFailureMessage) {
    // The trailing period and space are dropped before wrapping, so "El cliente C001 no existe. "
    // shows as "(El cliente C001 no existe).".
    fake.Failures["Add_Pedidos"] = "El cliente C001 no existe. ";
    Submit();
    EXPECT_EQ(Boxes(), Log{"Fallo el ingreso de pedidos (El cliente C001 no existe)."});
    EXPECT_EQ(form->ADODSResult->Recordset(), shownResult);
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);

    fake.Failures.clear();
    fake.AddPedidosAnswer = OleVariant::FromI4(0);
    // An accepted answer with a closed result fails at the binding, inside the guard, and leaves
    // the grid inactive.
    fake.AddPedidosResult = ClosedRecordset();
    Submit();
    EXPECT_EQ(Boxes(), Log{"Fallo el ingreso de pedidos (ADODSResult: Recordset is not open)."});
    EXPECT_FALSE(form->ADODSResult->Active());
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);

    fake.MissingMembers = {"Add_Pedidos"};
    Submit();
    EXPECT_EQ(Boxes(), Log{"Fallo el ingreso de pedidos (Method 'Add_Pedidos' not supported by "
                           "automation object)."});
}

// With the service object released and its class unregistered, recreating it reports its own box,
// and the call on the empty object then fails inside the guard.
TEST_F(SubmissionTest, AnEmptyServiceObjectIsCaughtByTheGuard) {
    // The close releases the service object; the orders are put back.
    form->Close();
    TForm1State::Encab(*form) = encab;
    TForm1State::Renglon(*form) = renglon;
    fake.SetUnregistered(true);
    Submit();
    EXPECT_EQ(Boxes(), (Log{"No pudo crear el objeto pedidos, verificar registración (Invalid "
                            "class string).",
                            "Fallo el ingreso de pedidos (Invalid variant operation)."}));
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);
    // EXPECT does not stop the test, so this line always runs.
    fake.SetUnregistered(false);
}

// The service may write back all three references: the form keeps the new ones, but only the
// result is bound, and the header and line grids keep theirs.
TEST_F(SubmissionTest, TheServiceMayReplaceEveryReferenceAndOnlyTheResultIsBound) {
    const ComPtr<_Recordset> otherEncab = OpenRecordset({"Otra"}, {{"x"}});
    const ComPtr<_Recordset> otherRenglon = OpenRecordset({"Otra"}, {{"y"}});
    fake.AddPedidosEncab = otherEncab;
    fake.AddPedidosRenglon = otherRenglon;
    fake.AddPedidosResult = answerResult;
    Submit();
    EXPECT_EQ(TForm1State::Encab(*form), otherEncab);
    EXPECT_EQ(TForm1State::Renglon(*form), otherRenglon);
    EXPECT_EQ(form->ADODSEncab->Recordset(), encab) << "the header grid keeps its recordset";
    EXPECT_EQ(form->ADODSRenglon->Recordset(), renglon);
    EXPECT_EQ(form->ADODSResult->Recordset(), answerResult);

    // The next submission passes what the first one left, the result included.
    fake.AddPedidosCalls.clear();
    // Reset so the fake writes nothing back and the arguments show what the form kept.
    fake.AddPedidosEncab.reset();
    fake.AddPedidosRenglon.reset();
    fake.AddPedidosResult.reset();
    Submit();
    ASSERT_EQ(fake.AddPedidosCalls.size(), 1u);
    EXPECT_EQ(fake.AddPedidosCalls[0].Encab, ComPtr<IUnknown>::QueryFrom(otherEncab));
    EXPECT_EQ(fake.AddPedidosCalls[0].Result, ComPtr<IUnknown>::QueryFrom(answerResult));
    // Five trues: the four switches start ticked in this window, then the fixed eighth argument.
    EXPECT_EQ(fake.Calls(), (Log{"call Add_Pedidos ref ref ref true true true true true"}));
}

TEST_F(SubmissionTest, ARowStillBeingTypedIsNeitherCountedNorPosted) {
    const ComPtr<_Recordset> empty = OpenRecordset({"Clave", "Cliente"});
    // An empty header structure gives the creation a grid with no rows to type into.
    fake.StrPedidoEncab = empty;
    Press(form->btnCrearStr);
    form->PageControl1->setCurrentWidget(form->tabEncab);
    form->DBGrEncab->setFocus();
    TypeKeys("P9");
    ASSERT_EQ(form->ADODSEncab->State(), dsInsert);
    fake.ClearLog();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(Boxes(), Log{"No hay pedidos cargados."});
    EXPECT_TRUE(fake.Log.empty());
    EXPECT_EQ(form->ADODSEncab->State(), dsInsert) << "the submission posts nothing";
    EXPECT_EQ(RecordsetRecordCount(empty.Get()), 0);
}

}  // namespace
