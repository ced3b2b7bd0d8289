// Closing the window: every road to the close logs out and releases what the window holds;
// an error of the logout keeps the window open until the next try.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

using CloseTest = WindowTest;

// Without a login the close only creates the object and asks whether it is logged in; the log
// holds no logoff, and the object is released.
TEST_F(CloseTest, ClosingWithoutALoginCreatesTheObjectAndSendsNoLogoff) {
    form->Close();
    EXPECT_EQ(fake.Log, Join({{"create"}, kIsLogged}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(TForm1State::Pedidos(*form).IsEmpty());
    EXPECT_TRUE(Boxes().empty());
}

// With the component unregistered, creation fails: the box shows the creation message with the
// class error in parentheses, yet the window still closes.
TEST_F(CloseTest, WithTheComponentMissingTheCreationMessageShowsAndTheWindowCloses) {
    fake.SetUnregistered(true);
    form->Close();
    EXPECT_EQ(Boxes(), Log{"No pudo crear el objeto pedidos, verificar registración (Invalid "
                           "class string)."});
    EXPECT_FALSE(form->isVisible());
    fake.SetUnregistered(false);
}

// Both structures are opened before the login so the header and line recordsets exist, and the
// close can be checked to release each of them and the result.
TEST_F(CloseTest, ClosingWhileLoggedInLogsOffAndReleasesEverything) {
    fake.StrPedidoEncab = OpenRecordset({"Clave"});
    fake.StrPedidoRenglon = OpenRecordset({"Clave"});
    LogIn();
    ASSERT_TRUE(TForm1State::Encab(*form));
    form->Close();
    EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff}));
    EXPECT_FALSE(fake.Logged);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(TForm1State::Pedidos(*form).IsEmpty());
    EXPECT_FALSE(TForm1State::Encab(*form));
    EXPECT_FALSE(TForm1State::Renglon(*form));
    EXPECT_FALSE(TForm1State::Result(*form));
}

TEST_F(CloseTest, ClosingAfterALogoutSendsNoLogoff) {
    LogIn();
    Press(form->btnDeslogueo);
    // The log is cleared after the logout so the check sees only the close's calls: one logged-in
    // query and no second logoff.
    fake.ClearLog();
    form->Close();
    EXPECT_EQ(fake.Log, kIsLogged);
}

TEST_F(CloseTest, AFailedLogoutKeepsTheWindowOpenAndTheNextCloseTriesAgain) {
    fake.StrPedidoEncab = OpenRecordset({"Clave"});
    fake.StrPedidoRenglon = OpenRecordset({"Clave"});
    LogIn();
    // The fake's logoff fails with this text, and the box shows it with a period added.
    fake.Failures["Logoff"] = "Sin conexión";
    form->Close();
    EXPECT_EQ(Boxes(), Log{"Sin conexión."});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(TForm1State::Pedidos(*form).Type(), VT_DISPATCH);
    EXPECT_TRUE(TForm1State::Encab(*form)) << "nothing is released before the logout";

    // With the failure removed and the log cleared, the second close is checked on its own calls.
    fake.Failures.clear();
    fake.ClearLog();
    form->Close();
    EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(TForm1State::Encab(*form));
}

TEST_F(CloseTest, EveryRoadToTheCloseRunsTheCloseHandler) {
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the Salir button", [&] { Press(form->btnSalir); }},
        {"Alt+S", [&] { QTest::keyClick(form->edtEmpresa, Qt::Key_S, Qt::AltModifier); }},
        {"Escape in an edit", [&] { QTest::keyClick(form->edtUsuario, Qt::Key_Escape); }},
        {"Escape on a button", [&] { QTest::keyClick(form->btnDeslogueo, Qt::Key_Escape); }},
        {"the close box", [&] { form->close(); }},
    };
    // Each road starts from a fresh login, so each must send its own logoff.
    for (const auto& [name, road] : roads) {
        LogIn();
        road();
        EXPECT_EQ(fake.Log, Join({kIsLogged, kLogoff})) << name;
        EXPECT_FALSE(form->isVisible()) << name;
        // The window is shown and made active again so the next road's keys reach it.
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
}

}  // namespace
