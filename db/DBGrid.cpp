#include "db/DBGrid.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "db/ADODataSet.h"
#include "db/CellDelegate.h"
#include "db/DataLink.h"
#include "db/DataSetModel.h"
#include "db/DataSource.h"
#include "db/GridClipboard.h"
#include "db/GridColumnMemory.h"
#include "db/GridIndicator.h"
#include "db/GridUndo.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/HandlerGuard.h"
#include "forms/QtText.h"

namespace {

// Column widths at 96 DPI, and the room beside a title's or a cell's text.
constexpr int kNarrowestColumn = 40;
constexpr int kWidestColumn = 300;
constexpr int kTitlePadding = 16;
constexpr int kCellPadding = 12;

// A date whose text is as wide as dates get (two-digit day and month), for a date column's
// room before any row holds one.
OleVariant WidestDate() {
    VARIANT raw{};
    raw.vt = VT_DATE;
    raw.date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2028, 12, 28)));
    return OleVariant::Attach(raw);
}

Qt::KeyboardModifiers PlainModifiers(const QKeyEvent* event) {
    return event->modifiers() & ~Qt::KeypadModifier;
}

bool IsEnter(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           PlainModifiers(event) == Qt::NoModifier;
}

bool IsCopy(const QKeyEvent* event) {
    return PlainModifiers(event) == Qt::ControlModifier &&
           (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert);
}

bool IsPaste(const QKeyEvent* event) {
    return (PlainModifiers(event) == Qt::ControlModifier && event->key() == Qt::Key_V) ||
           (PlainModifiers(event) == Qt::ShiftModifier && event->key() == Qt::Key_Insert);
}

bool IsTyping(const QKeyEvent* event) {
    if (PlainModifiers(event) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = event->text();
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

}  // namespace

// The grid's end of the chain: every event of the data set comes in here.
class TDBGrid::GridLink : public TDataLink {
  public:
    explicit GridLink(TDBGrid& grid) : grid_(grid) {}

  protected:
    void ActiveChanged() override { grid_.LinkActiveChanged(); }
    void LayoutChanged() override { grid_.LinkActiveChanged(); }
    void DataSetChanged() override { grid_.LinkDataSetChanged(); }
    void DataSetScrolled() override { grid_.LinkScrolled(); }
    void RecordChanged(const TField*) override { grid_.LinkRecordChanged(); }
    void StateChanged() override { grid_.LinkStateChanged(); }
    void UpdateData() override { grid_.LinkUpdateData(); }
    void RowChanged(const TRowChange& change) override { grid_.LinkRowChanged(change); }

  private:
    TDBGrid& grid_;
};

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), link_(std::make_unique<GridLink>(*this)) {
    undo_ = std::make_unique<GridUndo>();
    // Before the model, so no header ever keeps an item per row.
    auto* indicator = new GridIndicator(this);
    indicator->topRow = [this] { return TopRow(); };
    setVerticalHeader(indicator);
    model_ = new DataSetModel(*link_, this);
    setModel(model_);
    // The table view hears of rows that come and go from its vertical header, which keeps
    // none here: the rows' range follows the model.
    for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model_, rowsChanged, this, [this] {
            UpdateRowRange();
            scheduleDelayedItemsLayout();
        });
    }
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateRowRange(); });
    auto* delegate = new CellDelegate(this);
    delegate->makeEditor = [this](QWidget* parent, const QModelIndex& index) {
        return MakeEditor(parent, index);
    };
    delegate->onKey = [this](QKeyEvent* event) {
        // A key whose action failed was still the grid's: it must not go on to the editor
        // or the grid and be tried again.
        bool used = true;
        RunGuarded([&] { used = EditorKey(event); });
        return used;
    };
    setItemDelegate(delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid makes every selection itself, from the current cell to the block's extent.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The current row is the data set's: header clicks must not select rows or columns.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    // Every row the same height (DBGridRows.cpp).
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 6);
    setAutoScroll(false);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    SetUpView();
    SetUpEditing();
}

