// The grid's view of its rows beyond the cells: the find bar and the filter, the status line,
// the tooltip of a cut-off cell, the menu of the right button, and the columns the operator
// sizes and drags about, with their memory.

#include <algorithm>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include "db/ADODataSet.h"
#include "db/BlockFigures.h"
#include "db/DBGrid.h"
#include "db/DataSetModel.h"
#include "db/GridColumnMemory.h"
#include "db/GridFindBar.h"
#include "db/GridUndo.h"
#include "forms/HandlerGuard.h"
#include "forms/QtText.h"
#include "forms/WaitCursor.h"

namespace {

// The structure a layout is remembered for: each field's name and type.
QStringList StructureOf(const TADODataSet& dataSet) {
    QStringList structure;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& field = dataSet.Fields(i);
        structure << AnsiToQString(field.FieldName()) + QChar(':') +
                         QString::number(static_cast<int>(field.DataType()));
    }
    return structure;
}

}  // namespace

void TDBGrid::SetUpView() {
    findBar_ = new GridFindBar(this);
    findBar_->hide();
    findBar_->onFind = [this](bool forward) { RunGuarded([&] { FindNext(forward); }); };
    findBar_->onFilterChanged = [this] { RunGuarded([this] { ApplyFilter(); }); };
    findBar_->onClose = [this] { RunGuarded([this] { CloseFindBar(); }); };
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setContentsMargins(4, 1, 4, 1);
    statusLine_->setTextInteractionFlags(Qt::NoTextInteraction);
    columnMemory_ = std::make_unique<GridColumnMemory>();

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateStatusLine(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!sizingColumns_) {
            RememberColumns();
        }
    });
    horizontalHeader()->setSectionsMovable(true);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!sizingColumns_) {
            // The block may no longer be side by side: the current cell alone is left.
            SelectCurrentAlone();
            RememberColumns();
        }
    });
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                QMenu* menu = MakeContextMenu();
                menu->exec(horizontalHeader()->mapToGlobal(at));
                delete menu;
            });

    AddViewAction(QStringLiteral("Buscar\tCtrl+F"), [this] { ShowFindBar(); });
    AddViewAction(QStringLiteral("Buscar siguiente\tF3"), [this] { FindNext(true); });
    AddViewAction(QStringLiteral("Buscar anterior\tMayús+F3"), [this] { FindNext(false); });
    AddViewAction(QStringLiteral("Copiar\tCtrl+C"), [this] { CopyToClipboard(); });
    AddViewAction(QStringLiteral("Pegar\tCtrl+V"), [this] { PasteFromClipboard(); });
    AddViewAction(QStringLiteral("Seleccionar todo\tCtrl+A"), [this] { SelectAll(); });
    AddViewAction(QStringLiteral("Insertar fila\tInsert"), [this] { InsertRow(); });
    AddViewAction(QStringLiteral("Eliminar fila\tCtrl+Supr"), [this] { DeleteRow(); });
}

void TDBGrid::AddViewAction(const QString& text, const std::function<void()>& run) {
    // The key after the tab is only shown: the grid's own key handling does the work, so
    // the action holds no shortcut that could take a key from the cell editor.
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
    addAction(action);
}

QMenu* TDBGrid::MakeContextMenu() {
    auto* menu = new QMenu(this);
    TADODataSet* dataSet = DataSet();
    const bool open = dataSet && dataSet->Active() && model_->columnCount() > 0;
    const bool changes = open && dataSet->CanModify();
    for (QAction* action : actions()) {
        // The grid's own actions need an open data set, and some a recordset taking changes.
        const QString text = action->text();
        if (text.startsWith(QStringLiteral("Pegar")) ||
            text.startsWith(QStringLiteral("Insertar")) ||
            text.startsWith(QStringLiteral("Eliminar")) ||
            text.startsWith(QStringLiteral("Rellenar"))) {
            action->setEnabled(changes);
        } else if (text.startsWith(QStringLiteral("Deshacer"))) {
            action->setEnabled(changes && (undo_->CanUndo() || dataSet->Modified()));
        } else if (text.startsWith(QStringLiteral("Rehacer"))) {
            action->setEnabled(changes && undo_->CanRedo());
        } else if (text.startsWith(QStringLiteral("Copiar")) ||
                   text.startsWith(QStringLiteral("Seleccionar"))) {
            action->setEnabled(open);
        } else if (text.startsWith(QStringLiteral("Buscar "))) {
            action->setEnabled(open && !findBar_->Text().isEmpty());
        }
        menu->addAction(action);
    }
    return menu;
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click outside the block moves to the cell clicked, as a spreadsheet does;
        // inside it, the block stays for the menu's copy.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && !selectionModel()->isSelected(index) &&
            !RunGuarded([&] { ClickCell(index); })) {
            return;
        }
    }
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse && currentIndex().isValid()) {
        at = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    }
    QMenu* menu = MakeContextMenu();
    menu->exec(at);
    delete menu;
}

