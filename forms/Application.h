#pragma once
// The application object: it owns the Qt application, initialises the automation runtime,
// creates the forms, runs the event loop and is the default error handler. The program
// creates exactly one, before any widget:
//
//     int main(int argc, char** argv) {
//         TApplication app(argc, argv);    // sets the global `Application`
//         Application->Initialize();       // the apartment comes first
//         Application->CreateForm(Form1);  // TForm1* Form1; the first form is the main form
//         return Application->Run();       // until the main form closes; then 0
//     }
//
// An error escaping any code run from the event loop never unwinds through Qt: button and
// key handlers run guarded (RunGuarded), and the Qt application's notify() catches whatever
// is left; both hand the error to HandleException and the program goes on.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QPointer>

#include "forms/Form.h"

class QApplication;

class TApplication {
  public:
    // Creates the Qt application from the program's arguments (`argc` and `argv` must
    // outlive this object, as Qt requires) and makes this the global `Application`.
    // Raises std::logic_error when another TApplication exists.
    TApplication(int& argc, char** argv);
    // Destroys the forms still alive, then the Qt application; `Application` becomes null.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Initialises the automation runtime for this (the main) thread as a single-threaded
    // apartment. Call before any form exists. A failure is not raised (the platform ignores
    // it); Run uninitialises only what succeeded here.
    void Initialize();

    // Creates a form of class T (default-constructed, so its constructor builds every
    // component), stores it in `form`, then runs its FormCreate. The first form created is
    // the main form. An error raised by FormCreate goes to HandleException and the form is
    // kept; an error raised by T's constructor propagates and `form` is left unchanged.
    template <class T>
    void CreateForm(T*& form) {
        static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms: T derives from TForm");
        T* created = new T();
        form = created;
        AddForm(created);
    }

    // Shows the main form and processes input until the main form has closed; then
    // destroys every form created here (the caller's pointers dangle afterwards, as they
    // do on the platform), uninitialises the automation runtime when Initialize succeeded,
    // and returns the exit code 0. Without a main form it returns 0 at once. Afterwards the
    // object is as before its first form, so it can create forms and run again.
    int Run();

    // Ends Run's event loop (the main form calls it when its close completes).
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm* MainForm() const { return mainForm_; }

    // The native handle that stands for the application's window: there is no hidden
    // application window here, so it is the main form's native window id (created on first
    // use), cut to 32 bits as the platform hands it to components; 0 without a main form.
    int32_t Handle() const;

    // The absolute path of the running executable, as 8-bit text.
    std::string ExeName() const;
    // TitleFromExeName(ExeName()): the caption of the plain message and the error box, and
    // the application's display name (the task-bar text).
    const std::string& Title() const { return title_; }

    // The default error handler: shows `error` with ShowException, except a silent abort
    // (EAbort), which shows nothing. Never raises.
    void HandleException(const std::exception& error) noexcept;
    // Shows the error box for the error's message (ShowErrorBox: the full-stop rule,
    // caption Title(), error icon, one "OK"), owned by the active window.
    void ShowException(const std::exception& error) noexcept;

  private:
    void AddForm(TForm* form);
    void DestroyForms();

    std::unique_ptr<QApplication> qt_;
    std::string title_;
    QPointer<TForm> mainForm_;
    std::vector<QPointer<TForm>> forms_;
    bool comInitialized_ = false;
    bool terminated_ = false;
    bool running_ = false;
};

// The one application object, or null before it is created and after it is destroyed.
extern TApplication* Application;

// The title rule: the file name without its folder, cut before its first full stop, every
// character after the first in lower case ("/x/PEDIDOS.EXE.bak" -> "Pedidos").
std::string TitleFromExeName(std::string_view exeName);

// Application->Title() or, without an application object (a test that made only a Qt
// application), the title of the running executable; "" without any Qt application.
std::string ApplicationTitle();
