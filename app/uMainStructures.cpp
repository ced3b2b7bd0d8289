// The order structures: fetched from the service, written to their structure files and shown
// in the header and line grids.

#include "ado/RecordsetCalls.h"
#include "app/UnsavedChanges.h"
#include "app/service.h"
#include "app/uMain.h"
#include "base/Files.h"
#include "com/VarConv.h"
#include "db/ADODataSet.h"
#include "forms/Dialogs.h"
#include "forms/WaitCursor.h"

void TForm1::btnCrearStrClick(QObject* /*sender*/) {
    ADODSEncab->DisableControls();
    ADODSRenglon->DisableControls();
    // Both grids are resumed however the creation and the bindings end; an error goes on
    // afterwards, with the bindings after it skipped.
    try {
        CrearEstructuras();
        ADODSEncab->SetRecordset(FEncab);
        ADODSRenglon->SetRecordset(FRenglon);
        ADODSResult->SetRecordset(nullptr);
        unsaved_->MarkAllKept();
    } catch (...) {
        ADODSEncab->EnableControls();
        ADODSRenglon->EnableControls();
        throw;
    }
    ADODSEncab->EnableControls();
    ADODSRenglon->EnableControls();
}

void TForm1::CrearEstructuras() {
    // The grids keep the earlier structures alive through their data sets until the click
    // handler binds them again.
    FEncab = nullptr;
    FRenglon = nullptr;
    const OleVariant pedidos = GetPedidos();
    // The wait cursor covers the service's work and the writing, never a box.
    OleVariant result;
    {
        TWaitCursor wait;
        result = service::Str_Pedido(pedidos, FEncab, FRenglon);
    }
    if (VarToInteger(result) != 0) {
        ShowMessage("Error al crear las estructuras.");
        return;
    }
    TWaitCursor wait;
    GrabarEstructura(FEncab, FilePath("PedEnc_Str.xml"));
    GrabarEstructura(FRenglon, FilePath("PedRen_Str.xml"));
}

void TForm1::GrabarEstructura(const ComPtr<_Recordset>& recordset, const std::string& fileName) {
    if (!recordset) {
        return;
    }
    if (FileExists(fileName)) {
        DeleteFile(fileName);
    }
    RecordsetSave(recordset.Get(), fileName, adPersistXML);
}
