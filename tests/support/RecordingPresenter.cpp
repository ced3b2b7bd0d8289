/*
 * The constructor installs the presenter and keeps whatever SetMessagePresenter hands back, and
 * the destructor puts that back, so nested instances must end in reverse order of creation.
 * Present appends each box to shown_, then takes the front of answers_ or falls back to the box's
 * DefaultResult.
 */
#include "tests/support/RecordingPresenter.h"

RecordingPresenter::RecordingPresenter() : previous_(SetMessagePresenter(this)) {}

RecordingPresenter::~RecordingPresenter() {
    SetMessagePresenter(previous_);
}

void RecordingPresenter::Answer(TModalResult result) {
    answers_.push_back(result);
}

TModalResult RecordingPresenter::Present(const MessageBoxSpec& box) {
    shown_.push_back(box);
    if (OnPresent) {
        try {
            // The callback is copied before the call, so a callback that reassigns or clears
            // OnPresent does not destroy the function while it is running.
            auto look = OnPresent;
            look(box);
        } catch (...) {
            // A box has no way to fail; the test sees the effect of its own check instead.
        }
    }
    if (answers_.empty()) {
        return box.DefaultResult;
    }
    TModalResult result = answers_.front();
    answers_.pop_front();
    return result;
}

std::vector<std::string> RecordingPresenter::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(shown_.size());
    for (const MessageBoxSpec& box : shown_) {
        texts.push_back(box.Text);
    }
    return texts;
}

std::vector<std::string> RecordingPresenter::Captions() const {
    std::vector<std::string> captions;
    captions.reserve(shown_.size());
    for (const MessageBoxSpec& box : shown_) {
        captions.push_back(box.Caption);
    }
    return captions;
}

void RecordingPresenter::Clear() {
    answers_.clear();
    shown_.clear();
}
