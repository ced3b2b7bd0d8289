// The window's keys: Enter logs in unless the focused control uses it, Escape leaves unless a
// grid's cell editor is open, Alt with a caption's letter presses an enabled button.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

class KeyboardTest : public WindowTest {
  protected:
    // A header grid showing one order, on its page, with the focus.
    void ShowHeaderGrid();
};

bool Contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

const std::string kLoginCall = "call Login \"\" \"\"";

TEST_F(KeyboardTest, EnterLogsInFromTheEditsTheSwitchesAndThePageTabs) {
    LogIn();
    const std::pair<const char*, QWidget*> places[] = {
        {"company", form->edtEmpresa},
        {"user", form->edtUsuario},
        {"password", form->edtPassword},
        {"a switch", form->ckbCredito},
        {"the page tabs", form->PageControl1->focusProxy()},
    };
    for (const auto& [name, widget] : places) {
        fake.ClearLog();
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget) << name;
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_TRUE(Contains(fake.Log, kLoginCall)) << name;
        EXPECT_TRUE(form->isVisible()) << name;
    }
}

TEST_F(KeyboardTest, EnterOnAFocusedButtonPressesThatButton) {
    LogIn();
    form->btnDeslogueo->setFocus();
    QTest::keyClick(form->btnDeslogueo, Qt::Key_Return);
    EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff}));
    EXPECT_EQ(WorkControls(*form), kDisabled);
}

TEST_F(KeyboardTest, AltWithTheUnderlinedLetterPressesOnlyEnabledButtons) {
    QTest::keyClick(form->edtEmpresa, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(fake.Log.empty()) << "Crear Estructuras is disabled before a login";

    QTest::keyClick(form->edtEmpresa, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(fake.Logged);
    fake.ClearLog();
    QTest::keyClick(form->edtEmpresa, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(fake.Calls(), Log{"call Str_Pedido ref:nil ref:nil"});
    QTest::keyClick(form->edtEmpresa, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);
    EXPECT_EQ(Boxes(), Log{"No hay pedidos cargados."});
    fake.ClearLog();
    QTest::keyClick(form->edtEmpresa, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(fake.Calls(), (Log{"get QvLog", "get wbIsLogged", "get QvLog", "call Logoff"}));
}

void KeyboardTest::ShowHeaderGrid() {
    fake.StrPedidoEncab = OpenRecordset({"Cliente"}, {{"C001"}});
    fake.StrPedidoRenglon = OpenRecordset({"Articulo"});
    Press(form->btnLogueo);
    form->PageControl1->setCurrentWidget(form->tabEncab);
    form->DBGrEncab->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->DBGrEncab);
    fake.ClearLog();
}

TEST_F(KeyboardTest, EnterInAGridOnlyOpensAndClosesItsEditor) {
    ShowHeaderGrid();
    QTest::keyClick(form->DBGrEncab, Qt::Key_Return);
    ASSERT_TRUE(form->DBGrEncab->EditorMode());
    QTest::keyClick(form->DBGrEncab->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(form->DBGrEncab->EditorMode());
    EXPECT_TRUE(fake.Log.empty()) << "no login from inside a grid";
}

TEST_F(KeyboardTest, EscapeInAnOpenCellEditorRevertsAndASecondEscapeCloses) {
    ShowHeaderGrid();
    QTest::keyClicks(form->DBGrEncab, "X");
    ASSERT_TRUE(form->DBGrEncab->EditorMode());
    QTest::keyClick(form->DBGrEncab->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(form->DBGrEncab->EditorMode());
    EXPECT_EQ(form->ADODSEncab->CellText(0, 0), "C001");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(fake.Log.empty());

    QTest::keyClick(form->DBGrEncab, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Contains(fake.Log, "call Logoff"));
}

TEST_F(KeyboardTest, EscapeOnASwitchOrThePageTabsCloses) {
    const std::pair<const char*, std::function<QWidget*()>> places[] = {
        {"a switch", [&] { return form->ckbLPrecios; }},
        {"the page tabs", [&] { return form->PageControl1->focusProxy(); }},
    };
    for (const auto& [name, place] : places) {
        LogIn();
        QWidget* widget = place();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << name;
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
}

TEST_F(KeyboardTest, CtrlDeleteInAGridAsksBeforeDeletingTheRow) {
    ShowHeaderGrid();
    boxes.Answer(mrCancel);
    QTest::keyClick(form->DBGrEncab, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Confirm");
    EXPECT_EQ(boxes.Shown()[0].Text, "Delete record?");
    EXPECT_EQ(form->ADODSEncab->RecordCount(), 1);
    boxes.Answer(mrOk);
    QTest::keyClick(form->DBGrEncab, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->ADODSEncab->RecordCount(), 0);
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
