// The structure creation, outcome by outcome: what the references, the structure files, the
// grids and the result grid hold afterwards, and the grids resumed whatever happened.

#include <QTabWidget>

#include "db/ADODataSet.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

// Fixture for the creation button. Before each test the grids, both structure files and the form's
// result already hold an earlier creation's output, so each outcome is judged by what it changes.
// The hook on the fake and the checks in TearDown make every test also verify that the header and
// line grids wait during Str_Pedido and resume afterwards.
class StructuresTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A first creation leaves structures in the grids, and a submission a result.
        fake.StrPedidoEncab = previousEncab;
        fake.StrPedidoRenglon = previousRenglon;
        LogIn();
        // The result grid and the form's result both start on previousResult, so an emptied grid
        // can be told from one that was never reached.
        form->ADODSResult->SetRecordset(previousResult);
        TForm1State::Result(*form) = previousResult;
        // Plain text that no save writes, so comparing the exact text shows the file was neither
        // rewritten nor deleted.
        WriteFile("PedEnc_Str.xml", "earlier header structure");
        WriteFile("PedRen_Str.xml", "earlier line structure");
        // Each Str_Pedido call overwrites the flag, so TearDown judges the test's last call; the
        // result grid must still be live at that moment.
        fake.OnCall = [this](const std::string& member) {
            if (member == "Str_Pedido") {
                suspendedDuringCall = form->ADODSEncab->ControlsDisabled() &&
                                      form->ADODSRenglon->ControlsDisabled() &&
                                      !form->ADODSResult->ControlsDisabled();
            }
        };
    }
    void TearDown() override {
        EXPECT_TRUE(suspendedDuringCall) << "the header and line grids wait during the call";
        EXPECT_FALSE(form->ADODSEncab->ControlsDisabled()) << "the header grid is resumed";
        EXPECT_FALSE(form->ADODSRenglon->ControlsDisabled()) << "the line grid is resumed";
        // Released here because fixture members are destroyed only after TearDown, which is after
        // the base teardown has run.
        previousEncab = nullptr;
        previousRenglon = nullptr;
        previousResult = nullptr;
        encab = nullptr;
        renglon = nullptr;
        WindowTest::TearDown();
    }

    // The service's answer and what it stores in the two references.
    void Serve(OleVariant answer, ComPtr<_Recordset> storedEncab,
               ComPtr<_Recordset> storedRenglon) {
        // Clearing the log and the boxes lets the next press be judged on its own calls and
        // messages.
        fake.StrPedidoAnswer = std::move(answer);
        fake.StrPedidoEncab = std::move(storedEncab);
        fake.StrPedidoRenglon = std::move(storedRenglon);
        fake.ClearLog();
        boxes.Clear();
    }

    std::vector<std::string> StructureFields(const std::string& fileName) {
        // A rewritten file is read back by opening it as a recordset and is compared by field
        // names with the recordset that was saved.
        return FieldNames(OpenFile(PathOf(fileName)).Get());
    }

    // The grids show the structures of the first creation, the result grid its result.
    void ExpectGridsUnchanged() {
        EXPECT_EQ(form->ADODSEncab->Recordset(), previousEncab);
        EXPECT_EQ(form->ADODSRenglon->Recordset(), previousRenglon);
        EXPECT_EQ(form->ADODSResult->Recordset(), previousResult);
    }
    void ExpectFilesUntouched() {
        EXPECT_EQ(ReadFile("PedEnc_Str.xml"), "earlier header structure");
        EXPECT_EQ(ReadFile("PedRen_Str.xml"), "earlier line structure");
    }

    // The new header has three fields, which the field-count check on the header grid relies on.
    ComPtr<_Recordset> previousEncab = OpenRecordset({"Anterior"});
    ComPtr<_Recordset> previousRenglon = OpenRecordset({"AnteriorRenglon"});
    ComPtr<_Recordset> previousResult = OpenRecordset({"Estado"}, {{"ok"}});
    ComPtr<_Recordset> encab = OpenRecordset({"Clave", "Cliente", "Fecha"});
    ComPtr<_Recordset> renglon = OpenRecordset({"Clave", "Articulo", "Cantidad"});
    bool suspendedDuringCall = false;
};

