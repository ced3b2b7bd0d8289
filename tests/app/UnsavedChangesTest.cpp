// Closing with typed rows that nothing kept asks once whether to save them; without such rows
// every road closes at once.

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "forms/Application.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

// The exact question shown before closing with unsaved rows; every test compares box texts against
// this, so a change to the window's wording must be made here too.
const char* const kQuestion = "Hay cambios sin grabar. ¿Grabarlos antes de salir?";

// Each test starts logged in, with an empty header recordset and a lines recordset holding the
// single row "A1", so only rows the test itself types count as unsaved.
class UnsavedChangesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        fake.StrPedidoEncab = OpenRecordset({"Cliente"});
        fake.StrPedidoRenglon = OpenRecordset({"Articulo"}, {{"A1"}});
        LogIn();
    }

    // Posts one header row, then forgets the log and the boxes.
    void PostOneRow(const std::string& text) {
        // The assertion proves the row really reached the data set; clearing the boxes and the log
        // afterwards leaves each test seeing only what the close produces.
        PostHeaderRow(text);
        ASSERT_EQ(form->ADODSEncab->RecordCount(), 1);
        boxes.Clear();
        fake.ClearLog();
    }

    // A close hides the window, so the next loop pass shows it and waits for it to be active
    // again, so that clicks and keys reach it before LogIn.
    void ShowAgain() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A finished close is recognised by a Logoff call in the fake's log since it was last cleared.
    bool LoggedOff() const {
        return std::find(fake.Log.begin(), fake.Log.end(), "call Logoff") != fake.Log.end();
    }
};

// Boxes are cleared and Cancelar queued on each pass, so each road must show exactly one box and
// leave the window up, still logged in and still holding "C001".
TEST_F(UnsavedChangesTest, EveryRoadAsksOnceAndCancelarKeepsTheWindowAndTheRows) {
    PostOneRow("C001");
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the close box", [&] { form->close(); }},
        {"the Salir button", [&] { Press(form->btnSalir); }},
        {"Alt+S", [&] { QTest::keyClick(form->edtEmpresa, Qt::Key_S, Qt::AltModifier); }},
        {"Escape in an edit", [&] { QTest::keyClick(form->edtUsuario, Qt::Key_Escape); }},
        {"Escape on the grid", [&] { QTest::keyClick(form->DBGrEncab, Qt::Key_Escape); }},
    };
    for (const auto& [name, road] : roads) {
        boxes.Clear();
        boxes.Answer(mrCancel);
        road();
        ASSERT_EQ(boxes.Shown().size(), 1u) << name;
        const MessageBoxSpec& box = boxes.Shown()[0];
        EXPECT_EQ(box.Caption, ApplicationTitle()) << name;
        EXPECT_EQ(box.Icon, MessageIcon::Question) << name;
        EXPECT_EQ(box.Text, kQuestion) << name;
        EXPECT_EQ(box.Buttons, (std::vector<MessageButton>{
                                   {"&Sí", mrYes}, {"&No", mrNo}, {"Cancelar", mrCancel}}))
            << name;
        // Escape on the box must count as Cancelar.
        EXPECT_EQ(box.EscapeResult, mrCancel) << name;
        EXPECT_TRUE(form->isVisible()) << name;
        EXPECT_FALSE(LoggedOff()) << name << ": a refused close does not log out";
        EXPECT_EQ(form->ADODSEncab->CellText(0, 0), "C001") << name;
    }
}

// mrNo runs first and posts "C001", then the window is reopened and mrYes posts "C002"; finding
// only "C002" in PedEnc.xml proves that the No pass wrote nothing and that re-login dropped its
// row.
TEST_F(UnsavedChangesTest, SiSavesTheOpenDataSetsAndClosesNoClosesWithoutSaving) {
    struct Case {
        TModalResult Answer;
        bool Saved;
    };
    for (const Case c : {Case{mrNo, false}, Case{mrYes, true}}) {
        PostOneRow(c.Saved ? "C002" : "C001");
        boxes.Answer(c.Answer);
        form->Close();
        EXPECT_EQ(boxes.Texts(), Log{kQuestion}) << c.Answer;
        EXPECT_FALSE(form->isVisible()) << c.Answer;
        EXPECT_TRUE(LoggedOff()) << c.Answer;
        EXPECT_EQ(Exists("PedEnc.xml"), c.Saved) << c.Answer;
        EXPECT_EQ(Exists("PedRen.xml"), c.Saved) << c.Answer;
        // After a login the result data set is not open, so Sí writes only the header and lines
        // files.
        EXPECT_FALSE(Exists("PedResult.xml")) << "the closed result data set is skipped";
        if (c.Saved) {
            EXPECT_EQ(Rows(OpenFile(PathOf("PedEnc.xml")).Get()),
                      (std::vector<std::vector<std::string>>{{"C002"}}));
        }
        ShowAgain();
        LogIn();  // new structures: nothing left to save
    }
}

