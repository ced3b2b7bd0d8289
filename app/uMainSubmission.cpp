// The submission of the typed orders to the service, and its answer in the result grid.

#include <QCheckBox>
#include <QTabWidget>

#include "ado/RecordsetCalls.h"
#include "app/UnsavedChanges.h"
#include "app/service.h"
#include "app/uMain.h"
#include "base/Exception.h"
#include "com/VarConv.h"
#include "db/ADODataSet.h"
#include "forms/Dialogs.h"
#include "forms/WaitCursor.h"

namespace {

constexpr int kResultPage = 3;

}  // namespace

void TForm1::btnIngresarPedidosClick(QObject* /*sender*/) {
    IngresarPedidos();
    PageControl1->setCurrentIndex(kResultPage);
}

void TForm1::IngresarPedidos() {
    // Both nil tests come before any count, and no count error is caught here: a closed
    // recordset left by a failed load reaches the default error handler.
    if (!FEncab || !FRenglon) {
        ShowMessage("No hay pedidos cargados.");
        return;
    }
    if (RecordsetRecordCount(FEncab.Get()) < 1) {
        ShowMessage("No hay pedidos cargados.");
        return;
    }
    if (RecordsetRecordCount(FRenglon.Get()) < 1) {
        ShowMessage("No hay pedidos cargados.");
        return;
    }
    try {
        const service::Switches switches{ckbCredito->isChecked(), ckbClieInhab->isChecked(),
                                         ckbTalonario->isChecked(), ckbLPrecios->isChecked()};
        const OleVariant pedidos = GetPedidos();
        // The wait cursor covers the service's work and the binding, never a box.
        OleVariant result;
        {
            TWaitCursor wait;
            result = service::Add_Pedidos(pedidos, FEncab, FRenglon, FResult, switches, true);
        }
        if (VarToInteger(result) != 0) {
            ShowMessage("Error al ingresar pedidos.");
            return;
        }
        TWaitCursor wait;
        ADODSResult->SetRecordset(FResult);
        // The service has taken the orders typed: they are kept there now.
        unsaved_->MarkAllKept();
    } catch (const Exception& e) {
        ShowMessage("Fallo el ingreso de pedidos (" + e.Message + ").");
    }
}
