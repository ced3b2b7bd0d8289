// The order-service session: the one cached service object, login and logout.

#include <QLineEdit>

#include "app/service.h"
#include "app/uMain.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/ErrorInfo.h"
#include "com/Guid.h"
#include "com/VarConv.h"
#include "forms/Button.h"
#include "forms/Dialogs.h"
#include "forms/QtText.h"

namespace {

// The braced text of a class identifier, as creation errors name it.
std::string ClassIdText(const CLSID& clsid) {
    // StringFromGUID2 writes the 38-character braced text plus its terminator into 39 OLECHARs;
    // the view takes 38 so the terminator stays out.
    OLECHAR text[39];
    StringFromGUID2(clsid, text, 39);
    return Utf16ToAnsi(std::u16string_view(text, 38));
}

std::string TextOf(const QLineEdit* edit) {
    return QStringToAnsi(edit->text());
}

}  // namespace

// Clears the variant first, so on any failure the caller gets an empty variant and a message
// rather than an exception.
void TForm1::CrearObjetoPedidos(OleVariant& pedidos) {
    pedidos.Clear();
    try {
        CLSID clsid;
        // The runtime's error object names the registration file and line it refused.
        OleCheckWithErrorInfo(CLSIDFromProgID(service::kProgId, &clsid));
        ComPtr<IUnknown> unknown;
        // The class may be served in process or by a local server; a refusal adds the braced class
        // identifier to the runtime's message.
        const HRESULT hr = CoCreateInstance(
            clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
            reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf()));
        if (FAILED(hr)) {
            throw EOleSysError(OleErrorMessageWithInfo(hr) + ", ClassID: " + ClassIdText(clsid),
                               hr);
        }
        ComPtr<IDispatch> dispatch = ComPtr<IDispatch>::QueryFrom(unknown);
        if (!dispatch) {
            throw Exception("Interface not supported");
        }
        // The dispatch pointer now holds its own reference, so the unknown one can go before the
        // variant takes the object.
        unknown = nullptr;
        pedidos = OleVariant::FromDispatch(dispatch.Get());
    } catch (const Exception& e) {
        ShowMessage("No pudo crear el objeto pedidos, verificar registración (" + e.Message + ").");
    }
}

// An empty FPedidos means creation failed or never ran, so every call retries it until one
// succeeds; afterwards the cached object is handed back.
OleVariant TForm1::GetPedidos() {
    if (FPedidos.IsEmpty()) {
        OleVariant created;
        CrearObjetoPedidos(created);
        FPedidos = created;
    }
    return FPedidos;
}

OleVariant TForm1::LoginObject() {
    return service::QvLog(GetPedidos());
}

void TForm1::Desloguear() {
    if (VarToBoolean(service::wbIsLogged(LoginObject()))) {
        service::Logoff(LoginObject());
    }
}

// Any open session is closed first, then the typed texts and window handle go to the login object
// before Login; on success the service's own company and user names replace what was typed.
bool TForm1::Loguear() {
    if (VarToBoolean(service::wbIsLogged(LoginObject()))) {
        Desloguear();
    }
    service::Put_wsNombreEmpresa(LoginObject(), TextOf(edtEmpresa));
    service::Put_wsNombreUsuario(LoginObject(), TextOf(edtUsuario));
    service::Set_wsPassword(LoginObject(), TextOf(edtPassword));
    service::Put_wsTitleApp(LoginObject(), "Demo Quorvel Pedidos");
    service::Put_inHandleApp(LoginObject(), WindowHandle());
    const OleVariant logged = service::Login(LoginObject(), "", "");
    if (VarToBoolean(VarNegate(logged))) {
        ShowMessage("No se pudo loguear al sistema.");
        return false;
    }
    edtEmpresa->setText(AnsiToQString(VarToAnsiString(service::wsNombreEmpresa(LoginObject()))));
    edtUsuario->setText(AnsiToQString(VarToAnsiString(service::wsNombreUsuario(LoginObject()))));
    return true;
}

void TForm1::btnLogueoClick(QObject* /*sender*/) {
    if (Loguear()) {
        repaint();
        // The program's click: runs even while the button is still disabled, and its errors
        // end this handler too.
        btnCrearStr->Click();
        repaint();
        HabilitarControles(true);
        // The recovery offer comes after the structures are bound and marked kept, so recovered
        // rows replace them rather than being overwritten by them.
        OfferRecoveryCopy();
    } else {
        HabilitarControles(false);
    }
}

void TForm1::btnDeslogueoClick(QObject* /*sender*/) {
    // Controls are disabled even when there was no session to close.
    Desloguear();
    HabilitarControles(false);
}