// A folder at PedEnc.xml's path makes the first save fail; PedRen.xml staying absent shows the
// header is saved before the lines and nothing follows a failure.
TEST_F(UnsavedChangesTest, AFailedSaveOnSiReportsTheErrorAndKeepsTheWindowOpen) {
    PostOneRow("C001");
    std::filesystem::create_directory(PathOf("PedEnc.xml"));
    boxes.Answer(mrYes);
    form->Close();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].Icon, MessageIcon::Error);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(LoggedOff());
    EXPECT_FALSE(Exists("PedRen.xml")) << "the saves stop at the first that fails";

    std::filesystem::remove(PathOf("PedEnc.xml"));
    boxes.Clear();
    boxes.Answer(mrYes);
    form->Close();
    // The failed save left the rows counted as unsaved, so the question is asked again and Sí now
    // closes.
    EXPECT_EQ(boxes.Texts(), Log{kQuestion}) << "the rows are still unsaved";
    EXPECT_FALSE(form->isVisible());
}

// Each action must leave a freshly posted row counted as kept, so the close that follows shows no
// box at all.
TEST_F(UnsavedChangesTest, RowsKeptBySavingLoadingCreatingOrAcceptingCloseAtOnce) {
    const std::pair<const char*, std::function<void()>> keepers[] = {
        {"Grabar datos", [&] { Press(form->btnGrabarXML); }},
        {"Cargar datos",
         [&] {
             Press(form->btnGrabarXML);
             // The load reads PedResult.xml, so a copy of the saved lines file is put there for it
             // to find.
             WriteFile("PedResult.xml", ReadFile("PedRen.xml"));
             Press(form->btnCargarXML);
         }},
        {"Crear Estructuras", [&] { Press(form->btnCrearStr); }},
        {"an accepted submission",
         [&] {
             fake.AddPedidosResult = OpenRecordset({"Estado"}, {{"Aceptado"}});
             Press(form->btnIngresarPedidos);
         }},
    };
    for (const auto& [name, keep] : keepers) {
        PostOneRow("C001");
        keep();
        boxes.Clear();
        fake.ClearLog();
        form->Close();
        EXPECT_TRUE(boxes.Shown().empty()) << name;
        EXPECT_FALSE(form->isVisible()) << name;
        ShowAgain();
        LogIn();
    }
}

// F2 only opens the cell editor on row "A1" and must not count; typing "A2" replaces the cell and
// must count even before it is posted.
TEST_F(UnsavedChangesTest, ARowBeingTypedCountsAndAnUntouchedOneDoesNot) {
    form->PageControl1->setCurrentWidget(form->tabRenglones);
    form->DBGrRenglon->setFocus();
    QTest::keyClick(form->DBGrRenglon, Qt::Key_F2);
    ASSERT_TRUE(form->DBGrRenglon->EditorMode());
    boxes.Answer(mrCancel);
    form->Close();
    EXPECT_TRUE(boxes.Shown().empty()) << "an editor opened on a cell changes nothing";
    ShowAgain();
    LogIn();

    form->PageControl1->setCurrentWidget(form->tabRenglones);
    form->DBGrRenglon->setFocus();
    TypeKeys("A2");
    ASSERT_TRUE(form->DBGrRenglon->EditorMode());
    boxes.Answer(mrCancel);
    form->Close();
    EXPECT_EQ(boxes.Texts(), Log{kQuestion}) << "text still in the cell editor";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ADODSRenglon->CellText(0, 0), "A2");

    // Escape goes to the in-place editor until editor mode ends, at most twice; the check below
    // then requires the cell to read "A1" again.
    for (int i = 0; i < 2 && form->DBGrRenglon->EditorMode(); ++i) {
        QTest::keyClick(form->DBGrRenglon->InplaceEditor(), Qt::Key_Escape);
    }
    ASSERT_EQ(form->ADODSRenglon->CellText(0, 0), "A1");
    boxes.Clear();
    form->Close();
    EXPECT_TRUE(boxes.Shown().empty()) << "a row given back with Escape is no change";
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
