// The recovery copy of the unsaved rows: kept while there are any, removed by a clean close,
// offered after the first login of the run that follows a crash or a kill.

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "ado/RecordsetSnapshot.h"
#include "app/UnsavedChanges.h"
#include "app/uMain.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "db/ADODataSet.h"
#include "forms/Dialogs.h"
#include "forms/WaitCursor.h"

namespace {

// Beside the data files, named after them.
constexpr const char* kRecoveryFiles[] = {"PedEnc.rec.xml", "PedRen.rec.xml", "PedResult.rec.xml"};

}  // namespace

std::vector<std::string> TForm1::RecoveryFiles() const {
    std::vector<std::string> files;
    for (const char* name : kRecoveryFiles) {
        files.push_back(FilePath(name));
    }
    return files;
}

std::vector<RecoveryCopy::Piece> TForm1::TakeRecoverySnapshots() const {
    const TADODataSet* dataSets[] = {ADODSEncab, ADODSRenglon, ADODSResult};
    const std::vector<std::string> files = RecoveryFiles();
    std::vector<RecoveryCopy::Piece> pieces;
    for (size_t i = 0; i < files.size(); ++i) {
        // What the data set holds is what "&Grabar datos" would write.
        ComPtr<_Recordset> snapshot;
        if (dataSets[i]->Active()) {
            snapshot = RecordsetSnapshot(dataSets[i]->Recordset().Get());
        }
        pieces.push_back({files[i], std::move(snapshot)});
    }
    return pieces;
}

void TForm1::FollowUnsavedRows() {
    if (unsaved_->PostedPending()) {
        recoveryOwned_ = true;
        recoveryLeftOver_ = false;
        recovery_->RowsPosted();
    } else if (recoveryOwned_) {
        RemoveRecoveryCopy();
    }
}

void TForm1::RemoveRecoveryCopy() {
    if (recoveryOwned_) {
        recovery_->Remove(RecoveryFiles());
        recoveryOwned_ = false;
    }
}

void TForm1::OfferRecoveryCopy() {
    if (!recoveryLeftOver_) {
        return;
    }
    recoveryLeftOver_ = false;
    const std::vector<std::string> files = RecoveryFiles();
    bool found = false;
    for (const std::string& file : files) {
        found = found || FileExists(file);
    }
    if (!found) {
        return;
    }
    if (AskQuestion("La sesión anterior terminó sin cerrar la ventana y dejó pedidos sin "
                    "grabar. ¿Recuperarlos?",
                    false) != mrYes) {
        recoveryOwned_ = true;
        RemoveRecoveryCopy();
        return;
    }
    struct Row {
        ComPtr<_Recordset>& Reference;
        TADODataSet* DataSet;
    };
    const Row rows[] = {{FEncab, ADODSEncab}, {FRenglon, ADODSRenglon}, {FResult, ADODSResult}};
    try {
        TWaitCursor wait;
        for (size_t i = 0; i < files.size(); ++i) {
            // A data set that was closed when the copy was taken keeps what it shows now.
            if (!FileExists(files[i])) {
                continue;
            }
            ComPtr<_Recordset> recordset = CoRecordset::Create();
            RecordsetOpenFile(recordset.Get(), files[i]);
            rows[i].Reference = recordset;
            rows[i].DataSet->SetRecordset(rows[i].Reference);
            unsaved_->MarkRecovered(rows[i].DataSet);
        }
    } catch (const Exception& e) {
        // What was recovered before the error stays in the grids, and the copy follows them.
        MessageDlg("Error al recuperar los pedidos (" + e.Message + ")", mtWarning, {mbOK}, 0);
    }
}
