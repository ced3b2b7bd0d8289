// Enter, Escape, Alt with the underlined letter, Tab order and the first focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "forms/Button.h"
#include "forms/Form.h"
#include "tests/support/RecordingPresenter.h"

namespace {

// A control that uses Enter and Escape itself, as a grid's open cell editor does.
class KeyUser : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    // Takes Return and Escape for itself, recording "E" or "X", and accepts the event so the
    // form's default and cancel buttons never see it. Every other key goes to QLineEdit.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Escape) {
            used += event->key() == Qt::Key_Return ? "E" : "X";
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

  public:
    std::string used;
};

// A login-panel-like window: two panels, edits, a check box on a page, and four buttons.
class KeyForm : public TForm {
  public:
    KeyForm() {
        SetCaption("Form1");
        SetClientSize(400, 200);
        top = new QFrame(this);
        bottom = new QFrame(this);
        SetBounds(top, 0, 0, 400, 100);
        SetBounds(bottom, 0, 100, 400, 100);
        edtEmpresa = new QLineEdit(top);
        edtUsuario = new QLineEdit(top);
        pages = new QTabWidget(top);
        // Created without a parent; addTab then puts it inside the tab widget.
        QWidget* page = new QWidget;
        pages->addTab(page, "Configuración");
        ckb = new QCheckBox("Controla", page);
        keyUser = new KeyUser(top);
        SetBounds(edtEmpresa, 5, 5, 100, 21);
        SetBounds(edtUsuario, 5, 30, 100, 21);
        SetBounds(pages, 110, 5, 150, 90);
        SetBounds(keyUser, 270, 5, 100, 21);
        // Each button's handler appends its mark to `presses`, which the tests compare.
        btnLogueo = Button("&Logueo", top, "L");
        btnDeslogueo = Button("&Deslogueo", top, "D");
        btnCrear = Button("&Crear Estructuras", bottom, "C");
        btnSalir = Button("&Salir", bottom, "S");
        SetBounds(btnLogueo, 270, 40, 60, 25);
        SetBounds(btnDeslogueo, 335, 40, 60, 25);
        SetBounds(btnCrear, 5, 5, 120, 50);
        SetBounds(btnSalir, 300, 5, 65, 50);
        // Kept disabled so the Alt and Tab tests can check that a disabled button is skipped.
        btnCrear->setEnabled(false);
        SetDefaultButton(btnLogueo);
        SetCancelButton(btnSalir);
        // The form's own order comes first, then each frame's. Walking them depth first gives the
        // Tab order that TabRunsThroughEachParentInItsOrderDepthFirst expects.
        SetTabOrder(this, {top, bottom});
        SetTabOrder(top, {edtEmpresa, edtUsuario, btnLogueo, btnDeslogueo, pages});
        SetTabOrder(bottom, {btnCrear, btnSalir});
    }

    // `mark` is captured as a pointer, so it must be a string that lives at least as long as the
    // button. The handler also captures the form, which owns the button.
    TButton* Button(const char* caption, QWidget* parent, const char* mark) {
        auto* b = new TButton(caption, parent);
        b->OnClick = [this, mark](QObject*) { presses += mark; };
        return b;
    }

    QFrame* top;
    QFrame* bottom;
    QLineEdit* edtEmpresa;
    QLineEdit* edtUsuario;
    QTabWidget* pages;
    QCheckBox* ckb;
    KeyUser* keyUser;
    TButton* btnLogueo;
    TButton* btnDeslogueo;
    TButton* btnCrear;
    TButton* btnSalir;
    std::string presses;
};

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        form.show();
        // The form must be the active window, or key clicks and focusWidget would not follow it.
        // The ASSERT stops the test otherwise.
        QApplication::setActiveWindow(&form);
        ASSERT_EQ(QApplication::activeWindow(), &form);
    }

    // Presses `key` in `target` after giving it the focus, and says which buttons it pressed.
    std::string Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        target->setFocus();
        // Cleared so that the returned string holds only what this one key pressed.
        form.presses.clear();
        QTest::keyClick(target, key, modifiers);
        return form.presses;
    }

    RecordingPresenter boxes;
    KeyForm form;
};

TEST_F(Keyboard, TheFirstControlInTabOrderHasTheFocusAtStart) {
    // Showing the form gives the focus to edtEmpresa, the first control in the Tab order.
    EXPECT_EQ(QApplication::focusWidget(), form.edtEmpresa);
}

