// The three data files: the header, line and result recordsets saved beside the program and
// loaded back.

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "app/UnsavedChanges.h"
#include "app/uMain.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "db/ADODataSet.h"
#include "forms/Dialogs.h"
#include "forms/WaitCursor.h"

namespace {

constexpr const char* kEncabFile = "PedEnc.xml";
constexpr const char* kRenglonFile = "PedRen.xml";
constexpr const char* kResultFile = "PedResult.xml";

}  // namespace

bool TForm1::ExistenArchivosXML() {
    return FileExists(FilePath(kEncabFile)) && FileExists(FilePath(kRenglonFile)) &&
           FileExists(FilePath(kResultFile));
}

void TForm1::btnCargarXMLClick(QObject* /*sender*/) {
    if (!ExistenArchivosXML()) {
        ShowMessage("No se puede Cargar - Archivos XML no encontrados");
        return;
    }
    struct Row {
        ComPtr<_Recordset>& Reference;
        TADODataSet* DataSet;
        const char* FileName;
    };
    const Row rows[] = {{FEncab, ADODSEncab, kEncabFile},
                        {FRenglon, ADODSRenglon, kRenglonFile},
                        {FResult, ADODSResult, kResultFile}};
    try {
        // The cursor is back before the warning box shows.
        TWaitCursor wait;
        for (const Row& row : rows) {
            // The data set keeps showing the recordset it holds until its own binding.
            row.Reference = CoRecordset::Create();
            RecordsetOpenFile(row.Reference.Get(), FilePath(row.FileName));
            row.DataSet->SetRecordset(row.Reference);
            unsaved_->MarkKept(row.DataSet);
        }
    } catch (const Exception& e) {
        MessageDlg("Error al cargar los datos (" + e.Message + ")", mtWarning, {mbOK}, 0);
    }
}

void TForm1::btnGrabarXMLClick(QObject* /*sender*/) {
    TWaitCursor wait;
    ADODSEncab->SaveToFile(FilePath(kEncabFile), pfXML);
    unsaved_->MarkKept(ADODSEncab);
    ADODSRenglon->SaveToFile(FilePath(kRenglonFile), pfXML);
    unsaved_->MarkKept(ADODSRenglon);
    ADODSResult->SaveToFile(FilePath(kResultFile), pfXML);
    unsaved_->MarkKept(ADODSResult);
}

void TForm1::SaveOpenDataSets() {
    TWaitCursor wait;
    const std::pair<TADODataSet*, const char*> files[] = {
        {ADODSEncab, kEncabFile}, {ADODSRenglon, kRenglonFile}, {ADODSResult, kResultFile}};
    for (const auto& [dataSet, fileName] : files) {
        // A result data set left closed by the structure creation has nothing to lose.
        if (dataSet->Active()) {
            dataSet->SaveToFile(FilePath(fileName), pfXML);
            unsaved_->MarkKept(dataSet);
        }
    }
}
