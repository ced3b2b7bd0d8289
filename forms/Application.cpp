#include "forms/Application.h"

#include <stdexcept>

#include <QApplication>
#include <QFile>

#include "base/Files.h"
#include "com/Activation.h"
#include "forms/Abort.h"
#include "forms/Dialogs.h"
#include "forms/HandlerGuard.h"
#include "forms/QtText.h"

TApplication* Application = nullptr;

namespace {

// The last net under the event loop: whatever a guarded handler did not catch (a timer,
// a paint, a handler Qt calls directly) ends here instead of unwinding through Qt.
class GuardedQApplication : public QApplication {
  public:
    GuardedQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            HandleError(error);
        } catch (...) {
            HandleUnknownError();
        }
        return false;
    }
};

std::string RunningExecutable() {
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) {
    if (Application != nullptr || QCoreApplication::instance() != nullptr) {
        throw std::logic_error("TApplication: the program already has an application object");
    }
    qt_ = std::make_unique<GuardedQApplication>(argc, argv);
    // Only the main form's close ends the program, never a last message box closing.
    qt_->setQuitOnLastWindowClosed(false);
    title_ = TitleFromExeName(ExeName());
    // The application's name is what task bars and window managers group and label the
    // program's windows by; the display name is left alone, since Qt would append it to
    // every caption ("Form1", "Warning") on some platforms.
    QCoreApplication::setApplicationName(AnsiToQString(title_));
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (comInitialized_) {
        CoUninitialize();
        comInitialized_ = false;
    }
    Application = nullptr;
    qt_.reset();
}

void TApplication::Initialize() {
    if (!comInitialized_) {
        comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
    }
}

void TApplication::AddForm(TForm* form) {
    forms_.emplace_back(form);
    RunGuarded([form] { form->FormCreate(form); });
    // As on the platform, the main form is known only once it has been created.
    if (mainForm_ == nullptr && forms_.back() != nullptr) {
        mainForm_ = form;
    }
}

void TApplication::DestroyForms() {
    // The newest first, so a form never outlives one created before it and used by it.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        delete it->data();
    }
    forms_.clear();
    mainForm_ = nullptr;
}

int TApplication::Run() {
    if (mainForm_ != nullptr && !terminated_) {
        running_ = true;
        mainForm_->show();
        qt_->exec();
        running_ = false;
    }
    DestroyForms();
    if (comInitialized_) {
        CoUninitialize();
        comInitialized_ = false;
    }
    terminated_ = false;
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (running_) {
        QCoreApplication::exit(0);
    }
}

int32_t TApplication::Handle() const {
    if (mainForm_ == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(mainForm_->winId()));
}

std::string TApplication::ExeName() const {
    return RunningExecutable();
}

void TApplication::HandleException(const std::exception& error) noexcept {
    if (dynamic_cast<const EAbort*>(&error) != nullptr) {
        return;
    }
    ShowException(error);
}

void TApplication::ShowException(const std::exception& error) noexcept {
    try {
        ShowErrorBox(error.what());
    } catch (...) {
        // The error box is the last resort; there is nowhere left to report to.
    }
}

std::string TitleFromExeName(std::string_view exeName) {
    std::string name = ExtractFileName(exeName);
    size_t stop = name.find('.');
    if (stop != std::string::npos) {
        name.resize(stop);
    }
    if (name.empty()) {
        return name;
    }
    // By character, not byte: the first character may take several bytes.
    QString text = AnsiToQString(name);
    qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return QStringToAnsi(text.left(first) + text.mid(first).toLower());
}

std::string ApplicationTitle() {
    if (Application != nullptr) {
        return Application->Title();
    }
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return TitleFromExeName(RunningExecutable());
}
