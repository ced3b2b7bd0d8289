// The window's own operations: creation, the enabled state of the work controls, closing.

#include <cstdint>
#include <limits>

#include <QGuiApplication>
#include <QTabWidget>

#include "app/ApplicationFolder.h"
#include "app/UnsavedChanges.h"
#include "app/uMain.h"
#include "base/Files.h"
#include "db/ADODataSet.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Dialogs.h"

TForm1* Form1 = nullptr;

void TForm1::FormCreate(QObject* /*sender*/) {
    FPedidos.Clear();
    FEncab = nullptr;
    FRenglon = nullptr;
    FResult = nullptr;
    FDirectorio = ApplicationFolder(ExtractFilePath(Application->ExeName()));
    HabilitarControles(false);
    PageControl1->setCurrentIndex(0);
    // A copy already there was left by a run that never closed; the first login offers it.
    for (const std::string& file : RecoveryFiles()) {
        recoveryLeftOver_ = recoveryLeftOver_ || FileExists(file);
    }
}

void TForm1::FormClose(QObject* /*sender*/, TCloseAction& /*action*/) {
    // Creates the service object when there is none yet; a failed creation has shown its
    // message and only skips the logout.
    OleVariant pedidos = GetPedidos();
    if (!pedidos.IsEmpty()) {
        Desloguear();
        FPedidos.Clear();
    }
    FEncab = nullptr;
    FRenglon = nullptr;
    FResult = nullptr;
    RemoveRecoveryCopy();
}

void TForm1::FormCloseQuery(QObject* /*sender*/, bool& canClose) {
    if (!unsaved_->Pending()) {
        return;
    }
    switch (AskQuestion("Hay cambios sin grabar. ¿Grabarlos antes de salir?", true)) {
        case mrYes:
            SaveOpenDataSets();
            break;
        case mrNo:
            break;
        default:
            canClose = false;
            break;
    }
}

void TForm1::btnSalirClick(QObject* /*sender*/) {
    Close();
}

void TForm1::HabilitarControles(bool enabled) {
    btnCrearStr->setEnabled(enabled);
    btnCargarXML->setEnabled(enabled);
    btnGrabarXML->setEnabled(enabled);
    btnIngresarPedidos->setEnabled(enabled);
    PageControl1->setEnabled(enabled);
}

std::string TForm1::FilePath(const char* fileName) const {
    return JoinPath(FDirectorio, fileName);
}

LONG TForm1::WindowHandle() {
    // Only X11 gives a window a handle that other programs can use, and its window
    // identifiers are 32-bit; Wayland and the offscreen platform have none to give.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return 0;
    }
    const WId id = winId();
    if (id > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    return static_cast<LONG>(static_cast<uint32_t>(id));
}
