#pragma once
// Every message box of the program is described by a MessageBoxSpec and handed to the one
// current MessagePresenter. The default presenter shows a real modal box (QtMessagePresenter);
// tests install a RecordingPresenter that answers from a script, so no screen is needed.

#include <string>
#include <vector>

// The result a box answers with: the modal result of the button that closed it.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The system icon a box shows at the left of its text.
enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageButton {
    std::string Caption;  // 8-bit text; "&" marks the mnemonic letter
    TModalResult Result;

    bool operator==(const MessageButton&) const = default;
};

// What one box shows and how its keys answer. Texts are 8-bit program text, shown exactly
// as given (never as markup).
struct MessageBoxSpec {
    std::string Caption;
    MessageIcon Icon = MessageIcon::None;
    std::string Text;
    std::vector<MessageButton> Buttons;   // left to right
    TModalResult DefaultResult = mrNone;  // the button Enter presses
    TModalResult EscapeResult = mrNone;   // the button Escape and the close box press

    bool operator==(const MessageBoxSpec&) const = default;
};

class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;

    // Shows the box modally and returns the result of the button that closed it. Must not
    // raise: the error box itself goes through here.
    virtual TModalResult Present(const MessageBoxSpec& box) = 0;
};

// The presenter every box goes through; the real one unless another was installed.
MessagePresenter& CurrentMessagePresenter();

// Installs `presenter` (not owned; nullptr brings back the real one) and returns the one it
// replaces (nullptr when that was the real one), so a caller can put it back.
MessagePresenter* SetMessagePresenter(MessagePresenter* presenter);
