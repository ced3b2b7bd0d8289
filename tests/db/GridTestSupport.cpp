/*
 * Builds the test window and the fixture that drives it. The fixture binds data set, source and
 * grid in that order, then shows and activates the window so keys and clicks reach it. Key, Type
 * and Click imitate a person through QTest, and the getters read back what the grid shows.
 * Data-set rows go through the model's ModelRow to reach model rows, and a negative result means
 * the row is outside the model's window. The destructor unbinds the grid while the members are
 * still alive.
 */
#include "GridTestSupport.h"

#include <QHeaderView>
#include <QTest>

#include "DbTestSupport.h"
#include "db/DataSetModel.h"
#include "forms/QtText.h"

// The grid fills the left part and the other controls stand in a column beside it; each button
// appends its letter to presses, so tests can tell which key reached which button.
GridWindow::GridWindow() {
    SetCaption("Form1");
    SetClientSize(640, 320);
    grid = new TDBGrid(this);
    edit = new QLineEdit(this);
    btnDefault = new TButton("&Logueo", this);
    btnCancel = new TButton("&Salir", this);
    SetBounds(grid, 0, 0, 520, 300);
    SetBounds(edit, 525, 10, 110, 21);
    SetBounds(btnDefault, 525, 40, 110, 30);
    SetBounds(btnCancel, 525, 80, 110, 30);
    btnDefault->OnClick = [this](QObject*) { presses += "D"; };
    btnCancel->OnClick = [this](QObject*) { presses += "C"; };
    SetDefaultButton(btnDefault);
    SetCancelButton(btnCancel);
    // Focus moves grid, edit, default button, cancel button, so Tab out of the grid lands in the
    // edit.
    SetTabOrder(this, {grid, edit, btnDefault, btnCancel});
}

// The window is shown and made active so QApplication::focusWidget, which Key and Type send to, is
// inside it.
GridFixture::GridFixture() {
    source.SetDataSet(&ds);
    window.grid->SetDataSource(&source);
    window.show();
    QApplication::setActiveWindow(&window);
}

// Runs before any member is destroyed; window is declared last and goes first, so the grid is
// detached while source and ds still exist.
GridFixture::~GridFixture() {
    window.grid->SetDataSource(nullptr);
}

void GridFixture::Show(const ComPtr<_Recordset>& rs) {
    ds.SetRecordset(rs);
    // Key and Type go to the focus widget, so the grid must hold the focus before a test types.
    window.grid->setFocus(Qt::OtherFocusReason);
}

void GridFixture::Key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

void GridFixture::Type(const std::string& text) {
    for (char c : text) {
        // The focus widget is read again for each character, so a key that moves the focus sends
        // the remaining characters to the new widget.
        QTest::keyClick(QApplication::focusWidget(), c);
    }
}

void GridFixture::Click(int row, int column) {
    TDBGrid* grid = window.grid;
    // The data-set row is mapped to the model row, and the click lands in the centre of that cell
    // on the viewport.
    QRect cell = grid->visualRect(grid->model()->index(grid->Model().ModelRow(row), column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

QString GridFixture::Cell(int row, int column) const {
    const DataSetModel& model = window.grid->Model();
    if (model.ModelRow(row) < 0) {
        return QStringLiteral("(not shown)");
    }
    return model.data(model.index(model.ModelRow(row), column), Qt::DisplayRole).toString();
}

QString GridFixture::Indicator(int row) const {
    const DataSetModel& model = window.grid->Model();
    if (model.ModelRow(row) < 0) {
        return QStringLiteral("(not shown)");
    }
    return model.headerData(model.ModelRow(row), Qt::Vertical, Qt::DisplayRole).toString();
}

int GridFixture::Rows() const {
    // TotalRows is the extent the grid stands for, not the model's row count.
    return window.grid->Model().TotalRows();
}

int GridFixture::Columns() const {
    return window.grid->model()->columnCount();
}

int GridFixture::CurrentRow() const {
    return window.grid->SelectedRow();
}

int GridFixture::CurrentColumn() const {
    return window.grid->currentIndex().column();
}

QString GridFixture::EditorText() const {
    QLineEdit* editor = window.grid->InplaceEditor();
    // A null editor means none is open.
    return editor ? editor->text() : QStringLiteral("(closed)");
}

std::string GridFixture::Posted() const {
    return RecordsetRows(ds.Recordset().Get());
}
