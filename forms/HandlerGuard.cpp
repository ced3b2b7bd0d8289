#include "forms/HandlerGuard.h"

#include "base/Exception.h"
#include "forms/Abort.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"

bool RunGuarded(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        HandleError(error);
    } catch (...) {
        HandleUnknownError();
    }
    return false;
}

void HandleError(const std::exception& error) noexcept {
    if (Application != nullptr) {
        Application->HandleException(error);
        return;
    }
    if (dynamic_cast<const EAbort*>(&error) != nullptr) {
        return;
    }
    try {
        ShowErrorBox(error.what());
    } catch (...) {
        // Nothing is left to report a failure of the error box itself to.
    }
}

void HandleUnknownError() noexcept {
    try {
        HandleError(Exception("Unknown error"));
    } catch (...) {
        // As above: the error box is the last resort.
    }
}
