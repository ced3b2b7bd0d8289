// The grid's copy and paste: the selected block to the clipboard as TAB-separated text and an
// HTML table, and TAB-separated text from the clipboard into the data set (GridPaste.h).

#include <algorithm>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>

#include "base/DelimitedText.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSetModel.h"
#include "db/GridClipboard.h"
#include "db/GridPaste.h"
#include "db/GridUndo.h"
#include "forms/Dialogs.h"
#include "forms/QtText.h"
#include "forms/WaitCursor.h"

namespace {

const char* const kFilteredPaste =
    "Con el filtro puesto se pega en una sola fila. Quite el filtro para pegar en varias filas.";

}  // namespace

void TDBGrid::CopyToClipboard() {
    if (SelectedRow() < 0 || model_->columnCount() == 0) {
        return;
    }
    const TWaitCursor wait;
    const CellBlock block = SelectedBlock();
    CellTexts rows;
    rows.reserve(static_cast<size_t>(block.Rows()));
    for (int r = block.top; r <= block.bottom; ++r) {
        QStringList row;
        for (int c = block.left; c <= block.right; ++c) {
            row << model_->data(model_->index(r, FieldAt(c)), Qt::DisplayRole).toString();
        }
        rows.push_back(std::move(row));
    }
    QGuiApplication::clipboard()->setMimeData(CellsToMimeData(rows));
}

void TDBGrid::PasteFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (editor_) {
        WriteEditor();
        CloseInplaceEditor();
    }
    Paste(text);
}

void TDBGrid::Paste(const QString& text) {
    TADODataSet* dataSet = DataSet();
    if (text.isEmpty() || !dataSet || !dataSet->Active() || model_->columnCount() == 0) {
        return;
    }
    PasteOutcome outcome;
    {
        const TWaitCursor wait;
        const PastedCells cells = ParseDelimited(QStringToAnsi(text), '\t');
        // Rows a filter leaves out lie between the rows shown: a paste over several rows
        // would write into rows the operator cannot see.
        if (model_->Filtered() && (cells.size() > 1 || SelectedBlock().Rows() > 1)) {
            outcome.refusal = kFilteredPaste;
        } else {
            GridUndo::Scope step(*undo_, QStringLiteral("Pegar"));
            outcome =
                PasteCells(*dataSet, ShownColumn(column_), cells, SelectedBlock(), ShownOrder());
            if (outcome.pasted) {
                step.Keep();
            }
        }
    }
    if (!outcome.pasted) {
        // Shown once the wait cursor is gone, so the box has the arrow.
        if (!outcome.refusal.empty()) {
            ShowMessage(outcome.refusal);
        }
        return;
    }
    SyncCurrent();
    const CellBlock& pasted = *outcome.pasted;
    const int current = currentIndex().row();
    const int top = model_->ModelRow(pasted.top);
    const int bottom = model_->Filtered() ? top : std::min(pasted.bottom, model_->TotalRows() - 1);
    const CellBlock shown{top, pasted.left, bottom, pasted.right};
    SelectBlock(shown);
    extentRow_ = current == shown.top ? shown.bottom : shown.top;
    extentColumn_ = ShownColumn(column_) == shown.left ? shown.right : shown.left;
}
