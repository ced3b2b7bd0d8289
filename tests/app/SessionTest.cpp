// The session with the order service: the one service object, the login's nine steps, the
// logout, the creation failures and the errors that end a login or a logout.

#include <QLineEdit>
#include <QTabWidget>

#include "forms/Application.h"

#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

using SessionTest = WindowTest;

// Steps 2 to 9 of a login with the window's default values, the service answering true.
Log LoginSteps(const std::string& empresa = "\"ZEMRA\"",
               const std::string& usuario = "\"Supervisor\"",
               const std::string& password = "\"\"") {
    // Each step with its expected service access: the three edit values are sent quoted, then the
    // title, a handle of 0 and Login, and finally both names are read back.
    return Join({LoginAccess("wsNombreEmpresa", "put wsNombreEmpresa " + empresa),
                 LoginAccess("wsNombreUsuario", "put wsNombreUsuario " + usuario),
                 LoginAccess("Set_wsPassword", "call Set_wsPassword " + password),
                 LoginAccess("wsTitleApp", "put wsTitleApp \"Demo Quorvel Pedidos\""),
                 LoginAccess("inHandleApp", "put inHandleApp 0"),
                 LoginAccess("Login", "call Login \"\" \"\""),
                 LoginAccess("wsNombreEmpresa", "get wsNombreEmpresa"),
                 LoginAccess("wsNombreUsuario", "get wsNombreUsuario")});
}

// Fetching the structures looks the member up, then calls it.
const Log kStructures = {"find Str_Pedido", "call Str_Pedido ref:nil ref:nil"};

TEST_F(SessionTest, FirstLoginCreatesTheObjectAndRunsTheNineStepsInOrder) {
    bool crearStrEnabledDuringCall = true;
    // Records whether btnCrearStr was enabled at the moment Str_Pedido was called.
    fake.OnCall = [&](const std::string& member) {
        if (member == "Str_Pedido") {
            crearStrEnabledDuringCall = form->btnCrearStr->isEnabled();
        }
    };
    Press(form->btnLogueo);

    EXPECT_EQ(fake.Log, Join({{"create"}, kIsLogged, LoginSteps(), kStructures}));
    EXPECT_FALSE(crearStrEnabledDuringCall) << "the structures are fetched before enabling";
    EXPECT_EQ(WorkControls(*form), kEnabled);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(fake.TitleApp, "Demo Quorvel Pedidos");
    EXPECT_EQ(fake.HandleApp, 0) << "the offscreen platform has no window handle";
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
}

TEST_F(SessionTest, LoginWhileLoggedInLogsOffFirstAndReusesTheObject) {
    LogIn();
    Press(form->btnLogueo);
    // The second press creates nothing: it checks the login state, logs off, then runs the steps
    // again.
    EXPECT_EQ(fake.Log, Join({kIsLogged, kIsLogged, kLogoff, LoginSteps(), kStructures}));
    EXPECT_TRUE(fake.Logged);
}

TEST_F(SessionTest, TheEditsShowTheNamesAsTheServiceHoldsThem) {
    form->edtEmpresa->setText(QStringLiteral("zemra"));
    form->edtUsuario->setText(QStringLiteral("supervisor"));
    form->edtPassword->setText(QStringLiteral("clave secreta"));
    // The service hands back different names, including an integer, to show the edits take the
    // service's values.
    fake.EmpresaAnswer = OleVariant::FromString(u"ZEMRA S.A.");
    fake.UsuarioAnswer = OleVariant::FromI4(7);
    Press(form->btnLogueo);
    EXPECT_EQ(fake.Empresa, "zemra");
    EXPECT_EQ(fake.Usuario, "supervisor");
    EXPECT_EQ(fake.Password, "clave secreta");
    EXPECT_EQ(form->edtEmpresa->text(), QStringLiteral("ZEMRA S.A."));
    // An integer answer shows as its decimal text, "7".
    EXPECT_EQ(form->edtUsuario->text(), QStringLiteral("7"));

    fake.EmpresaAnswer = OleVariant();
    Press(form->btnLogueo);
    // An empty answer clears the edit.
    EXPECT_EQ(form->edtEmpresa->text(), QString());
}

// What Login answers, and whether the window counts it as logged in.
struct LoginAnswerCase {
    const char* Name;
    OleVariant Answer;
    bool LoggedIn;
};