// Every answer that reads as integer 0 is a success. The log shows both references passed as nil,
// the references and grids take what was stored, both files are rewritten, and the result grid
// closes while the form's result keeps its value.
TEST_F(StructuresTest, AnAnswerThatReadsAsZeroWritesBothFilesAndShowsBothStructures) {
    const std::pair<const char*, OleVariant> answers[] = {
        {"nothing", OleVariant()},
        {"integer 0", OleVariant::FromI4(0)},
        {"false", OleVariant::FromBool(false)},
        {"text 0", OleVariant::FromString(u"0")},
    };
    for (const auto& [name, answer] : answers) {
        Serve(answer, encab, renglon);
        // Rebound on each pass, since the previous pass leaves the result grid inactive and the
        // check below would otherwise pass untested.
        form->ADODSResult->SetRecordset(previousResult);
        Press(form->btnCrearStr);
        EXPECT_TRUE(Boxes().empty()) << name;
        EXPECT_EQ(fake.Calls(), Log{"call Str_Pedido ref:nil ref:nil"}) << name;
        EXPECT_EQ(TForm1State::Encab(*form), encab) << name;
        EXPECT_EQ(TForm1State::Renglon(*form), renglon) << name;
        EXPECT_EQ(StructureFields("PedEnc_Str.xml"), FieldNames(encab.Get())) << name;
        EXPECT_EQ(StructureFields("PedRen_Str.xml"), FieldNames(renglon.Get())) << name;
        EXPECT_EQ(form->ADODSEncab->Recordset(), encab) << name;
        EXPECT_EQ(form->ADODSEncab->FieldCount(), 3) << name;
        EXPECT_EQ(form->ADODSRenglon->Recordset(), renglon) << name;
        EXPECT_FALSE(form->ADODSResult->Active()) << name << ": the result grid empties";
        EXPECT_EQ(TForm1State::Result(*form), previousResult) << name << ": FResult stays";
    }
}

