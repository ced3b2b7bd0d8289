// How handlers run: user presses guarded, the program's Click() direct, and the last net
// under the event loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "forms/Abort.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/HandlerGuard.h"
#include "tests/support/RecordingPresenter.h"

namespace {

// A shown window with one button at a fixed position, so that a real mouse press lands on the
// button.
class Handlers : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(200, 100);
        button = new TButton("&Boom", &window);
        button->setGeometry(10, 10, 80, 30);
        window.show();
    }

    RecordingPresenter boxes;
    QWidget window;
    TButton* button = nullptr;
    std::string log;
};

TEST_F(Handlers, AnErrorInAPressedButtonIsShownAndTheProgramGoesOn) {
    button->OnClick = [&](QObject* sender) {
        // Logs "?" when the sender is not the button, so "ss" shows that both presses passed the
        // right sender.
        log += sender == button ? "s" : "?";
        throw EOleException("Invalid variant operation", 0, "");
    };
    // The mouse press and click() both go through the guard. Each shows its own box, and the test
    // goes on.
    QTest::mouseClick(button, Qt::LeftButton);
    button->click();
    EXPECT_EQ(log, "ss");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Invalid variant operation.",
                                                       "Invalid variant operation."}));
    // The caption is the application title, which here is the test program's name.
    EXPECT_EQ(boxes.Captions()[0], "forms_tests");
}

TEST_F(Handlers, ErrorsOutsideTheGeneralClassAreCaughtToo) {
    button->OnClick = [](QObject*) { throw std::out_of_range("index out of range"); };
    button->click();
    button->OnClick = [](QObject*) { throw 42; };
    button->click();
    // A std::exception shows its what() text with a stop added. A thrown value of any other type
    // shows "Unknown error.".
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"index out of range.", "Unknown error."}));
}

TEST_F(Handlers, ProgramClickRunsTheHandlerOfADisabledButtonAndPassesItsErrorOn) {
    button->setEnabled(false);
    button->OnClick = [&](QObject*) { log += "c"; };
    // Click() runs the handler directly, even though the button is disabled.
    button->Click();
    EXPECT_EQ(log, "c");

    button->OnClick = [&](QObject*) { throw Exception("from the structures"); };
    // Click() passes the handler's exception on to its caller instead of catching it.
    EXPECT_THROW(button->Click(), Exception);
    EXPECT_TRUE(boxes.Shown().empty());  // the caller decides; nothing is shown here
}

TEST_F(Handlers, UserPressesOfADisabledButtonDoNothing) {
    button->OnClick = [&](QObject*) { log += "c"; };
    button->setEnabled(false);
    // Neither a mouse press nor click() reaches the handler while the button is disabled.
    QTest::mouseClick(button, Qt::LeftButton);
    button->click();
    EXPECT_EQ(log, "");
    button->OnClick = nullptr;
    button->setEnabled(true);
    button->Click();  // no handler: nothing happens
    button->click();
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Handlers, GuardReportsWhetherTheHandlerCompleted) {
    // RunGuarded returns true when the handler finished, and false when it caught and showed an
    // error.
    EXPECT_TRUE(RunGuarded([&] { log += "a"; }));
    EXPECT_FALSE(RunGuarded([&] { throw Exception("b"); }));
    EXPECT_EQ(log, "a");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"b."});
}

TEST_F(Handlers, WithoutAnApplicationObjectTheErrorBoxStillShows) {
    // A test program may make only a Qt application; the guard must not need more.
    TApplication* const saved = Application;
    // Application is restored before the ASSERT below, so a failure here cannot leave it null for
    // later tests.
    Application = nullptr;
    button->OnClick = [](QObject*) { throw Exception("no application"); };
    button->click();
    // An EAbort shows no box; only one box is expected, from the button.
    HandleError(EAbort());
    Application = saved;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "forms_tests");
    EXPECT_EQ(boxes.Shown()[0].Text, "no application.");
}

TEST_F(Handlers, AnErrorFromCodeQtCallsDirectlyIsCaughtUnderTheEventLoop) {
    // Queued calls, timers and paints reach code without a guard of their own.
    QMetaObject::invokeMethod(
        &window, [] { throw Exception("queued failure"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &window, [&] { log += "next"; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Only the first queued call raised, and its error was shown once.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"queued failure."});
    EXPECT_EQ(log, "next");  // the program went on with the next event
}

}  // namespace
