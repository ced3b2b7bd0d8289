#pragma once
// TDBGrid: the data-aware grid, a Qt table view over a DataSetModel. It reaches its data set
// only through a data link attached to a TDataSource, and follows the data set's current row.
//
// What the operator can do:
//   - typing replaces the cell's text; F2, Enter or a click on the current cell opens the
//     cell's editor on its text; Enter writes the text into the row and closes the editor;
//   - Escape in the editor reverts the cell when it was changed there, and otherwise
//     discards every change of the row (a new row goes away);
//   - Up, Down, Page Up, Page Down, Ctrl+Home and Ctrl+End move the current row (and bring it
//     into sight), and moving to another row posts the row left (or drops it when it is new
//     and untouched); Left, Right, Home, End, Tab and Shift+Tab move between cells; the
//     scroll bar and the mouse wheel only scroll;
//   - Insert inserts a row at the current one; Down on the last row and Tab from the last cell
//     of the last row append one;
//   - Ctrl+Delete asks "Delete record?" in a "Confirm" box and deletes the row on OK;
//   - leaving the grid writes the open editor's text into the row without posting it, and
//     drops a new row that was never changed;
//   - Shift with the moving keys, Shift+click and a mouse drag select a block from the
//     current cell, which stays where it is; Ctrl+A selects every cell; a click or a plain
//     moving key goes back to the current cell alone;
//   - Ctrl+C and Ctrl+Insert copy the block (or the current cell) as TAB-separated text and
//     as an HTML table; Ctrl+V and Shift+Insert paste TAB-separated text at the current cell
//     (GridPaste.h), or into the open editor when the text holds no TAB and no line end;
//   - the editor knows the field's type (CellEditor.h); Alt+Down opens a date's calendar;
//     Space toggles a Boolean cell, which shows a check box.
//   - Ctrl+Z undoes the last posted row, paste, fill or deletion of rows (a row's changes not
//     yet posted are dropped first, as Escape drops them), Ctrl+Y and Ctrl+Shift+Z redo
//     (GridUndo.h); Ctrl+D fills the block down from its top row and Ctrl+R right from its
//     left column (GridFill.h); Ctrl+Delete on a block of several rows asks "Delete N
//     records?" once and deletes them all (GridBlockDelete.h); with the editor open,
//     Shift+Up, Shift+Down, Shift+Page Up and Shift+Page Down write the editor's text into
//     the row, as leaving the cell does, and extend a block from that cell;
//   - Ctrl+F opens the find bar under the rows (GridFindBar.h): Enter and F3 go to the next
//     cell holding its text, Shift+F3 (also in the grid) to the one before; its filter switch
//     shows only the rows holding the text (DataSetModel.h), and moving keys go through the
//     rows shown; Escape closes the bar, which shows every row again;
//   - under the rows, the status line: "Fila 3 de 300", and for a block holding numbers
//     their count and sum;
//   - a cell whose text is cut off shows it whole in a tooltip; the right button opens a
//     menu of the grid's actions (QWidget::actions(), each with its key after a tab) on the
//     cells and the titles;
//   - titles may be dragged to put the columns in another order; everything done by what
//     is seen goes by that order (the block, copy, paste, fills, the moving keys, find),
//     while the data set's fields and the saved files keep the structure's order;
//   - the widths and the order the operator gives the columns are remembered per grid (by
//     its object name) and structure (GridColumnMemory.h) and come back at the next binding
//     of that structure.
// The grid uses Enter always, and Escape only while its editor is open; otherwise Escape
// goes on to the window (its cancel button). A recordset that takes no changes shows no
// editor. Errors go to the default error handler, and the operator's text stays as typed.

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QTableView>

#include "db/CellBlock.h"
#include "db/CellEditor.h"
#include "db/ColumnOrder.h"

class DataSetModel;
class GridColumnMemory;
class GridUndo;
struct TRowChange;
class GridFindBar;
class QLabel;
class QMenu;

class TADODataSet;
class TDataSource;

class TDBGrid : public QTableView {
    Q_OBJECT

  public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    // Shows the data set of `source` (nullptr shows nothing).
    void SetDataSource(TDataSource* source);

    // The cell editor while it is open, else nullptr.
    CellEditor* InplaceEditor() const { return editor_.data(); }
    bool EditorMode() const { return !editor_.isNull(); }
    // The data set's row of the current cell.
    int SelectedRow() const;
    // The field of the current cell (its column).
    int SelectedIndex() const { return column_; }
    const DataSetModel& Model() const { return *model_; }
    // Rows by their place on screen (DBGridRows.cpp): every row is as tall as the next. The
    // table view's rowAt, rowViewportPosition and rowHeight ask a vertical header that keeps
    // no rows here; these are the ones to use.
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The selected block, by the model's rows (the data set's rows unless a filter leaves
    // some out: Model().DataRow maps them) and by the columns' positions as shown
    // (ShownOrder() maps them to fields); the current cell alone when nothing more is
    // selected.
    CellBlock SelectedBlock() const;
    // The fields in the order the titles show them, left to right.
    ColumnOrder ShownOrder() const;

    // The clipboard operations of Ctrl+C and Ctrl+V, for the program to call.
    void CopyToClipboard();
    void PasteFromClipboard();

