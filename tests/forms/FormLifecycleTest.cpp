// Creating forms, closing them, and running the application until the main form closes.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "com/Activation.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Form.h"
#include "tests/support/RecordingPresenter.h"

namespace {

// Records its handlers into `log`, which outlives the form; `failClose` makes FormClose
// raise (as a failed logout does), `keepOpen` refuses in FormCloseQuery.
struct Script {
    // Each handler appends a token ending in ';', so a test checks the whole order of calls as one
    // string, e.g. "ctor;create;query;close;dtor;".
    std::string log;
    // Count of closes still to fail: each failing FormClose lowers it by one, so 1 makes only the
    // first close raise and the next one succeed.
    int failClose = 0;
    bool keepOpen = false;
    bool failCreate = false;
    // Handed back by FormClose whenever it does not raise.
    TCloseAction action = caHide;
};

// Set to the fixture's `run` in SetUp and cleared in TearDown. LoggingForm uses it in its
// constructor and destructor, so every LoggingForm must be made and destroyed inside a test.
Script* script = nullptr;

class LoggingForm : public TForm {
  public:
    LoggingForm() {
        btnSalir = new TButton("&Salir", this);
        // Close is reached from the button, and also from Escape because the button is set as the
        // cancel button.
        btnSalir->OnClick = [this](QObject*) { Close(); };
        SetCancelButton(btnSalir);
        script->log += "ctor;";
    }
    ~LoggingForm() override { script->log += "dtor;"; }

    TButton* btnSalir;

  protected:
    void FormCreate(QObject* sender) override {
        // Logs "create?;" when the sender is not the form itself, so the log comparison also
        // catches a wrong sender.
        script->log += sender == this ? "create;" : "create?;";
        if (script->failCreate) {
            throw Exception("create failed");
        }
    }
    void FormCloseQuery(QObject*, bool& canClose) override {
        script->log += "query;";
        canClose = !script->keepOpen;
    }
    void FormClose(QObject*, TCloseAction& action) override {
        script->log += "close;";
        if (script->failClose > 0) {
            --script->failClose;
            // Raises before `action` is set, so the caller's action is left as it was.
            throw EOleException("Logoff failed", 0, "Com_Nd.Pedidos");
        }
        action = script->action;
    }
};

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { script = &run; }
    void TearDown() override { script = nullptr; }

    // The tests read the boxes shown during a test from here, through Texts() and Shown().
    RecordingPresenter boxes;
    Script run;
};

TEST_F(Lifecycle, RunShowsTheMainFormUntilItClosesThenDestroysItAndEndsTheApartment) {
    Application->Initialize();
    EXPECT_EQ(Application->Handle(), 0);  // no main form yet
    LoggingForm* form = nullptr;
    // CreateForm fills the pointer passed by reference, and the first form created becomes
    // MainForm.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    // Becomes null when the form is deleted, so the check after Run can test destruction without
    // touching a dangling pointer.
    QPointer<TForm> alive(form);
    bool visibleWhileRunning = false;
    int32_t handle = 0;
    // A zero-delay shot with the form as context fires only once Run's event loop is going, so it
    // sees the form as Run shows it.
    QTimer::singleShot(0, form, [&] {
        visibleWhileRunning = alive->isVisible();
        handle = Application->Handle();
        alive->Close();
    });
    // Run returns 0 once the main form has closed.
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(run.log, "ctor;create;query;close;dtor;");
    // Run ended the apartment that Initialize began: a new one starts afresh.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST_F(Lifecycle, AFailedCloseOfTheMainFormKeepsItOpenAndTheNextCloseRetries) {
    run.failClose = 1;
    LoggingForm* form = nullptr;
    Application->CreateForm(form);
    QPointer<LoggingForm> alive(form);
    std::vector<bool> openAfterFirst;
    QTimer::singleShot(0, form, [&] {
        QTest::keyClick(alive, Qt::Key_Escape);  // Escape -> Salir -> Close -> FormClose raises
        // Recorded after the failed close, so the expected value {true} means the form stayed
        // shown.
        openAfterFirst.push_back(alive->isVisible());
        // failClose is now 0, so this close succeeds and lets Run return.
        alive->btnSalir->click();
    });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(openAfterFirst, std::vector<bool>{true});
    // The EOleException from FormClose is shown with a full stop added, and only once.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Logoff failed."});
    // The retry runs FormCloseQuery again before FormClose.
    EXPECT_EQ(run.log, "ctor;create;query;close;query;close;dtor;");
}

TEST_F(Lifecycle, AnErrorInFormCreateIsShownAndTheFormIsKept) {
    run.failCreate = true;
    LoggingForm* form = nullptr;
    Application->CreateForm(form);
    // CreateForm shows the FormCreate error instead of passing it on, and the form stays the main
    // form.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"create failed."});
    EXPECT_EQ(Application->MainForm(), form);
    QTimer::singleShot(0, form, [form] { form->Close(); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(run.log, "ctor;create;query;close;dtor;");
}

TEST_F(Lifecycle, ClosingAFormThatIsNotTheMainFormFollowsItsCloseAction) {
    struct Case {
        TCloseAction action;
        bool keepOpen;
        bool visible;
        bool minimized;
        bool destroyed;
    };
    // Each case gives the close action, whether FormCloseQuery refuses, and the expected visible,
    // minimized and destroyed states.
    const Case cases[] = {
        {caHide, false, false, false, false},   {caNone, false, true, false, false},
        {caHide, true, true, false, false},  // FormCloseQuery refused
        {caMinimize, false, true, true, false}, {caFree, false, false, false, true},
    };
    for (const Case& c : cases) {
        run.action = c.action;
        run.keepOpen = c.keepOpen;
        // This form is not the main form, so closing it ends nothing. Only its close action
        // decides what happens to it.
        QPointer<LoggingForm> form = new LoggingForm;  // not created by the application
        form->show();
        form->Close();
        // Dispatches the pending deferred-delete events, so a form released that way is already
        // gone when it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.isNull(), c.destroyed) << c.action;
        if (form) {
            EXPECT_EQ(form->isVisible(), c.visible) << c.action;
            EXPECT_EQ(form->isMinimized(), c.minimized) << c.action;
            // Forms that survive are deleted here, so the next case starts with none left over and
            // none outlives `script`.
            delete form.data();
        }
    }
    // None of these closes raises, so no box is shown.
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Lifecycle, AnApplicationMakesOnlyOneApplicationObject) {
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    // A second TApplication throws std::logic_error and leaves Application pointing at the first
    // one.
    EXPECT_THROW(TApplication(argc, argv), std::logic_error);
    EXPECT_NE(Application, nullptr);
}

}  // namespace
