#pragma once
// The main window, Form1 of the class TForm1: the login panel, the page control with the four
// validation switches and the three order grids, the work buttons, and every operation of the
// program. The layout is built in uMainLayout.cpp; the operations live in one source per
// subsystem (the window, the session, the structures, the submission, the data files).
//
// Errors travel as exceptions of the general error class. Only three operations catch them:
// the creation of the order-service object, the submission once its record counts passed,
// and the loading of the data files. Every other error ends its handler and reaches the
// application's default error handler through the handler guard of forms/.

#include <memory>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "app/RecoveryCopy.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"
#include "forms/Form.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QTabWidget;
class TADODataSet;
class TButton;
class TDataSource;
class TDBGrid;
class TLabel;
class RecoveryCopy;
class UnsavedChanges;

class TForm1 : public TForm {
    Q_OBJECT

  public:
    // Builds every component with its layout values; FormCreate runs afterwards (from
    // TApplication::CreateForm).
    TForm1();
    // The controls go first, then the data sources, then the data sets they showed.
    ~TForm1() override;

    // The window's components, in their declaration order. The window owns them all.
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TButton* btnLogueo = nullptr;
    TButton* btnDeslogueo = nullptr;
    QLineEdit* edtEmpresa = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtPassword = nullptr;
    TButton* btnCrearStr = nullptr;
    TButton* btnCargarXML = nullptr;
    TButton* btnIngresarPedidos = nullptr;
    TButton* btnGrabarXML = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tabConfig = nullptr;
    QWidget* tabEncab = nullptr;
    QWidget* tabRenglones = nullptr;
    QWidget* tabResult = nullptr;
    TADODataSet* ADODSEncab = nullptr;
    TADODataSet* ADODSRenglon = nullptr;
    TADODataSet* ADODSResult = nullptr;
    TDataSource* dsEncab = nullptr;
    TDataSource* dsRenglon = nullptr;
    TDataSource* dsResult = nullptr;
    TDBGrid* DBGrEncab = nullptr;
    TDBGrid* DBGrRenglon = nullptr;
    TDBGrid* DBGrResult = nullptr;
    QCheckBox* ckbLPrecios = nullptr;
    QCheckBox* ckbTalonario = nullptr;
    QCheckBox* ckbClieInhab = nullptr;
    QCheckBox* ckbCredito = nullptr;
    TButton* btnSalir = nullptr;

    // The window's handlers, in their declaration order. Each ignores its sender.
    //
    // FormCreate: clears the state, records the application folder (the executable's, or the
    // user's data folder when the executable's is not writable), disables the work
    // controls and shows the "Configuración" page. Raises nothing of its own.
    void FormCreate(QObject* sender) override;
    // Logs in: Loguear, then on success the structure creation through btnCrearStr's click
    // and the work controls enabled; on a refusal the work controls disabled. Errors of the
    // service, of the calls and of the conversions end it and leave the controls as they were.
    void btnLogueoClick(QObject* sender);
    // Logs out when the service reports a login, then disables the work controls. Errors end
    // it before the controls change.
    void btnDeslogueoClick(QObject* sender);
    // Fetches the order structures, writes their files and shows them; the result grid empties.
    // Errors propagate after both grids have been resumed.
    void btnCrearStrClick(QObject* sender);
    // Submits the orders and shows the "Resultado" page, unless an error escapes the
    // submission (a record count that cannot be read).
    void btnIngresarPedidosClick(QObject* sender);
    // Loads the three data files; a missing file or a failed load is reported in a box.
    void btnCargarXMLClick(QObject* sender);
    // Saves the three data sets to their files, stopping at the first that fails (its error
    // propagates: a closed data set is the usual cause).
    void btnGrabarXMLClick(QObject* sender);
    // Logs out and releases the service object and the three recordsets. An error of the
    // logout propagates and so refuses the close; a failed creation of the service object
    // does not. The close action is left unchanged.
    void FormClose(QObject* sender, TCloseAction& action) override;
    // Closes the window.
    void btnSalirClick(QObject* sender);