TEST_F(Keyboard, EnterAndEscapeGoToTheFocusedControlFirstThenTheFormsButtons) {
    struct Case {
        const char* what;
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string pressed;
    };
    // Enter presses the default button unless a button has the focus, which then presses itself.
    // Escape always presses the cancel button. Shift or Ctrl turns both off, while the keypad
    // modifier does not. A control that accepts the key stops it before the form sees it.
    const Case cases[] = {
        {"Enter in an edit", form.edtEmpresa, Qt::Key_Return, {}, "L"},
        {"keypad Enter in an edit", form.edtUsuario, Qt::Key_Enter, Qt::KeypadModifier, "L"},
        {"Enter on a check box", form.ckb, Qt::Key_Return, {}, "L"},
        {"Enter on the tab bar", form.pages->tabBar(), Qt::Key_Return, {}, "L"},
        {"Enter on another button", form.btnDeslogueo, Qt::Key_Return, {}, "D"},
        {"Enter on the cancel button", form.btnSalir, Qt::Key_Return, {}, "S"},
        {"Escape in an edit", form.edtEmpresa, Qt::Key_Escape, {}, "S"},
        {"Escape on a button", form.btnDeslogueo, Qt::Key_Escape, {}, "S"},
        {"Escape on the tab bar", form.pages->tabBar(), Qt::Key_Escape, {}, "S"},
        {"Shift+Enter", form.edtEmpresa, Qt::Key_Return, Qt::ShiftModifier, ""},
        {"Ctrl+Enter", form.edtEmpresa, Qt::Key_Return, Qt::ControlModifier, ""},
        {"Ctrl+Escape", form.edtEmpresa, Qt::Key_Escape, Qt::ControlModifier, ""},
        {"Enter used by the control", form.keyUser, Qt::Key_Return, {}, ""},
        {"Escape used by the control", form.keyUser, Qt::Key_Escape, {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Press(c.target, c.key, c.modifiers), c.pressed) << c.what;
    }
    // The control received both keys, Enter first, then Escape.
    EXPECT_EQ(form.keyUser->used, "EX");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Keyboard, NoDefaultOrCancelButtonOrADisabledOneTakesNoKey) {
    // A disabled default button takes no Enter, and no other button takes it in its place.
    form.btnLogueo->setEnabled(false);
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_Return), "");
    // Passing nullptr removes the cancel button, so Escape presses nothing.
    form.SetCancelButton(nullptr);
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_Escape), "");
    form.SetDefaultButton(form.btnDeslogueo);
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_Return), "D");
    // Setting a new default button clears the old one's default state.
    EXPECT_FALSE(form.btnLogueo->isDefault());
    EXPECT_TRUE(form.btnDeslogueo->isDefault());
}

TEST_F(Keyboard, AltWithTheUnderlinedLetterPressesOnlyEnabledButtons) {
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_L, Qt::AltModifier), "L");
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_D, Qt::AltModifier), "D");
    // Alt with a letter works from a check box as well, not only from an edit.
    EXPECT_EQ(Press(form.ckb, Qt::Key_S, Qt::AltModifier), "S");
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_C, Qt::AltModifier), "");  // disabled
    form.btnCrear->setEnabled(true);
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_C, Qt::AltModifier), "C");
    form.btnLogueo->setEnabled(false);
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_L, Qt::AltModifier), "");
}

TEST_F(Keyboard, AnErrorInAKeyPressedHandlerIsShownAndTheWindowGoesOn) {
    // Enter and Alt+L both reach the raising handler. Each shows its own box, and Escape still
    // works afterwards.
    form.btnLogueo->OnClick = [](QObject*) { throw std::runtime_error("Login failed"); };
    Press(form.edtEmpresa, Qt::Key_Return);
    Press(form.edtEmpresa, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Login failed.", "Login failed."}));
    EXPECT_EQ(Press(form.edtEmpresa, Qt::Key_Escape), "S");
}

TEST_F(Keyboard, TabRunsThroughEachParentInItsOrderDepthFirst) {
    const std::vector<QWidget*> expected{form.edtEmpresa,   form.edtUsuario,      form.btnLogueo,
                                         form.btnDeslogueo, form.pages->tabBar(), form.ckb,
                                         form.keyUser,      form.btnSalir};
    // TabOrder still lists the disabled btnCrear. It is removed so that the list matches the walk
    // with the Tab key.
    std::vector<QWidget*> order = form.TabOrder();
    order.erase(std::find(order.begin(), order.end(), form.btnCrear));  // listed, but disabled
    EXPECT_EQ(order, expected);

    form.edtEmpresa->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Starts at 1 because the starting focus is already the first entry, so 7 Tabs visit the other
    // 7 controls.
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);  // the disabled button is skipped
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.edtEmpresa)  // and round again
        << QApplication::focusWidget()->metaObject()->className();
    // From edtEmpresa, Shift+Tab wraps back to the last control in the order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.btnSalir);
}

TEST_F(Keyboard, TabOrderNamesOnlyDirectChildrenOfAParentInTheForm) {
    QWidget elsewhere;
    // These refuse a parent outside the form, a widget that is not a direct child (btnSalir
    // belongs to bottom; edtEmpresa belongs to top, not to the form), and a null entry.
    EXPECT_THROW(form.SetTabOrder(&elsewhere, {}), std::invalid_argument);
    EXPECT_THROW(form.SetTabOrder(form.top, {form.btnSalir}), std::invalid_argument);
    EXPECT_THROW(form.SetTabOrder(&form, {form.edtEmpresa}), std::invalid_argument);
    EXPECT_THROW(form.SetTabOrder(&form, {nullptr}), std::invalid_argument);
}

}  // namespace
