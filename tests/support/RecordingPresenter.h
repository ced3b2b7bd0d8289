#pragma once
// A presenter for tests: it records every box shown and answers from a script instead of
// showing anything. Constructing one installs it as the current presenter; destroying it
// puts back the presenter it replaced, so a test fixture holds one as a member:
//
//     RecordingPresenter boxes;
//     boxes.Answer(mrCancel);              // the next box answers Cancel
//     grid->...;                           // code under test shows "Delete record?"
//     EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Delete record?"}));
//
// A box shown with no scripted answer left is answered by its default button, as a user
// pressing Enter would. Not copyable; one thread, like every box.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "forms/MessagePresenter.h"

class RecordingPresenter : public MessagePresenter {
  public:
    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    // Queues the answer for the next box not yet answered (answers are used in order).
    void Answer(TModalResult result);

    // Runs while a box is "on screen", after it is recorded and before it answers: a test
    // can look at the program's state at that moment.
    std::function<void(const MessageBoxSpec&)> OnPresent;

    // Records the box, runs OnPresent, and answers with the next scripted result or, when
    // the script is used up, the box's default result. An error raised by OnPresent is
    // swallowed (a box cannot fail) and the box still answers.
    TModalResult Present(const MessageBoxSpec& box) override;

    // Every box shown since construction or the last Clear, oldest first.
    const std::vector<MessageBoxSpec>& Shown() const { return shown_; }
    // The texts of those boxes, and their captions, in the same order.
    std::vector<std::string> Texts() const;
    std::vector<std::string> Captions() const;
    // Scripted answers not yet used.
    size_t PendingAnswers() const { return answers_.size(); }

    // Forgets the boxes shown and the answers not yet used.
    void Clear();

  private:
    MessagePresenter* previous_;
    std::deque<TModalResult> answers_;
    std::vector<MessageBoxSpec> shown_;
};
