#pragma once
// A window holding a grid on a data set, the way the program's window holds its grids: a
// TForm with a default and a cancel button (which record their presses) and an edit to
// move the focus to. Keys go to whatever has the focus, as a person's keys do.

#include <ostream>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QString>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"
#include "forms/Button.h"
#include "forms/Form.h"
#include "tests/support/RecordingPresenter.h"

// Readable failures for texts read from the grid.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class GridWindow : public TForm {
  public:
    GridWindow();

    TDBGrid* grid;
    QLineEdit* edit;
    TButton* btnDefault;
    TButton* btnCancel;
    // "D" for each press of the default button, "C" for the cancel button.
    std::string presses;
};

class GridFixture {
  public:
    GridFixture();
    virtual ~GridFixture();

    // Binds `rs` and puts the focus in the grid.
    void Show(const ComPtr<_Recordset>& rs);

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // One key press per character, each to whatever has the focus then.
    void Type(const std::string& text);
    void Click(int row, int column);

    // By the data set's row; "(not shown)" for a row outside the grid's window.
    QString Cell(int row, int column) const;
    QString Indicator(int row) const;
    // The rows the grid stands for (its scroll bar's extent), not the model's window.
    int Rows() const;
    int Columns() const;
    // The data set's row of the grid's current cell.
    int CurrentRow() const;
    int CurrentColumn() const;
    // The open editor's text; "(closed)" without one.
    QString EditorText() const;
    std::string Posted() const;

    TADODataSet ds{"ADODSRenglon"};
    TDataSource source;
    RecordingPresenter boxes;
    GridWindow window;
};
