/*
 * Builds a MessageBoxSpec for each kind of box and hands it to CurrentMessagePresenter, whose
 * Present returns the modal result of the pressed button. MessageDlgBox maps the type to a caption
 * and an icon and the button set to ordered captions through kButtons. It then picks Enter's and
 * Escape's results from the buttons present. The other entry points fill a spec directly.
 */
#include "forms/Dialogs.h"

#include <array>

#include "forms/Application.h"

namespace {

// One row per MessageDlg button: the set member, its caption with '&' before the mnemonic letter,
// and the result it returns.
struct ButtonKind {
    TMsgDlgBtn Button;
    const char* Caption;
    TModalResult Result;
};

// The platform's captions, in the order the buttons stand in a box.
constexpr std::array<ButtonKind, 10> kButtons{{
    {mbYes, "&Yes", mrYes},
    {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},
    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},
    {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll},
}};

std::string CaptionFor(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return "Warning";
        case mtError:
            return "Error";
        case mtInformation:
            return "Information";
        case mtConfirmation:
            return "Confirm";
        case mtCustom:
            break;
    }
    // mtCustom has no fixed caption and takes the application title.
    return ApplicationTitle();
}

MessageIcon IconFor(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return MessageIcon::Warning;
        case mtError:
            return MessageIcon::Error;
        case mtInformation:
            return MessageIcon::Information;
        case mtConfirmation:
            return MessageIcon::Question;
        case mtCustom:
            break;
    }
    return MessageIcon::None;
}

bool Has(const MessageBoxSpec& box, TModalResult result) {
    for (const MessageButton& b : box.Buttons) {
        if (b.Result == result) {
            return true;
        }
    }
    return false;
}

// Gives mrNone when no result in `order` has a button.
TModalResult FirstPresent(const MessageBoxSpec& box, std::initializer_list<TModalResult> order) {
    for (TModalResult r : order) {
        if (Has(box, r)) {
            return r;
        }
    }
    return mrNone;
}

}  // namespace

MessageBoxSpec MessageDlgBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    MessageBoxSpec box;
    box.Caption = CaptionFor(type);
    box.Icon = IconFor(type);
    box.Text = text;
    if (buttons.Empty()) {
        buttons = TMsgDlgButtons{mbOK};
    }
    // Walking kButtons rather than the set keeps the box's order fixed, whatever order the caller
    // listed.
    for (const ButtonKind& kind : kButtons) {
        if (buttons.Contains(kind.Button)) {
            box.Buttons.push_back({kind.Caption, kind.Result});
        }
    }
    box.DefaultResult = FirstPresent(box, {mrOk, mrYes});
    if (box.DefaultResult == mrNone) {
        // Buttons is never empty here: an empty set became OK, and every TMsgDlgBtn has a row. For
        // mbAbortRetryIgnore, Enter gets mrAbort and Escape gets mrNone.
        box.DefaultResult = box.Buttons.front().Result;
    }
    box.EscapeResult = FirstPresent(box, {mrCancel, mrNo, mrOk});
    return box;
}

// The help context is accepted and ignored.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/) {
    return CurrentMessagePresenter().Present(MessageDlgBox(text, type, buttons));
}

void ShowMessage(const std::string& text) {
    // mtCustom gives the application title and no icon.
    CurrentMessagePresenter().Present(MessageDlgBox(text, mtCustom, {mbOK}));
}

bool ConfirmBox(const std::string& text) {
    return CurrentMessagePresenter().Present(MessageDlgBox(text, mtConfirmation, mbOKCancel)) ==
           mrOk;
}

TModalResult AskQuestion(const std::string& text, bool withCancel) {
    MessageBoxSpec box;
    box.Caption = ApplicationTitle();
    box.Icon = MessageIcon::Question;
    box.Text = text;
    box.Buttons = {{"&Sí", mrYes}, {"&No", mrNo}};
    if (withCancel) {
        box.Buttons.push_back({"Cancelar", mrCancel});
    }
    box.DefaultResult = mrYes;
    // Escape maps to the last button, Cancelar or No.
    box.EscapeResult = withCancel ? mrCancel : mrNo;
    return CurrentMessagePresenter().Present(box);
}

void ShowErrorBox(const std::string& message) {
    MessageBoxSpec box;
    box.Caption = ApplicationTitle();
    box.Icon = MessageIcon::Error;
    box.Text = ErrorBoxText(message);
    box.Buttons.push_back({"OK", mrOk});
    box.DefaultResult = mrOk;
    box.EscapeResult = mrOk;
    CurrentMessagePresenter().Present(box);
}

std::string ErrorBoxText(const std::string& message) {
    // Compared unsigned: "Disk full" gains ".", while "Done." and "(see log)" end at or below '.'
    // and stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}
