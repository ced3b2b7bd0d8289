#pragma once
// The guard around every handler the user sets off (a button press, a key, a close request):
// an error of the general class, or any other standard exception, ends the handler and goes
// to the default error handler (Application->HandleException, or the error box when there
// is no application object); it never unwinds into Qt. Code the program calls itself (a
// button's Click(), a form's Close() from a handler) runs unguarded, so its caller sees the
// error.

#include <exception>
#include <functional>

// Runs `handler`; true when it returned normally, false when it raised (and the error was
// shown).
bool RunGuarded(const std::function<void()>& handler) noexcept;

// The default error handler for an error caught outside any handler.
void HandleError(const std::exception& error) noexcept;

// The same for a thrown object that is not a standard exception: shown as
// "Unknown error".
void HandleUnknownError() noexcept;
