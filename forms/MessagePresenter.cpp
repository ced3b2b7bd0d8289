/*
 * Holds the installed presenter in one file-level pointer; with none installed, calls fall back to
 * a single QtMessagePresenter made on first use and kept for the program's life.
 */
#include "forms/MessagePresenter.h"

#include "forms/QtMessagePresenter.h"

namespace {

MessagePresenter* installed = nullptr;

MessagePresenter& RealPresenter() {
    static QtMessagePresenter real;
    return real;
}

}  // namespace

MessagePresenter& CurrentMessagePresenter() {
    return installed != nullptr ? *installed : RealPresenter();
}

MessagePresenter* SetMessagePresenter(MessagePresenter* presenter) {
    MessagePresenter* previous = installed;
    installed = presenter;
    return previous;
}