TDBGrid::~TDBGrid() {
    // Destroying the view moves the focus; the grid is half gone by then and must not hear.
    disconnect(focusConnection_);
    setModel(nullptr);
    delete model_;
}

TDataSource* TDBGrid::DataSource() const {
    return link_->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    link_->SetDataSource(source);
}

TADODataSet* TDBGrid::DataSet() const {
    return link_->DataSet();
}

// --- Following the data set ----------------------------------------------------------------

void TDBGrid::LinkActiveChanged() {
    // Closing or reopening the data set drops an unposted change, and with it the editor.
    CloseInplaceEditor();
    // Bookmarks name the records of one binding only.
    undo_->Reset(DataSet() && DataSet()->Active() ? DataSet() : nullptr);
    columnMemory_->Flush();
    model_->Rebuild();
    SizeColumns();
    RecallColumns();
    column_ = FieldAt(0);
    SyncCurrent();
    UpdateStatusLine();
}

void TDBGrid::LinkDataSetChanged() {
    model_->SyncRows();
    SyncCurrent();
    viewport()->update();
    UpdateStatusLine();
}

void TDBGrid::LinkScrolled() {
    SyncCurrent();
}

void TDBGrid::LinkRecordChanged() {
    viewport()->update();
    UpdateStatusLine();
}

void TDBGrid::LinkStateChanged() {
    verticalHeader()->viewport()->update();
    viewport()->update();
}

void TDBGrid::LinkUpdateData() {
    WriteEditor();
}

void TDBGrid::SyncCurrent() {
    int dataRow = model_->CurrentDataRow();
    int columns = model_->columnCount();
    // The current row is always in sight, whatever a filter leaves out.
    const int row = columns == 0 ? -1 : model_->ShowRow(dataRow);
    if (dataRow < 0 || row < 0) {
        return;
    }
    if (EditorMode() && editorDataRow_ != dataRow) {
        // The editor belongs to the row it was opened on, which the data set has settled.
        CloseInplaceEditor();
    }
    column_ = std::clamp(column_, 0, columns - 1);
    QModelIndex index = model_->index(row, column_);
    if (currentIndex() != index) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        extentRow_ = row;
        extentColumn_ = ShownColumn(column_);
    }
    scrollTo(index);
    viewport()->update();
    verticalHeader()->viewport()->update();
    UpdateStatusLine();
}

int TDBGrid::SelectedRow() const {
    return currentIndex().isValid() ? model_->DataRow(currentIndex().row()) : -1;
}

int TDBGrid::FullRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

void TDBGrid::SizeColumns() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active()) {
        return;
    }
    const int dpi = logicalDpiY();
    const int narrowest = TForm::ScaleForDpi(kNarrowestColumn, dpi);
    const int widest = TForm::ScaleForDpi(kWidestColumn, dpi);
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics titles = horizontalHeader()->fontMetrics();
    sizingColumns_ = true;
    // The rows first shown: those the viewport holds now.
    const int rows = std::min(model_->TotalRows(), FullRows() + 1);
    for (int c = 0; c < model_->columnCount(); ++c) {
        int width = titles.horizontalAdvance(
                        model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                    kTitlePadding;
        const TField& field = dataSet->Fields(c);
        if (model_->IsBooleanColumn(c)) {
            width = std::max(width, style()->pixelMetric(QStyle::PM_IndicatorWidth) + kCellPadding);
        } else {
            if (field.TextKind() == TFieldTextKind::DateTime && field.DataType() != adDBTime) {
                // An empty structure's date column would otherwise cut the first date typed.
                width = std::max(
                    width, cells.horizontalAdvance(AnsiToQString(field.TextOf(WidestDate()))) +
                               kCellPadding);
            }
            for (int r = 0; r < rows; ++r) {
                const QString text = model_->data(model_->index(r, c), Qt::DisplayRole).toString();
                width = std::max(width, cells.horizontalAdvance(text) + kCellPadding);
            }
        }
        horizontalHeader()->resizeSection(c, std::clamp(width, narrowest, widest));
    }
    sizingColumns_ = false;
}