// Only Boolean true, integer -1 and the text "True" count as logged in; integer 1 counts as
// refused, just like 0.
TEST_F(SessionTest, LoginsAnswerIsReadThroughTheNegation) {
    const LoginAnswerCase cases[] = {
        {"true", OleVariant::FromBool(true), true},
        {"false", OleVariant::FromBool(false), false},
        {"integer -1", OleVariant::FromI4(-1), true},
        {"integer 1", OleVariant::FromI4(1), false},
        {"integer 0", OleVariant::FromI4(0), false},
        {"empty", OleVariant(), false},
        {"text True", OleVariant::FromString(u"True"), true},
        {"text False", OleVariant::FromString(u"False"), false},
    };
    for (const LoginAnswerCase& c : cases) {
        // Each case starts enabled, so a refusal shows by disabling.
        LogIn();
        ASSERT_EQ(WorkControls(*form), kEnabled);
        fake.LoginAnswer = c.Answer;
        form->edtEmpresa->setText(QStringLiteral("typed"));
        // The service's name differs from the typed one, so an accepted login shows "from service"
        // and a refusal leaves "typed".
        fake.EmpresaAnswer = OleVariant::FromString(u"from service");
        Press(form->btnLogueo);
        // Resets both answers so the next case's LogIn() succeeds and reads back its own names.
        fake.EmpresaAnswer.reset();
        fake.LoginAnswer = OleVariant::FromBool(true);
        if (c.LoggedIn) {
            EXPECT_TRUE(Boxes().empty()) << c.Name;
            EXPECT_EQ(WorkControls(*form), kEnabled) << c.Name;
            EXPECT_EQ(form->edtEmpresa->text(), QStringLiteral("from service")) << c.Name;
        } else {
            EXPECT_EQ(Boxes(), Log{"No se pudo loguear al sistema."}) << c.Name;
            EXPECT_EQ(WorkControls(*form), kDisabled) << c.Name;
            EXPECT_EQ(form->edtEmpresa->text(), QStringLiteral("typed")) << c.Name;
            // After a refusal nothing follows the Login call: no name reads and no structures.
            EXPECT_EQ(fake.Calls().back(), "call Login \"\" \"\"") << c.Name;
        }
    }
}

TEST_F(SessionTest, NullAnswersEndTheLoginWithTheConversionError) {
    LogIn();
    fake.LoginAnswer = OleVariant::Null();
    Press(form->btnLogueo);
    EXPECT_EQ(Boxes(), Log{"Could not convert variant of type (Null) into type (Boolean)"});
    EXPECT_EQ(WorkControls(*form), kEnabled) << "an error leaves the controls as they were";

    boxes.Clear();
    fake.LoginAnswer = OleVariant::FromBool(true);
    fake.UsuarioAnswer = OleVariant::Null();
    Press(form->btnLogueo);
    EXPECT_EQ(Boxes(), Log{"Could not convert variant of type (Null) into type (String)"});
    // The failed read of the user name ends the login, so Str_Pedido is never called.
    EXPECT_EQ(fake.Calls().back(), "get wsNombreUsuario") << "no structures after the error";

    boxes.Clear();
    fake.UsuarioAnswer.reset();
    fake.IsLoggedAnswer = OleVariant::Null();
    Press(form->btnLogueo);
    EXPECT_EQ(Boxes(), Log{"Could not convert variant of type (Null) into type (Boolean)"});
    // A Null login state stops the press at its first step, the wbIsLogged read.
    EXPECT_EQ(fake.Calls().back(), "get wbIsLogged");
}

TEST_F(SessionTest, ServiceErrorsEndTheLoginWhereTheyArise) {
    LogIn();
    fake.Failures["wsNombreUsuario"] = "Usuario bloqueado por el administrador.  ";
    Press(form->btnLogueo);
    // The failure text is shown without its trailing spaces and ends in one period.
    EXPECT_EQ(Boxes(), Log{"Usuario bloqueado por el administrador."});
    EXPECT_EQ(fake.Log.back(), "put wsNombreUsuario \"Supervisor\"");
    EXPECT_EQ(WorkControls(*form), kEnabled);

    boxes.Clear();
    fake.Failures.clear();
    fake.MissingMembers = {"Set_wsPassword"};
    Press(form->btnLogueo);
    EXPECT_EQ(Boxes(), Log{"Method 'Set_wsPassword' not supported by automation object."});
    // A missing member fails at its lookup, so the last access logged is the find, not a call.
    EXPECT_EQ(fake.Log.back(), "find Set_wsPassword");
}

TEST_F(SessionTest, AnErrorOfTheStructuresAfterALoginLeavesTheLoginOpen) {
    fake.Failures["Str_Pedido"] = "No hay estructuras para la empresa";
    Press(form->btnLogueo);
    EXPECT_EQ(Boxes(), Log{"No hay estructuras para la empresa."});
    EXPECT_TRUE(fake.Logged);
    // The login stays open, but the work controls stay disabled.
    EXPECT_EQ(WorkControls(*form), kDisabled);
}

TEST_F(SessionTest, LogoutCallsLogoffOnlyWhenLoggedIn) {
    Press(form->btnDeslogueo);
    // The first press creates the service object; with nobody logged in, Logoff is never called.
    EXPECT_EQ(fake.Log, Join({{"create"}, kIsLogged}))
        << "the first press creates the object; nobody is logged in";
    EXPECT_EQ(WorkControls(*form), kDisabled);

    LogIn();
    Press(form->btnDeslogueo);
    EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff}));
    EXPECT_FALSE(fake.Logged);
    EXPECT_EQ(WorkControls(*form), kDisabled);
    // Logging out does not switch pages.
    EXPECT_EQ(form->PageControl1->currentIndex(), 0) << "the page stays as it was";
}