// --- Tooltips ------------------------------------------------------------------------------

QString TDBGrid::CutOffText(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || model_->IsBooleanColumn(index.column())) {
        return {};
    }
    const QString text = model_->CellText(index.row(), index.column());
    // The room the delegate leaves for the text: the cell less its margins, and less what
    // lies outside the viewport.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect shown = visualRect(index) & viewport()->rect();
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= shown.width() - 2 * margin) {
        return {};
    }
    return text;
}

bool TDBGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            // Before the table view repaints the cells it left and entered.
            hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
            hover_ = QPersistentModelIndex();
            break;
        default:
            break;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = CutOffText(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport(),
                               visualRect(indexAt(help->pos())));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

// --- The bars under the rows ---------------------------------------------------------------

void TDBGrid::PlaceBars() {
    // The bars take the bottom of the grid's frame, below the rows and above the
    // horizontal scroll bar, so the grid keeps the place and size its window gives it.
    const int findHeight = findBar_->isVisibleTo(this) ? findBar_->sizeHint().height() : 0;
    const int statusHeight = statusLine_->sizeHint().height();
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), margins.top(), margins.right(), findHeight + statusHeight);
    const QRect rows = viewport()->geometry();
    findBar_->setGeometry(rows.left() - margins.left(), rows.bottom() + 1,
                          rows.width() + margins.left(), findHeight);
    statusLine_->setGeometry(rows.left() - margins.left(), rows.bottom() + 1 + findHeight,
                             rows.width() + margins.left(), statusHeight);
    // The indicator column and the vertical scroll bar again, for the shorter viewport.
    verticalHeader()->setGeometry(rows.left() - margins.left(), rows.top(), margins.left(),
                                  rows.height());
    UpdateRowRange();
}

void TDBGrid::UpdateStatusLine() {
    if (!statusLine_) {
        return;
    }
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active()) {
        statusLine_->clear();
        return;
    }
    const int rows = dataSet->RowCount();
    QString text =
        rows == 0
            ? QStringLiteral("Sin filas")
            : QStringLiteral("Fila %1 de %2").arg(std::max(0, dataSet->CurrentRow()) + 1).arg(rows);
    if (model_->Filtered()) {
        const int shown = model_->TotalRows();
        text += shown == 1 ? QStringLiteral(" \u00B7 1 mostrada")
                           : QStringLiteral(" \u00B7 %1 mostradas").arg(shown);
    }
    // The block's numbers; a block is one selected range.
    BlockFigures figures;
    qint64 cells = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        cells += static_cast<qint64>(range.height()) * range.width();
    }
    if (cells > 1) {
        const TWaitCursor wait;
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const int dataRow = model_->DataRow(r);
                for (int c = range.left(); c <= range.right(); ++c) {
                    figures.Add(dataSet->CellValue(dataRow, c).Raw());
                }
            }
        }
    }
    if (figures.Count() > 0) {
        text += QStringLiteral("    Recuento: %1    Suma: %2")
                    .arg(figures.Count())
                    .arg(AnsiToQString(figures.SumText()));
    }
    statusLine_->setText(text);
}

// --- Find and filter -----------------------------------------------------------------------

void TDBGrid::ShowFindBar() {
    const bool wasShown = findBar_->isVisibleTo(this);
    findBar_->show();
    if (!wasShown) {
        PlaceBars();
    }
    findBar_->TextEdit()->setFocus(Qt::ShortcutFocusReason);
    findBar_->TextEdit()->selectAll();
}

