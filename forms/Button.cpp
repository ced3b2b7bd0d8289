/*
 * Wires a QPushButton to an OnClick handler. Every user press reaches Pressed through Qt's clicked
 * signal, which runs the handler under RunGuarded, while Click calls the handler directly. Enter
 * and unambiguous mnemonic shortcuts are turned into click(), so they take the same guarded path.
 */
#include "forms/Button.h"

#include <QKeyEvent>
#include <QShortcutEvent>

#include "forms/HandlerGuard.h"
#include "forms/QtText.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    // clicked fires for user presses and click(), never for Click(), so only presses are guarded.
    connect(this, &QAbstractButton::clicked, this, &TButton::Pressed);
}

TButton::TButton(const std::string& caption, QWidget* parent) : TButton(parent) {
    SetCaption(caption);
}

void TButton::Click() {
    // A copy, so a handler that replaces OnClick (or destroys the button later) is safe.
    auto handler = OnClick;
    if (handler) {
        handler(this);
    }
}

void TButton::Pressed() {
    RunGuarded([this] { Click(); });
}

void TButton::SetCaption(const std::string& caption) {
    setText(AnsiToQString(caption));
}

std::string TButton::Caption() const {
    return QStringToAnsi(text());
}

void TButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out, so keypad Enter counts as a plain Enter.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

bool TButton::event(QEvent* event) {
    // An ambiguous shortcut goes to QPushButton, which moves the focus between the buttons that
    // share the letter.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        event->accept();
        click();  // nothing when disabled
        return true;
    }
    return QPushButton::event(event);
}
