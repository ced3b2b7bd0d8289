// The grid's undo and redo, its fills and the deletion of a block of rows, with their keys
// and their actions in the grid's menu; and the Shift keys that settle the open editor and
// extend a block from its cell.

#include <QKeyEvent>

#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSetModel.h"
#include "db/GridBlockDelete.h"
#include "db/GridFill.h"
#include "db/GridUndo.h"
#include "forms/Dialogs.h"
#include "forms/WaitCursor.h"

namespace {

const char* const kFilteredFill =
    "Con el filtro puesto no se rellena. Quite el filtro para rellenar varias filas.";

}  // namespace

void TDBGrid::SetUpEditing() {
    AddViewAction(QStringLiteral("Deshacer\tCtrl+Z"), [this] { Undo(); });
    AddViewAction(QStringLiteral("Rehacer\tCtrl+Y"), [this] { Redo(); });
    AddViewAction(QStringLiteral("Rellenar hacia abajo\tCtrl+D"), [this] { FillDown(); });
    AddViewAction(QStringLiteral("Rellenar hacia la derecha\tCtrl+R"), [this] { FillRight(); });
}

void TDBGrid::LinkRowChanged(const TRowChange& change) {
    undo_->Record(change);
}

bool TDBGrid::EditingKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (event->key()) {
        case Qt::Key_Z:
            if (ctrl) {
                Undo();
                return true;
            }
            if (ctrlShift) {
                Redo();
                return true;
            }
            return false;
        case Qt::Key_Y:
            if (ctrl) {
                Redo();
            }
            return ctrl;
        case Qt::Key_D:
            if (ctrl) {
                FillDown();
            }
            return ctrl;
        case Qt::Key_R:
            if (ctrl) {
                FillRight();
            }
            return ctrl;
        default:
            return false;
    }
}

bool TDBGrid::SettleForBlock(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    Move move;
    if (modifiers != Qt::ShiftModifier || !NavigationKey(event, move) ||
        (move != Move::Up && move != Move::Down && move != Move::PageUp &&
         move != Move::PageDown)) {
        return false;
    }
    // As leaving the cell: the text goes into the row, and a refusal keeps the editor open.
    WriteEditor();
    CloseInplaceEditor();
    ExtendSelection(move);
    return true;
}

void TDBGrid::Undo() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active()) {
        return;
    }
    CloseInplaceEditor();
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
        // The row's changes not yet posted are the last thing done: they go first, as
        // Escape drops them.
        const bool typed = dataSet->Modified();
        dataSet->Cancel();
        if (typed) {
            return;
        }
    }
    if (!undo_->CanUndo()) {
        return;
    }
    {
        const TWaitCursor wait;
        undo_->Undo();
    }
    SyncCurrent();
}

void TDBGrid::Redo() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || !undo_->CanRedo()) {
        return;
    }
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
        // What is typed is newer than anything to redo.
        if (dataSet->Modified() || editorModified_) {
            return;
        }
        CloseInplaceEditor();
        dataSet->Cancel();
    }
    CloseInplaceEditor();
    {
        const TWaitCursor wait;
        undo_->Redo();
    }
    SyncCurrent();
}

void TDBGrid::FillDown() {
    Fill(true);
}

void TDBGrid::FillRight() {
    Fill(false);
}

void TDBGrid::Fill(bool down) {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || model_->columnCount() == 0 || SelectedRow() < 0) {
        return;
    }
    // The editor's text is settled as when the operator moves to another cell.
    WriteEditor();
    CloseInplaceEditor();
    const CellBlock shown = SelectedBlock();
    if (down ? shown.Rows() < 2 : shown.Columns() < 2) {
        return;
    }
    PasteOutcome outcome;
    if (model_->Filtered() && shown.Rows() > 1) {
        // Rows left out lie between the rows shown.
        outcome.refusal = kFilteredFill;
    } else {
        const CellBlock block{model_->DataRow(shown.top), shown.left, model_->DataRow(shown.bottom),
                              shown.right};
        const TWaitCursor wait;
        GridUndo::Scope step(*undo_, QStringLiteral("Rellenar"));
        outcome = down ? ::FillDown(*dataSet, block, ShownOrder())
                       : ::FillRight(*dataSet, block, ShownOrder());
        if (outcome.pasted) {
            step.Keep();
        }
    }
    if (!outcome.pasted) {
        if (!outcome.refusal.empty()) {
            ShowMessage(outcome.refusal);
        }
        return;
    }
    // The block stays selected, its far corner where it was.
    const int extentRow = extentRow_;
    const int extentColumn = extentColumn_;
    SyncCurrent();
    SelectBlock(shown);
    extentRow_ = extentRow;
    extentColumn_ = extentColumn;
}

void TDBGrid::DeleteBlock() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->CanModify() || dataSet->IsEmpty()) {
        return;
    }
    const CellBlock shown = SelectedBlock();
    std::vector<int> rows;
    for (int r = shown.top; r <= shown.bottom; ++r) {
        rows.push_back(model_->DataRow(r));
    }
    if (!ConfirmBox("Delete " + std::to_string(rows.size()) + " records?")) {
        return;
    }
    CloseInplaceEditor();
    {
        const TWaitCursor wait;
        GridUndo::Scope step(*undo_, QStringLiteral("Eliminar registros"));
        DeleteRows(*dataSet, rows);
        step.Keep();
    }
    SyncCurrent();
    // The block is gone: the current cell alone is selected.
    SelectCurrentAlone();
}