    // Runs first on every road to a close. When the data sets hold rows nothing has kept
    // (UnsavedChanges), asks once "Hay cambios sin grabar. ¿Grabarlos antes de salir?": Sí
    // saves the open data sets as "&Grabar datos" does and lets the close go on only when
    // every save succeeded (a failed save's error propagates and refuses the close); No lets
    // it go on; Cancelar refuses it. Without such rows it lets every close go on at once.
    void FormCloseQuery(QObject* sender, bool& canClose) override;

  private:
    // Tests read the state fields through this.
    friend struct TForm1State;

    // Creates every component with its layout values and wires the buttons' handlers.
    void BuildLayout();

    // A copy of the cached service object, created first when there is none; empty only when
    // the creation failed (its message has been shown, and the next use tries again).
    OleVariant GetPedidos();
    // Fills `pedidos` with a new service object, or leaves it empty and shows "No pudo crear
    // el objeto pedidos..." with the cause: the ProgID not registered, the object not
    // created, or no IDispatch. Lets no error of the general class out.
    void CrearObjetoPedidos(OleVariant& pedidos);
    // Writes the login values and logs in; true when the service took the login. A refusal
    // shows "No se pudo loguear al sistema."; errors of the service, the calls and the
    // conversions propagate, leaving what was written.
    bool Loguear();
    // Calls Logoff when the service reports a login. Errors propagate.
    void Desloguear();
    // Clears the two structure references, asks the service for new ones and writes their
    // files when it answers 0; another answer shows "Error al crear las estructuras.".
    // Errors propagate.
    void CrearEstructuras();
    // Replaces `fileName` by the recordset's XML; nothing for a nil recordset. A failed save
    // propagates.
    void GrabarEstructura(const ComPtr<_Recordset>& recordset, const std::string& fileName);
    // Submits the orders and binds the answer; every outcome is shown in a box except an
    // unreadable record count, which propagates.
    void IngresarPedidos();
    // True when the three data files exist (folders do not count); stops at the first missing.
    bool ExistenArchivosXML();
    // Enables or disables the four work buttons and the page control, nothing else.
    void HabilitarControles(bool enabled);

    // The login object, fetched anew from a fresh copy of the service object.
    OleVariant LoginObject();
    // A fixed file name joined to the application folder, built anew at every use.
    std::string FilePath(const char* fileName) const;
    // The value written to the service's inHandleApp.
    LONG WindowHandle();
    // Saves each open data set to its data file, as "&Grabar datos" does, skipping the
    // closed ones; the first failed save propagates.
    void SaveOpenDataSets();

    // The recovery copy (uMainRecovery.cpp). The files of the copy, one per data set, in the
    // application folder.
    std::vector<std::string> RecoveryFiles() const;
    // A snapshot of each open data set's recordset, for the copy's writer.
    std::vector<RecoveryCopy::Piece> TakeRecoverySnapshots() const;
    // Keeps the copy in step with the unsaved rows: a new copy while there are any, none
    // once everything is kept.
    void FollowUnsavedRows();
    // Once a run, after its first successful login: a copy left by a run that never closed
    // is offered in one box; Sí loads it into the grids (as unsaved rows), No removes it.
    void OfferRecoveryCopy();
    // Removes the copy this run wrote (a clean close); a copy not yet offered stays.
    void RemoveRecoveryCopy();

    OleVariant FPedidos;
    ComPtr<_Recordset> FEncab;
    ComPtr<_Recordset> FRenglon;
    ComPtr<_Recordset> FResult;
    std::string FDirectorio;

    // What the data sets hold that no save, load, creation or accepted submission kept.
    std::unique_ptr<UnsavedChanges> unsaved_;
    std::unique_ptr<RecoveryCopy> recovery_;
    // The copy on disk is this run's (written, or offered and taken), and a copy found at
    // start-up that has not been offered yet.
    bool recoveryOwned_ = false;
    bool recoveryLeftOver_ = false;
};

// The one main window, set by TApplication::CreateForm in main.
extern TForm1* Form1;
