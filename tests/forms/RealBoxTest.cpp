// The real presenter: the boxes as Qt shows them, read while they are open and closed with
// a key, the way an operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/QtText.h"

namespace {

// What ReadAndPress found in the box, read while the box was still open.
struct SeenBox {
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string text;
    Qt::TextFormat format = Qt::AutoText;
    std::vector<std::string> buttons;  // left to right
    std::string defaultButton;
    bool modal = false;
    bool centred = false;
};

// Waits, event by event, for the modal box, reads it and presses `keys` in it, one after
// the other while it stays open. Gives up after a fixed number of event rounds (never a
// clock) and ends the box's loop, so a test that finds no box fails instead of hanging.
SeenBox ReadAndPress(std::vector<Qt::Key> keys, std::function<void()> show,
                     std::function<void()> whileOpen = {}) {
    SeenBox seen;
    int rounds = 0;
    QTimer poll;
    // A zero interval fires on every pass of whatever loop is running, including the box's own
    // modal loop.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Any modal widget that is not a QMessageBox counts as no box.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (++rounds > 10000) {
                poll.stop();
                ADD_FAILURE() << "no message box appeared";
                QCoreApplication::exit(1);
            }
            return;
        }
        // Stopped first, so the box is read only once.
        poll.stop();
        seen.title = QStringToAnsi(box->windowTitle());
        seen.icon = box->icon();
        seen.text = QStringToAnsi(box->text());
        seen.format = box->textFormat();
        const QList<QAbstractButton*> listed = box->buttons();
        std::vector<QAbstractButton*> buttons(listed.begin(), listed.end());
        // Sorted by screen x position, so the order is the one on screen whatever order buttons()
        // returns them in.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* b : buttons) {
            seen.buttons.push_back(QStringToAnsi(b->text()));
        }
        if (box->defaultButton() != nullptr) {
            seen.defaultButton = QStringToAnsi(box->defaultButton()->text());
        }
        seen.modal = box->isModal();
        QPoint centre = box->frameGeometry().center();
        QPoint screen = box->screen()->availableGeometry().center();
        // Within 2 pixels, counted as Manhattan distance, is taken as centred to allow for
        // rounding. For example, a centre at (641,385) against (640,384) is a distance of 2.
        seen.centred = (centre - screen).manhattanLength() <= 2;
        if (whileOpen) {
            // Runs while the box is still open and modal, before any key is pressed.
            whileOpen();
        }
        // A key may close and delete the box. The QPointer then turns null, so the loop stops
        // instead of using it.
        QPointer<QMessageBox> open(box);
        for (Qt::Key key : keys) {
            if (open == nullptr || !open->isVisible()) {
                break;
            }
            QTest::keyClick(open, key);
        }
    });
    // Started before `show`, because `show` blocks in the box's modal loop and the timer must fire
    // inside it.
    poll.start();
    show();
    return seen;
}

TEST(RealBoxes, WarningShowsCaptionIconOneOkAndEscapePressesIt) {
    int result = mrNone;
    SeenBox seen = ReadAndPress({Qt::Key_Escape}, [&] {
        result = MessageDlg("Error al cargar (falta PedEnc.xml)", mtWarning, {mbOK}, 0);
    });
    EXPECT_EQ(seen.title, "Warning");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.text, "Error al cargar (falta PedEnc.xml)");
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.centred);
    // OK is the only button, so Escape answers it.
    EXPECT_EQ(result, mrOk);
}

TEST(RealBoxes, ConfirmationHasOkThenCancelWithEnterOnOkAndEscapeOnCancel) {
    bool confirmed = true;
    SeenBox seen =
        ReadAndPress({Qt::Key_Escape}, [&] { confirmed = ConfirmBox("Delete record?"); });
    EXPECT_EQ(seen.title, "Confirm");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(seen.defaultButton, "OK");
    // Escape answers Cancel, so the confirmation returns false. Enter answers OK, so the second
    // call returns true.
    EXPECT_FALSE(confirmed);

    ReadAndPress({Qt::Key_Return}, [&] { confirmed = ConfirmBox("Delete record?"); });
    EXPECT_TRUE(confirmed);
}

