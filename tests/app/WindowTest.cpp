/*
 * Implements the window fixture. The constructor records how many automation objects are alive.
 * SetUp builds a new window, deletes the files earlier tests left in its folder, runs FormCreate,
 * then shows the window and waits until it is active. TearDown destroys the window and the fake's
 * objects and checks that the count is back where it started. The helpers resolve file names
 * against the window's folder and drive it only through real clicks and key presses, so LogIn and
 * PostHeaderRow need SetUp to have run first.
 */
#include "tests/app/WindowTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "com/LiveObjects.h"
#include "db/DBGrid.h"

namespace {

// The files the window writes; each test starts without them.
const char* const kWindowFiles[] = {"PedEnc_Str.xml", "PedRen_Str.xml",   "PedEnc.xml",
                                    "PedRen.xml",     "PedResult.xml",    "PedEnc.rec.xml",
                                    "PedRen.rec.xml", "PedResult.rec.xml"};

}  // namespace

// The count is taken here, before SetUp or a derived fixture makes any objects, so TearDown's
// comparison covers everything the test creates.
WindowTest::WindowTest() : liveObjects_(LiveObjects::Count()) {}

void WindowTest::SetUp() {
    // The window is made before the files are removed because PathOf reads its folder from the
    // window.
    form = std::make_unique<TForm1>();
    for (const char* name : kWindowFiles) {
        std::error_code error;
        // The error_code overload keeps an absent file from throwing, and remove_all also clears a
        // folder left at a file's name, as the failed-save test makes one.
        std::filesystem::remove_all(PathOf(name), error);
    }
    form->FormCreate(form.get());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void WindowTest::TearDown() {
    // The window goes first and the fake's objects after it, so the count is compared only once
    // both have let go.
    form.reset();
    fake.ReleaseObjects();
    EXPECT_EQ(LiveObjects::Count(), liveObjects_) << "automation objects left alive";
}

std::string WindowTest::PathOf(const std::string& fileName) const {
    return TForm1State::Directorio(*form) + fileName;
}

void WindowTest::WriteFile(const std::string& fileName, const std::string& text) const {
    std::ofstream(PathOf(fileName), std::ios::binary) << text;
}

std::string WindowTest::ReadFile(const std::string& fileName) const {
    std::ifstream in(PathOf(fileName), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WindowTest::Exists(const std::string& fileName) const {
    return std::filesystem::exists(PathOf(fileName));
}

void WindowTest::Press(TButton* button) {
    button->click();
}

void WindowTest::TypeKeys(const std::string& text) {
    for (char c : text) {
        // The focus widget is looked up again for each character, so once a grid's first key opens
        // its cell editor, the remaining keys land in that editor.
        QTest::keyClick(QApplication::focusWidget(), c);
    }
}

void WindowTest::LogIn() {
    Press(form->btnLogueo);
    ASSERT_TRUE(fake.Logged);
    fake.ClearLog();
    boxes.Clear();
}

void WindowTest::PostHeaderRow(const std::string& text) {
    form->PageControl1->setCurrentWidget(form->tabEncab);
    form->DBGrEncab->setFocus();
    TypeKeys(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return ends the cell edit, and Down on the grid leaves the row, which posts it.
    QTest::keyClick(form->DBGrEncab, Qt::Key_Down);
}

Log LoginAccess(const std::string& member, const std::string& entry) {
    return {"find QvLog", "get QvLog", "find " + member, entry};
}

Log Join(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<bool> WorkControls(const TForm1& f) {
    return {f.btnCrearStr->isEnabled(), f.btnCargarXML->isEnabled(), f.btnGrabarXML->isEnabled(),
            f.btnIngresarPedidos->isEnabled(), f.PageControl1->isEnabled()};
}
