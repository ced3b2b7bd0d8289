#pragma once
// The platform's message boxes: the plain message, MessageDlg, the confirmation box and the
// error box. Each builds a MessageBoxSpec and shows it through the current MessagePresenter,
// so tests answer them with a RecordingPresenter. Texts are 8-bit program text.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "forms/MessagePresenter.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons MessageDlg can show, in the order it shows them. There is no help system,
// so the platform's help button is not offered.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll
};

// A set of buttons: MessageDlg(text, mtWarning, {mbOK}, 0).
class TMsgDlgButtons {
  public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons) {
            bits_ |= Bit(b);
        }
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

  private:
    static constexpr uint32_t Bit(TMsgDlgBtn b) { return uint32_t{1} << static_cast<int>(b); }
    uint32_t bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The plain message: caption = the application title, no icon, one "OK" that Enter and
// Escape press.
void ShowMessage(const std::string& text);

// The box MessageDlg shows. Caption by type ("Warning", "Error", "Information", "Confirm";
// the application title for mtCustom), the type's icon, the buttons in the order of
// TMsgDlgBtn. Enter presses OK, else Yes, else the first button; Escape presses Cancel,
// else No, else OK (with none of those, Escape and the close box do nothing). An empty set
// shows one "OK".
MessageBoxSpec MessageDlgBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);

// Shows MessageDlgBox modally and returns the modal result of the button pressed (mrOk,
// mrCancel, ...). `helpCtx` is accepted for the platform's signature; there is no help.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);

// The confirmation box the grids use ("Delete record?"): caption "Confirm", the question
// icon, "OK" (the default) and "Cancel"; Escape is Cancel. True when OK was pressed.
bool ConfirmBox(const std::string& text);

// A question in the program's own language: caption = the application title, the question
// icon, "&Sí" and "&No", and "Cancelar" when `withCancel`. Enter presses Sí; Escape and the
// close box press Cancelar, or No without it. Returns mrYes, mrNo or mrCancel.
TModalResult AskQuestion(const std::string& text, bool withCancel);

// The error box of the default error handler: the message with the full-stop rule
// (ErrorBoxText), caption = the application title, the error icon, one "OK".
void ShowErrorBox(const std::string& message);

// The message with "." added, unless it is empty or its last byte is not above '.'
// (nothing after ".", ")", " " or any byte up to '.'). Bytes count unsigned, so the last
// byte of a UTF-8 letter always gets the full stop.
std::string ErrorBoxText(const std::string& message);