// --- Keys ----------------------------------------------------------------------------------

bool TDBGrid::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Enter is the grid's own key; no window shortcut may take it from the grid.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    bool used = true;
    RunGuarded([&] { used = GridKey(event); });
    // An unused key goes on to the window: Escape there presses the cancel button.
    event->setAccepted(used);
}

bool TDBGrid::NavigationKey(const QKeyEvent* event, Move& move) {
    const bool ctrl = PlainModifiers(event) & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Up:
            move = Move::Up;
            return true;
        case Qt::Key_Down:
            move = Move::Down;
            return true;
        case Qt::Key_PageUp:
            move = Move::PageUp;
            return true;
        case Qt::Key_PageDown:
            move = Move::PageDown;
            return true;
        case Qt::Key_Home:
            move = ctrl ? Move::First : Move::Home;
            return true;
        case Qt::Key_End:
            move = ctrl ? Move::Last : Move::End;
            return true;
        case Qt::Key_Left:
            move = Move::Left;
            return true;
        case Qt::Key_Right:
            move = Move::Right;
            return true;
        case Qt::Key_Tab:
            move = (PlainModifiers(event) & Qt::ShiftModifier) ? Move::Backtab : Move::Tab;
            return true;
        case Qt::Key_Backtab:
            move = Move::Backtab;
            return true;
        default:
            return false;
    }
}

bool TDBGrid::GridKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = PlainModifiers(event);
    if (IsEnter(event) || (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier)) {
        OpenEditor(nullptr);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        return false;
    }
    if (EditingKey(event)) {
        return true;
    }
    if (IsCopy(event)) {
        CopyToClipboard();
        return true;
    }
    if (IsPaste(event)) {
        PasteFromClipboard();
        return true;
    }
    if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier) {
        SelectAll();
        return true;
    }
    if (event->key() == Qt::Key_F && modifiers == Qt::ControlModifier) {
        ShowFindBar();
        return true;
    }
    if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        FindNext(!(modifiers & Qt::ShiftModifier));
        return true;
    }
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        InsertRow();
        return true;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        DeleteRow();
        return true;
    }
    Move move;
    if (NavigationKey(event, move)) {
        if ((modifiers & Qt::ShiftModifier) && move != Move::Tab && move != Move::Backtab) {
            ExtendSelection(move);
            return true;
        }
        return Navigate(move);
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier &&
        model_->IsBooleanColumn(column_)) {
        ToggleBoolean();
        return true;
    }
    if (IsTyping(event)) {
        StartTyping(event->text());
        return true;
    }
    return false;
}

bool TDBGrid::EditorKey(QKeyEvent* event) {
    if (IsEnter(event)) {
        WriteEditor();
        CloseInplaceEditor();
        return true;
    }
    if (event->key() == Qt::Key_Escape && PlainModifiers(event) == Qt::NoModifier) {
        bool cellChanged = editorModified_;
        CloseInplaceEditor();
        if (!cellChanged && DataSet()) {
            DataSet()->Cancel();
        }
        return true;
    }
    if (IsPaste(event)) {
        const QString text = QGuiApplication::clipboard()->text();
        if (!IsBlockText(text)) {
            return false;  // text for this cell: the editor pastes it
        }
        // The editor's text is settled as when the operator moves to another cell.
        WriteEditor();
        CloseInplaceEditor();
        Paste(text);
        return true;
    }
    if (event->key() == Qt::Key_Down && PlainModifiers(event) == Qt::AltModifier) {
        return editor_ && editor_->OpenCalendar();
    }
    if (SettleForBlock(event)) {
        return true;
    }
    Move move;
    if (!NavigationKey(event, move) || move == Move::Left || move == Move::Right ||
        move == Move::Home || move == Move::End) {
        // Keys that move within the text belong to the editor.
        return false;
    }
    WriteEditor();
    CloseInplaceEditor();
    if (Navigate(move)) {
        OpenEditor(nullptr);
    }
    return true;
}

