#pragma once
// The real presenter: a modal QMessageBox owned by the active window and centred on its
// screen, showing caption, icon, text and buttons exactly as the MessageBoxSpec gives them
// (plain text, never markup). While it is shown the other windows take no input.

#include "forms/MessagePresenter.h"

class QtMessagePresenter : public MessagePresenter {
  public:
    // Needs a Qt application. Returns the result of the button pressed; Escape and the
    // close box give the request's EscapeResult and do nothing when that is mrNone.
    TModalResult Present(const MessageBoxSpec& box) override;
};
