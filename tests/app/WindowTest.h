#pragma once
// The fixture of the window's tests against the recording fake service: a new window per
// test, created as the application creates it (constructor, then FormCreate) and shown, the
// message boxes answered by a recording presenter, and the check that every automation
// object the test made is gone at its end.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ado/Recordset.h"
#include "app/uMain.h"
#include "com/ComPtr.h"
#include "forms/Button.h"
#include "tests/app/FakeService.h"
#include "tests/support/RecordingPresenter.h"

// The window's private state, for the tests to read and prepare.
struct TForm1State {
    static OleVariant& Pedidos(TForm1& form) { return form.FPedidos; }
    static ComPtr<_Recordset>& Encab(TForm1& form) { return form.FEncab; }
    static ComPtr<_Recordset>& Renglon(TForm1& form) { return form.FRenglon; }
    static ComPtr<_Recordset>& Result(TForm1& form) { return form.FResult; }
    static const std::string& Directorio(TForm1& form) { return form.FDirectorio; }
};

class WindowTest : public ::testing::Test {
  protected:
    // Counts the live automation objects before a derived fixture makes any of its own.
    WindowTest();
    void SetUp() override;
    void TearDown() override;

    // The full name of a file in the application folder.
    std::string PathOf(const std::string& fileName) const;
    // Writes `text` to a file of the application folder, and reads one back ("" when absent).
    void WriteFile(const std::string& fileName, const std::string& text) const;
    std::string ReadFile(const std::string& fileName) const;
    bool Exists(const std::string& fileName) const;

    // A press of a button as the operator makes it (guarded: errors reach the error box).
    static void Press(TButton* button);
    // Types `text` key by key into whichever widget has the focus, as a keyboard does (a
    // grid's first key opens its cell editor, which takes the rest).
    static void TypeKeys(const std::string& text);
    // Logs in through "&Logueo" with the fake's defaults, then forgets the log and the boxes.
    void LogIn();
    // Types `text` into the header grid, on its page, and moves down, which posts the row.
    void PostHeaderRow(const std::string& text);

    // The texts of every box shown, and the boxes' captions.
    std::vector<std::string> Boxes() const { return boxes.Texts(); }

    FakeService fake;
    RecordingPresenter boxes;
    std::unique_ptr<TForm1> form;

  private:
    long liveObjects_ = 0;
};

using Log = std::vector<std::string>;

// One access to a login member as the fake logs it: the service object's QvLog read anew,
// then the member.
Log LoginAccess(const std::string& member, const std::string& entry);
inline const Log kIsLogged = LoginAccess("wbIsLogged", "get wbIsLogged");
inline const Log kLogoff = LoginAccess("Logoff", "call Logoff");

Log Join(std::initializer_list<Log> parts);

// The enabled state of the five work controls, in HabilitarControles' order.
std::vector<bool> WorkControls(const TForm1& form);
inline const std::vector<bool> kEnabled(5, true);
inline const std::vector<bool> kDisabled(5, false);