// A success with the line reference left nil: the header is saved and shown, the line file keeps
// its text, and the line grid ends inactive.
TEST_F(StructuresTest, ANilReferenceLeavesItsFileAndEmptiesItsGrid) {
    Serve(OleVariant::FromI4(0), encab, nullptr);
    Press(form->btnCrearStr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(StructureFields("PedEnc_Str.xml"), FieldNames(encab.Get()));
    EXPECT_EQ(ReadFile("PedRen_Str.xml"), "earlier line structure");
    EXPECT_FALSE(TForm1State::Renglon(*form));
    EXPECT_EQ(form->ADODSEncab->Recordset(), encab);
    EXPECT_FALSE(form->ADODSRenglon->Active());
    EXPECT_FALSE(form->ADODSResult->Active());
}

// An answer that reads as nonzero is a refusal: one box and no file written, yet the references
// and grids still take what the service left. The real 0.6 is among them, so a fraction below one
// is not read as 0.
TEST_F(StructuresTest, ARefusalWritesNoFileAndTheGridsShowWhatTheServiceLeft) {
    const std::pair<const char*, OleVariant> answers[] = {
        {"true", OleVariant::FromBool(true)},
        {"integer 5", OleVariant::FromI4(5)},
        {"text 1", OleVariant::FromString(u"1")},
        {"real 0.6", OleVariant::FromR8(0.6)},
    };
    for (const auto& [name, answer] : answers) {
        Serve(answer, encab, nullptr);
        form->ADODSResult->SetRecordset(previousResult);
        Press(form->btnCrearStr);
        EXPECT_EQ(Boxes(), Log{"Error al crear las estructuras."}) << name;
        ExpectFilesUntouched();
        EXPECT_EQ(TForm1State::Encab(*form), encab) << name;
        EXPECT_FALSE(TForm1State::Renglon(*form)) << name;
        EXPECT_EQ(form->ADODSEncab->Recordset(), encab) << name;
        EXPECT_FALSE(form->ADODSRenglon->Active()) << name;
        EXPECT_FALSE(form->ADODSResult->Active()) << name;
    }
}

// A failing call or an unreadable answer shows its message alone and leaves files and grids
// untouched, while the reference holds what the fake stored before raising. 1e10 overflows because
// it is above 2147483647.
TEST_F(StructuresTest, AnErrorOfTheCallOrTheAnswerLeavesTheGridsAndFilesAlone) {
    struct Case {
        const char* Name;
        OleVariant Answer;
        const char* Failure;  // the service raises this, after storing the structures
        std::string Box;
        bool Stored;
    };
    const Case cases[] = {
        {"service error", OleVariant(), "Sesión vencida.", "Sesión vencida.", true},
        {"null answer", OleVariant::Null(), nullptr,
         "Could not convert variant of type (Null) into type (Integer)", true},
        {"text answer", OleVariant::FromString(u"sin número"), nullptr,
         "Could not convert variant of type (OleStr) into type (Integer)", true},
        {"answer too large", OleVariant::FromR8(1e10), nullptr,
         "Overflow while converting variant of type (Double) into type (Integer)", true},
    };
    for (const Case& c : cases) {
        Serve(c.Answer, encab, renglon);
        if (c.Failure) {
            fake.Failures["Str_Pedido"] = c.Failure;
        }
        Press(form->btnCrearStr);
        // Cleared so the raise does not carry into the next case.
        fake.Failures.clear();
        EXPECT_EQ(Boxes(), Log{c.Box}) << c.Name;
        ExpectFilesUntouched();
        ExpectGridsUnchanged();
        EXPECT_EQ(TForm1State::Encab(*form), encab) << c.Name << ": what the service stored";
    }

    // The fake stores nothing and the member is missing, so nil references afterwards come from
    // the form clearing them before the call.
    Serve(OleVariant(), nullptr, nullptr);
    fake.MissingMembers = {"Str_Pedido"};
    Press(form->btnCrearStr);
    EXPECT_EQ(Boxes(), Log{"Method 'Str_Pedido' not supported by automation object."});
    EXPECT_FALSE(TForm1State::Encab(*form)) << "the references were cleared before the call";
    EXPECT_FALSE(TForm1State::Renglon(*form));
    ExpectGridsUnchanged();
}

// A closed header fails its save after its file was deleted, while the line file, the line
// reference and the grids stay as they were. The header is therefore saved first, and saving comes
// before binding.
TEST_F(StructuresTest, AFailedHeaderSaveStopsBeforeTheLines) {
    Serve(OleVariant::FromI4(0), ClosedRecordset(), renglon);
    Press(form->btnCrearStr);
    EXPECT_EQ(Boxes(), Log{"Operation is not allowed when the object is closed."});
    EXPECT_FALSE(Exists("PedEnc_Str.xml")) << "deleted before the save that failed";
    EXPECT_EQ(ReadFile("PedRen_Str.xml"), "earlier line structure");
    EXPECT_EQ(TForm1State::Renglon(*form), renglon);
    ExpectGridsUnchanged();
}

// When the line save fails, the header file is already rewritten and the line file is gone.
TEST_F(StructuresTest, AFailedLineSaveKeepsTheHeaderFile) {
    Serve(OleVariant::FromI4(0), encab, ClosedRecordset());
    Press(form->btnCrearStr);
    EXPECT_EQ(Boxes(), Log{"Operation is not allowed when the object is closed."});
    EXPECT_EQ(StructureFields("PedEnc_Str.xml"), FieldNames(encab.Get()));
    EXPECT_FALSE(Exists("PedRen_Str.xml"));
    ExpectGridsUnchanged();
}

// After a refusal the grids bind in the order header, lines, result. The first recordset that is
// not open adds its own box and stops the rest.
TEST_F(StructuresTest, AfterARefusalABindingThatMeetsAClosedRecordsetStopsTheBindings) {
    Serve(OleVariant::FromI4(1), ClosedRecordset(), renglon);
    Press(form->btnCrearStr);
    EXPECT_EQ(Boxes(),
              (Log{"Error al crear las estructuras.", "ADODSEncab: Recordset is not open."}));
    EXPECT_FALSE(form->ADODSEncab->Active());
    EXPECT_EQ(form->ADODSRenglon->Recordset(), previousRenglon) << "not bound";
    EXPECT_EQ(form->ADODSResult->Recordset(), previousResult) << "not reached";
    ExpectFilesUntouched();

    // This time the header binds and the lines fail, so the result grid is again not reached.
    Serve(OleVariant::FromI4(1), encab, ClosedRecordset());
    Press(form->btnCrearStr);
    EXPECT_EQ(Boxes(),
              (Log{"Error al crear las estructuras.", "ADODSRenglon: Recordset is not open."}));
    EXPECT_EQ(form->ADODSEncab->Recordset(), encab);
    EXPECT_FALSE(form->ADODSRenglon->Active());
    EXPECT_EQ(form->ADODSResult->Recordset(), previousResult);
}

}  // namespace