bool TDBGrid::Navigate(Move move) {
    // A plain move goes back to the current cell alone, moving or not.
    SelectCurrentAlone();
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || model_->columnCount() == 0) {
        // Nothing to move through: Tab and Shift+Tab go on to the next control.
        if (move == Move::Tab || move == Move::Backtab) {
            QAbstractScrollArea::focusNextPrevChild(move == Move::Tab);
        }
        return move != Move::Tab && move != Move::Backtab;
    }
    // Rows as shown: a filter's rows left out are stepped over.
    const int row = std::max(0, model_->ModelRow(model_->CurrentDataRow()));
    const int lastRow = model_->TotalRows() - 1;
    const int lastColumn = model_->columnCount() - 1;
    // Columns as shown: left and right are what the operator sees.
    int column = ShownColumn(column_);
    switch (move) {
        case Move::Up:
            GoToRow(row - 1);
            break;
        case Move::Down:
            if (row >= lastRow) {
                AppendRow();
            } else {
                GoToRow(row + 1);
            }
            break;
        case Move::PageUp:
            GoToRow(row - RowsPerPage());
            break;
        case Move::PageDown:
            GoToRow(row + RowsPerPage());
            break;
        case Move::First:
            GoToRow(0);
            break;
        case Move::Last:
            GoToRow(lastRow);
            break;
        case Move::Left:
            column = std::max(0, column - 1);
            break;
        case Move::Right:
            column = std::min(lastColumn, column + 1);
            break;
        case Move::Home:
            column = 0;
            break;
        case Move::End:
            column = lastColumn;
            break;
        case Move::Tab:
            if (column < lastColumn) {
                ++column;
            } else if (row < lastRow) {
                GoToRow(row + 1);
                column = 0;
            } else if (dataSet->CanModify()) {
                AppendRow();
                column = 0;
            } else {
                QAbstractScrollArea::focusNextPrevChild(true);
                return false;
            }
            break;
        case Move::Backtab:
            if (column > 0) {
                --column;
            } else if (row > 0) {
                GoToRow(row - 1);
                column = lastColumn;
            } else {
                QAbstractScrollArea::focusNextPrevChild(false);
                return false;
            }
            break;
    }
    column_ = FieldAt(column);
    SyncCurrent();
    return true;
}

int TDBGrid::RowsPerPage() const {
    return std::max(1, FullRows() - 1);
}

void TDBGrid::GoToRow(int row) {
    DataSet()->MoveTo(model_->DataRow(std::clamp(row, 0, std::max(0, model_->TotalRows() - 1))));
}

void TDBGrid::AppendRow() {
    TADODataSet* dataSet = DataSet();
    if (!dataSet->CanModify()) {
        return;
    }
    // A new row nobody typed into is not doubled by another one.
    if (dataSet->State() == dsInsert && !dataSet->Modified()) {
        return;
    }
    dataSet->Append();
}

void TDBGrid::InsertRow() {
    TADODataSet* dataSet = DataSet();
    if (dataSet && dataSet->CanModify()) {
        dataSet->Insert();
    }
}

void TDBGrid::DeleteRow() {
    if (SelectedBlock().Rows() > 1) {
        DeleteBlock();
        return;
    }
    TADODataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->CanModify()) {
        return;
    }
    if (dataSet->IsEmpty()) {
        return;
    }
    if (!ConfirmBox("Delete record?")) {
        return;
    }
    CloseInplaceEditor();
    dataSet->Delete();
}

void TDBGrid::StartTyping(const QString& text) {
    if (!CanEditCell() || !DataSet()->Fields(column_).AcceptsTyping(text.toStdU16String())) {
        return;  // a key the column refuses does nothing
    }
    DataSet()->Edit();
    OpenEditor(&text);
}

void TDBGrid::ToggleBoolean() {
    if (!CanEditCell()) {
        return;
    }
    TADODataSet* dataSet = DataSet();
    dataSet->Edit();
    TField& field = dataSet->Fields(column_);
    // Through the text, as typing the word would go.
    field.SetText(field.Text() == "True" ? "False" : "True");
}

