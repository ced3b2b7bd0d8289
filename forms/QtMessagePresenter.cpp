/*
 * Turns a MessageBoxSpec into a modal Qt box and maps the pressed button back to its modal result.
 * Present builds a Box owned by the active window and adds the buttons in the spec's order. It
 * marks the default and escape buttons by matching results, runs exec, then looks the clicked
 * button up in its own button-to-result list. Box centres itself when shown and, without an escape
 * result, swallows Escape and refuses the close box.
 */
#include "forms/QtMessagePresenter.h"

#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "forms/QtText.h"

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A message box centred on its screen, where Escape and the close box do nothing when the
// request names no escape button (Qt would otherwise pick one).
class Box : public QMessageBox {
  public:
    Box(QWidget* owner, bool escapable) : QMessageBox(owner), escapable_(escapable) {}

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        // Centres on the owner's screen when there is an owner, else on the box's own screen,
        // after the base showEvent; the frame geometry is used so the title bar counts in the
        // centring.
        QScreen* where = parentWidget() != nullptr ? parentWidget()->screen() : screen();
        if (where != nullptr) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Accepting Escape here keeps QMessageBox from answering it with a button of its own
        // choosing.
        if (!escapable_ && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!escapable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

  private:
    bool escapable_;
};

}  // namespace

TModalResult QtMessagePresenter::Present(const MessageBoxSpec& request) {
    Box box(QApplication::activeWindow(), request.EscapeResult != mrNone);
    box.setWindowTitle(AnsiToQString(request.Caption));
    box.setIcon(QtIcon(request.Icon));
    box.setTextFormat(Qt::PlainText);
    box.setText(AnsiToQString(request.Text));

    // A spec without buttons still gets one OK answering mrOk, so the box can always be closed.
    std::vector<MessageButton> buttons = request.Buttons;
    if (buttons.empty()) {
        buttons.push_back({"OK", mrOk});
    }
    std::vector<std::pair<QAbstractButton*, TModalResult>> results;
    for (const MessageButton& b : buttons) {
        // One role for all: Qt orders buttons by role and platform, the requested order stands.
        QPushButton* button = box.addButton(AnsiToQString(b.Caption), QMessageBox::AcceptRole);
        results.emplace_back(button, b.Result);
        // When several buttons share a result, the last match becomes the default, and likewise
        // the escape button.
        if (b.Result == request.DefaultResult) {
            box.setDefaultButton(button);
        }
        if (b.Result == request.EscapeResult) {
            box.setEscapeButton(button);
        }
    }
    box.exec();

    // A clicked button that is not one of those added, or no button at all, answers with the
    // escape result.
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, result] : results) {
        if (button == clicked) {
            return result;
        }
    }
    return request.EscapeResult;
}
