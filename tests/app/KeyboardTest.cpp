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

// Ignores order and the other entries, for checks where only one entry matters.
bool Contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// The log entry of a Login call with two empty text arguments, because these tests leave the edits
// empty.
const std::string kLoginCall = "call Login \"\" \"\"";

TEST_F(KeyboardTest, EnterLogsInFromTheEditsTheSwitchesAndThePageTabs) {
    // Logged in first, so the page tabs are enabled and can take the focus.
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
        // The focus is checked because setFocus quietly does nothing on a widget that cannot take
        // it.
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
    // Only the logoff sequence is logged and no Login call appears, so Enter went to the button
    // rather than to the login.
    EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff}));
    EXPECT_EQ(WorkControls(*form), kDisabled);
}

TEST_F(KeyboardTest, AltWithTheUnderlinedLetterPressesOnlyEnabledButtons) {
    // Before the login the button is disabled, so Alt+C reaches nothing and the log stays empty.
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
    // The logoff asks QvLog for the login object twice: once to read wbIsLogged and once to call
    // Logoff.
    EXPECT_EQ(fake.Calls(), (Log{"get QvLog", "get wbIsLogged", "get QvLog", "call Logoff"}));
}

void KeyboardTest::ShowHeaderGrid() {
    // After the login, the header grid holds the single row C001 that the grid tests edit.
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
    // The first Enter opens the editor; the second, sent to the editor, closes it.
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
    // Escape discards the typed X, so the cell still reads C001.
    EXPECT_EQ(form->ADODSEncab->CellText(0, 0), "C001");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(fake.Log.empty());

    // With the editor closed, Escape closes the window, and closing it logs off.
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
        // Each case logs in again and then shows and reactivates the form, because Escape closed
        // it.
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
    // mrCancel answers the first confirmation, so the row stays; mrOk then lets the second one
    // delete it.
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

TEST_F(KeyboardTest, PageKeysTurnThePageFromAnywhereTheGridsIncluded) {
    fake.StrPedidoEncab = OpenRecordset({"Cliente", "Fecha"}, {{"C001", "x"}});
    fake.StrPedidoRenglon = OpenRecordset({"Articulo"}, {{"A1"}});
    Press(form->btnLogueo);
    struct Case {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int From;
        int To;
    };
    // From and To are page indexes, and the wrapping cases go from 3 to 0 and from 0 to 3.
    const Case cases[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1, 2},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, 1, 2},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 1},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, 2, 1},
        {"Ctrl+Tab round the last page", Qt::Key_Tab, Qt::ControlModifier, 3, 0},
        {"Ctrl+PgUp round the first page", Qt::Key_PageUp, Qt::ControlModifier, 0, 3},
    };
    for (const Case& c : cases) {
        // From the grid of the page shown (or the first switch), and from an edit outside.
        for (bool inEdit : {false, true}) {
            form->PageControl1->setCurrentIndex(c.From);
            QWidget* start = form->edtUsuario;
            if (!inEdit) {
                const std::pair<int, QWidget*> firsts[] = {{0, form->ckbLPrecios},
                                                           {1, form->DBGrEncab},
                                                           {2, form->DBGrRenglon},
                                                           {3, form->DBGrResult}};
                // firsts is indexed by page, so the focus starts on the first control of page
                // From.
                start = firsts[c.From].second;
            }
            start->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), start) << c.Name;
            QTest::keyClick(start, c.Key, c.Modifiers);
            EXPECT_EQ(form->PageControl1->currentIndex(), c.To) << c.Name << " " << inEdit;
            if (inEdit) {
                EXPECT_EQ(QApplication::focusWidget(), form->edtUsuario) << c.Name;
            } else {
                EXPECT_TRUE(
                    form->PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget()))
                    << c.Name << ": the focus goes with the page";
            }
        }
    }
    EXPECT_EQ(form->DBGrEncab->SelectedIndex(), 0) << "Ctrl+Tab never moves a grid's cell";
}

// Before a login the page control is disabled, so these keys neither turn the page nor move the
// focus.
TEST_F(KeyboardTest, PageKeysTurnNoPageWhileThePageControlIsDisabled) {
    form->edtEmpresa->setFocus();
    QTest::keyClick(form->edtEmpresa, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(form->edtEmpresa, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->edtEmpresa);
}

TEST_F(KeyboardTest, CtrlTabWithTheCellEditorOpenKeepsTheTypedText) {
    ShowHeaderGrid();
    TypeKeys("C002");
    ASSERT_TRUE(form->DBGrEncab->EditorMode());
    // Ctrl+Tab from the open editor turns to tabRenglones and posts the typed text to the header
    // cell.
    QTest::keyClick(form->DBGrEncab->InplaceEditor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tabRenglones);
    EXPECT_EQ(form->ADODSEncab->CellText(0, 0), "C002") << "leaving the grid hands the text on";
}

}  // namespace