// --- Mouse ---------------------------------------------------------------------------------

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        SelectTo(index.row(), ShownColumn(index.column()));
        return;
    }
    dragging_ = RunGuarded([&] { ClickCell(index); });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
    // A drag selects a block from the current cell; it never moves the current cell.
    event->accept();
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() ||
        (index.row() == extentRow_ && ShownColumn(index.column()) == extentColumn_)) {
        return;
    }
    dragging_ = RunGuarded([&] {
        WriteEditor();
        CloseInplaceEditor();
        SelectTo(index.row(), ShownColumn(index.column()));
    });
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    event->accept();
}

void TDBGrid::ClickCell(const QModelIndex& index) {
    // A click goes back to the current cell alone.
    SelectCurrentAlone();
    if (index == currentIndex()) {
        if (!EditorMode()) {
            OpenEditor(nullptr);
        }
        return;
    }
    WriteEditor();
    CloseInplaceEditor();
    if (model_->DataRow(index.row()) != model_->CurrentDataRow()) {
        GoToRow(index.row());
    }
    column_ = index.column();
    SyncCurrent();
}

// --- Focus ---------------------------------------------------------------------------------

bool TDBGrid::Contains(const QWidget* widget) const {
    return widget == this || (widget && isAncestorOf(widget));
}

void TDBGrid::FocusChanged(QWidget* old, QWidget* now) {
    // Leaving means the focus went to another control of the same window; a message box
    // or another window taking the focus is not leaving.
    if (!Contains(old) || Contains(now) || now == nullptr || now->window() != window()) {
        return;
    }
    if (!RunGuarded([this] { LeaveGrid(); }) && EditorMode()) {
        editor_->setFocus(Qt::OtherFocusReason);
    }
}

void TDBGrid::LeaveGrid() {
    WriteEditor();
    CloseInplaceEditor();
    TADODataSet* dataSet = DataSet();
    if (dataSet && dataSet->State() == dsInsert && !dataSet->Modified()) {
        dataSet->Cancel();
    }
}

// --- The cell editor -----------------------------------------------------------------------

bool TDBGrid::CanEditCell() const {
    QModelIndex index = currentIndex();
    return index.isValid() && (model_->flags(index) & Qt::ItemIsEditable);
}

bool TDBGrid::OpenEditor(const QString* typed) {
    if (EditorMode() || !CanEditCell()) {
        return false;
    }
    QModelIndex index = currentIndex();
    edit(index);
    if (!editor_) {
        return false;
    }
    editorDataRow_ = model_->DataRow(index.row());
    if (typed) {
        editor_->setText(*typed);
        editor_->end(false);
        editorModified_ = true;
    } else {
        editor_->setText(model_->data(index, Qt::EditRole).toString());
        editor_->selectAll();
        editorModified_ = false;
    }
    return true;
}

CellEditor* TDBGrid::MakeEditor(QWidget* parent, const QModelIndex& index) {
    auto* editor = new CellEditor(DataSet()->Fields(index.column()), parent);
    editor_ = editor;
    editorModified_ = false;
    connect(editor, &QLineEdit::textEdited, this,
            [this] { RunGuarded([this] { OnEditorTextEdited(); }); });
    return editor;
}

void TDBGrid::OnEditorTextEdited() {
    TADODataSet* dataSet = DataSet();
    if (dataSet && dataSet->State() == dsBrowse) {
        dataSet->Edit();
    }
    editorModified_ = true;
}

void TDBGrid::WriteEditor() {
    if (!editor_ || !editorModified_) {
        return;
    }
    TADODataSet* dataSet = DataSet();
    if (!dataSet || column_ >= dataSet->FieldCount()) {
        return;
    }
    dataSet->Fields(column_).SetText(QStringToAnsi(editor_->text()));
    editorModified_ = false;
}

void TDBGrid::CloseInplaceEditor() {
    if (editor_) {
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_) {
        editor_ = nullptr;
        editorModified_ = false;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    (void)hint;
}