void TDBGrid::CloseFindBar() {
    const bool hadFocus = findBar_->isAncestorOf(QApplication::focusWidget());
    findBar_->hide();
    findBar_->SetNotice({});
    if (model_->Filtered()) {
        model_->SetFilter({});
        SyncCurrent();
        UpdateStatusLine();
    }
    PlaceBars();
    if (hadFocus) {
        // Back where the operator was: an editor left open in the grid gets the focus again.
        if (editor_) {
            editor_->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

bool TDBGrid::FindNext(bool forward) {
    const QString needle = findBar_->Text();
    TADODataSet* dataSet = DataSet();
    if (needle.isEmpty() || !dataSet || !dataSet->Active() || model_->columnCount() == 0) {
        return false;
    }
    const TWaitCursor wait;
    const int rows = model_->TotalRows();
    const int columns = model_->columnCount();
    // Cells in reading order: rows as shown, and in each the columns from the left as shown.
    const qint64 total = static_cast<qint64>(rows) * columns;
    const int startRow = std::max(0, currentIndex().row());
    const qint64 start = static_cast<qint64>(startRow) * columns + ShownColumn(column_);
    std::vector<int> fields;
    for (int c = 0; c < columns; ++c) {
        fields.push_back(FieldAt(c));
    }
    std::vector<bool> mayHold;
    for (int c = 0; c < columns; ++c) {
        mayHold.push_back(model_->ColumnMayHold(c, needle));
    }
    for (qint64 step = 1; step <= total; ++step) {
        const qint64 cell = ((forward ? start + step : start - step) % total + total) % total;
        const int row = static_cast<int>(cell / columns);
        const int column = fields[static_cast<size_t>(cell % columns)];
        if (!mayHold[static_cast<size_t>(column)] ||
            !model_->CellText(row, column).contains(needle, Qt::CaseInsensitive)) {
            continue;
        }
        findBar_->SetNotice({});
        WriteEditor();
        CloseInplaceEditor();
        GoToRow(row);
        column_ = column;
        SyncCurrent();
        return true;
    }
    findBar_->SetNotice(QStringLiteral("No se encontró \u00AB%1\u00BB").arg(needle));
    return false;
}

void TDBGrid::ApplyFilter() {
    TADODataSet* dataSet = DataSet();
    const QString text = findBar_->FilterOn() ? findBar_->Text() : QString();
    if (text == model_->FilterText()) {
        return;
    }
    {
        const TWaitCursor wait;
        // The row being typed is settled first, as a move to another row would.
        if (dataSet && dataSet->Active()) {
            WriteEditor();
            CloseInplaceEditor();
        }
        model_->SetFilter(text);
        // The current row is always shown, so a row merely standing there when the filter
        // goes on would stay among the rows holding the text: the current row moves to the
        // next one holding it (the one before when none follows), and the row it left goes
        // out of sight. A row being typed stays where it is.
        const int current = model_->CurrentDataRow();
        if (model_->Filtered() && dataSet->State() == dsBrowse && current >= 0 &&
            !model_->RowHolds(current, text)) {
            const int at = model_->ModelRow(current);
            const int next = at + 1 < model_->TotalRows() ? at + 1 : at - 1;
            if (next >= 0) {
                GoToRow(next);
                model_->LeaveOut(current);
            }
        }
    }
    SyncCurrent();
    UpdateStatusLine();
}

// --- Remembered columns --------------------------------------------------------------------

void TDBGrid::RememberColumns() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || objectName().isEmpty() || model_->columnCount() == 0) {
        return;
    }
    const int dpi = logicalDpiX();
    ColumnLayout layout;
    for (int c = 0; c < model_->columnCount(); ++c) {
        layout.widths.push_back(horizontalHeader()->sectionSize(c) * 96 / std::max(1, dpi));
        layout.order.push_back(FieldAt(c));
    }
    columnMemory_->Remember(objectName(), StructureOf(*dataSet), layout);
}

void TDBGrid::RecallColumns() {
    QHeaderView* titles = horizontalHeader();
    sizingColumns_ = true;
    // Every binding starts from the structure's order; the header would otherwise keep the
    // last structure's moves for one with as many fields.
    for (int c = 0; c < model_->columnCount(); ++c) {
        titles->moveSection(titles->visualIndex(c), c);
    }
    sizingColumns_ = false;
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || objectName().isEmpty()) {
        return;
    }
    const ColumnLayout layout = GridColumnMemory::Recall(objectName(), StructureOf(*dataSet));
    if (layout.widths.size() != static_cast<size_t>(model_->columnCount())) {
        return;
    }
    const int dpi = logicalDpiX();
    sizingColumns_ = true;
    for (int c = 0; c < model_->columnCount(); ++c) {
        titles->resizeSection(c, layout.widths[static_cast<size_t>(c)] * dpi / 96);
    }
    for (size_t shown = 0; shown < layout.order.size(); ++shown) {
        titles->moveSection(titles->visualIndex(layout.order[shown]), static_cast<int>(shown));
    }
    sizingColumns_ = false;
}