    // Ctrl+Z, Ctrl+Y, Ctrl+D and Ctrl+R, for the program and the menu to call.
    void Undo();
    void Redo();
    void FillDown();
    void FillRight();
    const GridUndo& UndoSteps() const { return *undo_; }

    // The find bar (hidden until Ctrl+F) and the status line under the rows.
    GridFindBar* FindBar() const { return findBar_; }
    QLabel* StatusLine() const { return statusLine_; }
    // Opens the find bar with the focus in its text, and closes it (showing every row).
    void ShowFindBar();
    void CloseFindBar();
    // Moves to the next (or previous) cell holding the find bar's text, wrapping around;
    // false, and a notice in the bar, when no cell holds it.
    bool FindNext(bool forward);
    // Shows only the rows holding the find bar's text while its switch is on.
    void ApplyFilter();
    // The menu the right button opens, made from the grid's actions.
    QMenu* MakeContextMenu();

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    class GridLink;
    friend class GridLink;

    enum class Move {
        Up,
        Down,
        PageUp,
        PageDown,
        First,
        Last,
        Left,
        Right,
        Home,
        End,
        Tab,
        Backtab
    };

    TADODataSet* DataSet() const;
    // From the data set, through the link.
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkScrolled();
    void LinkRecordChanged();
    void LinkStateChanged();
    void LinkUpdateData();
    void LinkRowChanged(const TRowChange& change);

    // Keys with the editor closed and open; true when the grid used the key.
    bool GridKey(QKeyEvent* event);
    bool EditorKey(QKeyEvent* event);
    static bool NavigationKey(const QKeyEvent* event, Move& move);
    // Moves the current cell; false when the move would leave the grid.
    bool Navigate(Move move);
    // Moves the data set to the row shown in the model's `row` (clamped to the rows shown).
    void GoToRow(int row);
    void AppendRow();
    void InsertRow();
    void DeleteRow();
    void StartTyping(const QString& text);
    void ClickCell(const QModelIndex& index);
    void ToggleBoolean();
    // Block selection from the current cell (the anchor, which never moves) to an extent.
    void ExtendSelection(Move move);
    void SelectTo(int row, int column);
    void SelectAll();
    void SelectBlock(const CellBlock& block);
    // A field's position as shown, and the field shown at a position.
    int ShownColumn(int field) const;
    int FieldAt(int shown) const;
    // The current cell alone, the block's far corner on it too (a plain move, a click, a
    // dragged title).
    void SelectCurrentAlone();
    void Paste(const QString& text);
    void LeaveGrid();
    void FocusChanged(QWidget* old, QWidget* now);

    bool CanEditCell() const;
    // Opens the editor on the current cell; `text` replaces the cell's text when typing.
    bool OpenEditor(const QString* typed);
    CellEditor* MakeEditor(QWidget* parent, const QModelIndex& index);
    void OnEditorTextEdited();
    // Writes the editor's text into the row when it was changed there.
    void WriteEditor();
    // Closes the editor, dropping what it holds.
    void CloseInplaceEditor();

    // Undo, fills and block deletion (DBGridEditing.cpp): their actions, their keys with the
    // editor closed, and the Shift keys that settle the open editor and extend a block.
    void SetUpEditing();
    bool EditingKey(QKeyEvent* event);
    bool SettleForBlock(QKeyEvent* event);
    void Fill(bool down);
    void DeleteBlock();

    // The find bar, the status line, the grid's own actions and the column memory.
    void SetUpView();
    void AddViewAction(const QString& text, const std::function<void()>& run);
    void PlaceBars();
    void UpdateStatusLine();
    // The cell under a point of the viewport whose text does not fit its width: its text.
    QString CutOffText(const QPoint& at) const;
    void RememberColumns();
    void RecallColumns();

    // The rows on screen (DBGridRows.cpp): the first one shown, the one height of them all,
    // a row's top in the viewport and the row at a height (-1 below the last).
    int TopRow() const;
    int RowHeight() const;
    int RowY(int row) const;
    int RowAtY(int y) const;
    // The vertical scroll bar's range, a row a step, for the rows and the viewport now.
    void UpdateRowRange();
    void FitColumnRange();
    void DrawCell(QPainter& painter, QStyleOptionViewItem option, const QModelIndex& index) const;

    void SyncCurrent();
    // Rows that show whole in the viewport (at least 1).
    int FullRows() const;
    // Once a binding: each column fits its title and the rows first shown, within bounds.
    void SizeColumns();
    bool Contains(const QWidget* widget) const;
    int RowsPerPage() const;

    std::unique_ptr<GridLink> link_;
    DataSetModel* model_;
    QPointer<CellEditor> editor_;
    bool editorModified_ = false;
    int editorDataRow_ = -1;
    int column_ = 0;
    // The far corner of the selected block, its column a position as shown; the current
    // cell is the near one.
    int extentRow_ = 0;
    int extentColumn_ = 0;
    bool dragging_ = false;
    QPersistentModelIndex hover_;
    QMetaObject::Connection focusConnection_;
    GridFindBar* findBar_ = nullptr;
    QLabel* statusLine_ = nullptr;
    std::unique_ptr<GridColumnMemory> columnMemory_;
    std::unique_ptr<GridUndo> undo_;
    // Set while the grid itself sizes the columns, which is not the operator's doing.
    bool sizingColumns_ = false;
    bool placingBars_ = false;
};
