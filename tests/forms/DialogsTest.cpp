// What each box shows, answered by the recording presenter.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "forms/Abort.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "tests/support/RecordingPresenter.h"

namespace {

// The buttons the expected boxes are built from, each a caption and the result it gives.
const MessageButton OK{"OK", mrOk};
const MessageButton Cancel{"Cancel", mrCancel};

// The caption is the program name handed to the application object; Enter and Escape both answer
// OK.
TEST(Dialogs, PlainMessageHasTheTitleNoIconAndOneOkForEnterAndEscape) {
    RecordingPresenter boxes;
    ShowMessage("No se pudo loguear al sistema.");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(
        boxes.Shown()[0],
        (MessageBoxSpec{
            "forms_tests", MessageIcon::None, "No se pudo loguear al sistema.", {OK}, mrOk, mrOk}));
}

TEST(Dialogs, WarningMessageAnswersWhatWasPressed) {
    RecordingPresenter boxes;
    // An unscripted box answers its default result, here OK; a scripted answer is handed back as
    // given, even a Cancel on a box that only has OK.
    EXPECT_EQ(MessageDlg("Error al cargar (x)", mtWarning, {mbOK}, 0), mrOk);
    boxes.Answer(mrCancel);  // whatever the presenter answers is handed on
    EXPECT_EQ(MessageDlg("again", mtWarning, {mbOK}, 0), mrCancel);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(
        boxes.Shown()[0],
        (MessageBoxSpec{"Warning", MessageIcon::Warning, "Error al cargar (x)", {OK}, mrOk, mrOk}));
}

TEST(Dialogs, ConfirmBoxIsTrueOnlyForOk) {
    RecordingPresenter boxes;
    // The scripted answer is used by the first box; the second has none left and takes the default
    // button.
    boxes.Answer(mrCancel);
    EXPECT_FALSE(ConfirmBox("Delete record?"));
    EXPECT_TRUE(ConfirmBox("Delete record?"));  // unscripted: the default button, OK
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(
        boxes.Shown()[0],
        (MessageBoxSpec{
            "Confirm", MessageIcon::Question, "Delete record?", {OK, Cancel}, mrOk, mrCancel}));
}

struct DlgCase {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    std::string caption;
    MessageIcon icon;
    std::vector<std::string> captions;
    TModalResult enter;
    // Enter and Escape are the results the box gives for those keys; mrNone means the key gives no
    // result.
    TModalResult escape;
};

class MessageDlgLayout : public ::testing::TestWithParam<DlgCase> {};

TEST_P(MessageDlgLayout, CaptionIconButtonOrderAndKeys) {
    const DlgCase& c = GetParam();
    // Only the box is built, nothing is shown, so no presenter is needed.
    MessageBoxSpec box = MessageDlgBox("text", c.type, c.buttons);
    EXPECT_EQ(box.Caption, c.caption);
    EXPECT_EQ(box.Icon, c.icon);
    std::vector<std::string> captions;
    for (const MessageButton& b : box.Buttons) {
        captions.push_back(b.Caption);
    }
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(box.DefaultResult, c.enter);
    EXPECT_EQ(box.EscapeResult, c.escape);
}

// mtCustom takes the program name and no icon, and an empty button set still gets OK. When both
// are present, OK is the Enter result over Yes. Escape goes to Cancel, then No, then OK. The ToAll
// case shows the platform order All, No to All, Yes to All.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageDlgLayout,
    ::testing::Values(
        DlgCase{"Warning", mtWarning, {mbOK}, "Warning", MessageIcon::Warning, {"OK"}, mrOk, mrOk},
        DlgCase{"Error", mtError, {mbOK}, "Error", MessageIcon::Error, {"OK"}, mrOk, mrOk},
        DlgCase{"Information",
                mtInformation,
                {mbOK},
                "Information",
                MessageIcon::Information,
                {"OK"},
                mrOk,
                mrOk},
        DlgCase{"Custom", mtCustom, {mbOK}, "forms_tests", MessageIcon::None, {"OK"}, mrOk, mrOk},
        DlgCase{
            "NoButtonsMeansOk", mtWarning, {}, "Warning", MessageIcon::Warning, {"OK"}, mrOk, mrOk},
        // Buttons stand in the platform's order, not the order they were named in.
        DlgCase{"YesNoCancel",
                mtConfirmation,
                {mbCancel, mbNo, mbYes},
                "Confirm",
                MessageIcon::Question,
                {"&Yes", "&No", "Cancel"},
                mrYes,
                mrCancel},
        DlgCase{"YesNo",
                mtConfirmation,
                mbYesNo,
                "Confirm",
                MessageIcon::Question,
                {"&Yes", "&No"},
                mrYes,
                mrNo},
        DlgCase{"OkBeatsYes",
                mtConfirmation,
                {mbYes, mbOK},
                "Confirm",
                MessageIcon::Question,
                {"&Yes", "OK"},
                mrOk,
                mrOk},
        // No Cancel, No or OK: Escape does nothing; Enter takes the first button.
        DlgCase{"AbortRetryIgnore",
                mtError,
                mbAbortRetryIgnore,
                "Error",
                MessageIcon::Error,
                {"&Abort", "&Retry", "&Ignore"},
                mrAbort,
                mrNone},
        DlgCase{"ToAll",
                mtConfirmation,
                {mbYesToAll, mbNoToAll, mbAll},
                "Confirm",
                MessageIcon::Question,
                {"&All", "N&o to All", "Yes to &All"},
                mrAll,
                mrNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultErrorHandler, ShowsTheMessageWithTheStopRuleUnderTheTitle) {
    RecordingPresenter boxes;
    // Three kinds of failure: an OLE error, a standard exception and an Exception with an empty
    // message.
    Application->HandleException(EOleException("Invalid variant operation", 0, "x"));
    Application->HandleException(std::runtime_error("plain (standard)"));
    Application->HandleException(Exception(""));
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(
        boxes.Shown()[0],
        (MessageBoxSpec{
            "forms_tests", MessageIcon::Error, "Invalid variant operation.", {OK}, mrOk, mrOk}));
    // The OLE message is shown with a full stop added, the standard one as it is, and the empty
    // one still shows a box.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Invalid variant operation.", "plain (standard)", ""}));
}

TEST(DefaultErrorHandler, SilentAbortShowsNothing) {
    RecordingPresenter boxes;
    try {
        // Abort throws, and the handler shows nothing for what it threw.
        Abort();
    } catch (const std::exception& error) {
        Application->HandleException(error);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(Presenter, SetterReturnsThePreviousAndRecordersNest) {
    RecordingPresenter outer;
    {
        // Constructing a recorder installs it and destroying it gives back the one before, so
        // inner and outer nest.
        RecordingPresenter inner;
        EXPECT_EQ(&CurrentMessagePresenter(), &inner);
        ShowMessage("to inner");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"to inner"});
    }
    EXPECT_EQ(&CurrentMessagePresenter(), &outer);
    ShowMessage("to outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"to outer"});

    // Passing null returns outer; putting outer back then returns null, the value that was last
    // set.
    EXPECT_EQ(SetMessagePresenter(nullptr), &outer);  // the real one comes back
    EXPECT_EQ(SetMessagePresenter(&outer), nullptr);
}

TEST(Presenter, RecorderLetsATestLookWhileTheBoxIsShownAndCountsUnusedAnswers) {
    RecordingPresenter boxes;
    std::vector<std::string> seen;
    // A throwing look is ignored by the box, which still returns its scripted answer.
    boxes.OnPresent = [&](const MessageBoxSpec& box) {
        seen.push_back(box.Caption);
        throw std::runtime_error("a failing look does not fail the box");
    };
    boxes.Answer(mrCancel);
    boxes.Answer(mrOk);
    EXPECT_EQ(MessageDlg("t", mtWarning, {mbOK}, 0), mrCancel);
    EXPECT_EQ(seen, std::vector<std::string>{"Warning"});
    // Two answers were scripted but one box used only the first, so one is pending until Clear
    // drops it along with the boxes shown.
    EXPECT_EQ(boxes.PendingAnswers(), 1u);
    boxes.Clear();
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