TEST_F(SessionTest, AFailedLogoutLeavesTheControlsAsTheyWere) {
    LogIn();
    fake.Failures["Logoff"] = "Sin conexión con el servidor...";
    Press(form->btnDeslogueo);
    EXPECT_EQ(Boxes(), Log{"Sin conexión con el servidor."});
    EXPECT_EQ(WorkControls(*form), kEnabled);
}

// A service object that cannot be made, and the text inside the creation message.
struct CreationCase {
    const char* Name;
    bool Unregistered;
    FakeService::Creation Mode;
    HRESULT Failure;
    const char* Message;
};

TEST_F(SessionTest, EveryLoginPressRetriesAFailedCreationAndShowsBothMessages) {
    const CreationCase cases[] = {
        {"not registered", true, FakeService::Creation::Works, S_OK, "Invalid class string"},
        {"class not available", false, FakeService::Creation::Fails, CLASS_E_CLASSNOTAVAILABLE,
         "ClassFactory cannot supply requested class, "
         "ClassID: {6B0F3A52-1D7C-4E29-9A41-3C527E10B8D4}"},
        {"status without text", false, FakeService::Creation::Fails, E_UNEXPECTED,
         "OLE error 8000FFFF, ClassID: {6B0F3A52-1D7C-4E29-9A41-3C527E10B8D4}"},
        {"no IDispatch", false, FakeService::Creation::NoDispatch, S_OK, "Interface not supported"},
    };
    // The work controls start enabled, from a login whose object the close then released.
    LogIn();
    // Closing releases the service object but leaves the work controls enabled.
    form->Close();
    for (const CreationCase& c : cases) {
        fake.SetUnregistered(c.Unregistered);
        fake.CreationMode = c.Mode;
        fake.CreationFailure = c.Failure;
        // Each case is pressed twice: every press tries the creation again and shows the same pair
        // of messages.
        for (int press = 0; press < 2; ++press) {
            boxes.Clear();
            Press(form->btnLogueo);
            const std::string creation = std::string(
                                             "No pudo crear el objeto pedidos, "
                                             "verificar registración (") +
                                         c.Message + ").";
            // Two boxes in order: the creation failure with its cause, then "Invalid variant
            // operation.".
            EXPECT_EQ(Boxes(), (Log{creation, "Invalid variant operation."})) << c.Name;
            EXPECT_EQ(WorkControls(*form), kEnabled) << c.Name;
            EXPECT_TRUE(TForm1State::Pedidos(*form).IsEmpty()) << c.Name;
        }
    }
    // Restores the registration so later tests can create the object.
    fake.SetUnregistered(false);
}

TEST_F(SessionTest, TheObjectIsKeptFromTheFirstLoginUntilTheClose) {
    LogIn();
    EXPECT_EQ(TForm1State::Pedidos(*form).Type(), VT_DISPATCH);
    Press(form->btnDeslogueo);
    Press(form->btnLogueo);
    // A logout and a new login reuse the object: no "create" is logged.
    EXPECT_EQ(std::count(fake.Log.begin(), fake.Log.end(), "create"), 0);
    form->Close();
    // The close releases the object, leaving the variant empty.
    EXPECT_TRUE(TForm1State::Pedidos(*form).IsEmpty());
}

TEST_F(SessionTest, TheProgramsMessagesArePlainBoxesAndErrorsTheErrorBox) {
    fake.LoginAnswer = OleVariant::FromBool(false);
    Press(form->btnLogueo);
    fake.LoginAnswer = OleVariant::Null();
    Press(form->btnLogueo);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    const MessageBoxSpec& plain = boxes.Shown()[0];
    // A refused login gives a plain box with the application's title and a single OK button; a
    // conversion error gives the error box.
    EXPECT_EQ(plain.Caption, Application->Title());
    EXPECT_EQ(plain.Icon, MessageIcon::None);
    EXPECT_EQ(plain.Buttons, (std::vector<MessageButton>{{"OK", mrOk}}));
    const MessageBoxSpec& error = boxes.Shown()[1];
    EXPECT_EQ(error.Caption, Application->Title());
    EXPECT_EQ(error.Icon, MessageIcon::Error);
    // The window keeps its own caption, separate from the boxes' title.
    EXPECT_EQ(form->Caption(), "Form1");
}

TEST_F(SessionTest, TheLoginPanelAndSalirAreNeverDisabled) {
    // Checks the login panel and Salir after a login, a logout and a refused login.
    const auto reachable = [&] {
        for (QWidget* w :
             std::initializer_list<QWidget*>{form->edtEmpresa, form->edtUsuario, form->edtPassword,
                                             form->btnLogueo, form->btnDeslogueo, form->btnSalir}) {
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        }
    };
    LogIn();
    reachable();
    Press(form->btnDeslogueo);
    reachable();
    fake.LoginAnswer = OleVariant::FromBool(false);
    Press(form->btnLogueo);
    reachable();
}

}  // namespace
