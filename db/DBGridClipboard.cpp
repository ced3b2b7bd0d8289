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
#include "forms/Dialogs.h"
#include "forms/QtText.h"
#include "forms/WaitCursor.h"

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
            row << model_->data(model_->index(r, c), Qt::DisplayRole).toString();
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
        outcome = PasteCells(*dataSet, column_, cells, SelectedBlock());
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
    const int current = SelectedRow();
    const CellBlock shown{pasted.top, pasted.left, std::min(pasted.bottom, model_->TotalRows() - 1),
                          pasted.right};
    SelectBlock(shown);
    extentRow_ = current == shown.top ? shown.bottom : shown.top;
    extentColumn_ = column_ == shown.left ? shown.right : shown.left;
}