TEST(RealBoxes, ErrorBoxAndPlainMessageCarryTheTitleAndShowTextAsIs) {
    SeenBox error = ReadAndPress({Qt::Key_Return}, [] {
        Application->HandleException(Exception("<b>Invalid</b> variant operation"));
    });
    EXPECT_EQ(error.title, "forms_tests");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.text, "<b>Invalid</b> variant operation.");
    // Shown as plain text, so markup in a message appears as it was written.
    EXPECT_EQ(error.format, Qt::PlainText);
    EXPECT_EQ(error.buttons, std::vector<std::string>{"OK"});

    SeenBox plain = ReadAndPress({Qt::Key_Escape}, [] { ShowMessage("Configuración lista"); });
    EXPECT_EQ(plain.title, "forms_tests");
    EXPECT_EQ(plain.icon, QMessageBox::NoIcon);
    EXPECT_EQ(plain.text, "Configuración lista");
    EXPECT_EQ(plain.buttons, std::vector<std::string>{"OK"});
}

TEST(RealBoxes, AQuestionHasSiNoAndCancelarWithEscapeOnTheLastAnswer) {
    struct Case {
        bool WithCancel;
        Qt::Key Key;
        std::vector<std::string> Buttons;
        TModalResult Result;
    };
    // Escape gives the last answer: Cancelar when it is shown, No when it is not. Enter gives the
    // default, "&Sí".
    const Case cases[] = {
        {true, Qt::Key_Escape, {"&Sí", "&No", "Cancelar"}, mrCancel},
        {true, Qt::Key_Return, {"&Sí", "&No", "Cancelar"}, mrYes},
        {false, Qt::Key_Escape, {"&Sí", "&No"}, mrNo},
    };
    for (const Case& c : cases) {
        TModalResult result = mrNone;
        SeenBox seen = ReadAndPress(
            {c.Key}, [&] { result = AskQuestion("¿Grabarlos antes de salir?", c.WithCancel); });
        EXPECT_EQ(seen.title, "forms_tests");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.text, "¿Grabarlos antes de salir?");
        EXPECT_EQ(seen.buttons, c.Buttons);
        EXPECT_EQ(seen.defaultButton, "&Sí");
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(result, c.Result) << c.WithCancel << " " << c.Key;
    }
}

TEST(RealBoxes, WhileABoxIsShownTheWindowBehindTakesNoInput) {
    TForm form;
    auto* edit = new QLineEdit(&form);
    auto* login = new TButton("&Logueo", &form);
    login->move(0, 30);
    std::string presses;
    login->OnClick = [&](QObject*) { presses += "L"; };
    form.SetDefaultButton(login);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();

    ReadAndPress(
        {Qt::Key_Escape}, [] { ShowMessage("modal"); },
        [&] {
            // Through the window system, as real input comes, so that modality applies.
            QTest::keyClick(form.windowHandle(), Qt::Key_Return);
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              login->mapTo(&form, login->rect().center()));
        });
    // Neither the key nor the mouse click reached the window behind the open box.
    EXPECT_EQ(presses, "");
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);  // once the box is gone, it does
    EXPECT_EQ(presses, "L");
}

TEST(RealBoxes, EscapeDoesNothingWhereNoButtonAnswersIt) {
    int result = mrNone;
    // Escape is refused, so the box is still open for Enter, which presses Abort.
    SeenBox seen = ReadAndPress({Qt::Key_Escape, Qt::Key_Return}, [&] {
        // None of Abort, Retry and Ignore answers Escape, so the box stays open for the Return key
        // that follows.
        result = MessageDlg("disk", mtError, mbAbortRetryIgnore, 0);
    });
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Abort", "&Retry", "&Ignore"}));
    EXPECT_EQ(result, mrAbort);
}

}  // namespace
