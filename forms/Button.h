#pragma once
// A push button with the platform's click rules.
//
// - A press by the user (mouse, Space, Enter while it has the focus, Alt with its
//   underlined letter, or the form's Enter/Escape routing) runs OnClick through RunGuarded,
//   and only while the button is enabled. QPushButton::click() is such a press.
// - Click(), called by the program, runs OnClick directly, whether or not the button is
//   enabled, and lets its errors reach the caller.
//
// The caption's "&" marks the mnemonic letter ("&Logueo": Alt+L). The default and cancel
// buttons are chosen on the form (TForm::SetDefaultButton / SetCancelButton).

#include <functional>
#include <string>

#include <QPushButton>

class TButton : public QPushButton {
    Q_OBJECT

  public:
    explicit TButton(QWidget* parent = nullptr);
    TButton(const std::string& caption, QWidget* parent);

    // The click handler; it receives this button as the sender. Empty: a click does nothing.
    std::function<void(QObject* sender)> OnClick;

    // The program's click: runs OnClick even when the button is disabled; errors propagate.
    void Click();

    // The caption as 8-bit text, "&" included.
    void SetCaption(const std::string& caption);
    std::string Caption() const;

  protected:
    // Enter (with no modifier but the keypad's) presses the focused button; every other
    // key goes the QPushButton way.
    void keyPressEvent(QKeyEvent* event) override;
    // Alt with the underlined letter presses the button at once and leaves the focus where
    // it was (Qt would move the focus and release the button a moment later). When two
    // buttons share the letter, Qt's way stays: the focus moves between them.
    bool event(QEvent* event) override;

  private:
    void Pressed();
};
