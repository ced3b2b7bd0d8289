#pragma once
// The table model behind a TDBGrid: one column per field of the data set, in field order,
// titled with the field's name, and the row indicator's marks as its vertical header data
// (painted by GridIndicator).
//
// The model holds every row the data set shows (the posted rows and a row being inserted,
// or the one blank row an open, empty data set shows to type into), so Qt's scrolling,
// selection and accessibility see the real table. It keeps nothing per row: a cell's text is
// asked of the data set only when someone reads it (the view paints only the rows in sight).
//
// The model reaches the data set only through the grid's data link. It changes its shape
// only when the grid tells it to (Rebuild, SyncRows, SetFilter, ShowRow), so a suspended
// data set leaves the view as it was.
//
// A filter shows only the rows holding a text, and the current row: the data set keeps its
// rows and their order, the model only leaves some out. Rows are matched anew when the
// filter is set, when rows come or go (an insert, a posted or dropped new row, a delete)
// and at a binding; a row changed in place stays in sight until then, so what the operator
// just typed never vanishes under the cursor.

#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "db/Field.h"

class TDataLink;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Indicator texts: the current row while browsing, while editing, while inserting.
    static const QString kCurrentMark;
    static const QString kEditMark;
    static const QString kInsertMark;

    explicit DataSetModel(const TDataLink& link, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display and edit roles: the cell's text; Boolean columns also answer the check state
    // (partly checked for null) that their check box paints.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Columns and rows read anew (the data set opened, closed or changed its fields).
    void Rebuild();
    // The rows follow the data set's row count. Without a filter rows come and go at the
    // end: every cell is read anew when painted, so which rows moved does not matter to the
    // view. With one, rows that came or went are matched anew.
    void SyncRows();

    // Shows only the rows with a cell whose text holds `text` (in any case), and the current
    // row; "" shows every row again.
    void SetFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    const QString& FilterText() const { return filter_; }
    // Brings a data set's row the filter left out into sight (the current row must always
    // be shown); returns its model row, -1 outside the data set's rows.
    int ShowRow(int dataRow);
    // Leaves a shown row out again (one kept only for having been the current row); nothing
    // without a filter or for a row not shown.
    void LeaveOut(int dataRow);
    // The text of a cell by the model's row, as the grid shows it.
    QString CellText(int modelRow, int column) const;
    // Whether a cell of the data set's row holds `text` in any case.
    bool RowHolds(int dataRow, const QString& text) const;
    // Whether a cell of the column may hold `text` at all: a number's text is digits, signs,
    // separators and the letters of an exponent, "NAN" and "INF"; a Boolean's is "True" or
    // "False". A find skips the columns that cannot, without reading their cells.
    bool ColumnMayHold(int column, const QString& text) const;

    // The rows there are to show; 0 when closed.
    int TotalRows() const { return rows_; }
    // The data set's rows, shown or not; 0 when closed.
    int DataRows() const { return DataSetRows(); }
    // The data set's row shown in the model's row, and back (-1 outside).
    int DataRow(int modelRow) const {
        if (!filtered_) {
            return modelRow;
        }
        return modelRow >= 0 && modelRow < rows_ ? shown_[static_cast<size_t>(modelRow)] : -1;
    }
    int ModelRow(int dataRow) const;
    // The data set's current row (0 for the blank row), -1 when closed.
    int CurrentDataRow() const;
    bool IsBlankRow(int dataRow) const;
    bool IsBooleanColumn(int column) const;

  private:
    int DataSetRows() const;
    // A cell's text by the data set's row; "" for a row that is gone.
    std::string DataText(int dataRow, int column) const;
    bool Inserting() const;
    // The matching rows and the current one, in the data set's order.
    void MatchRows();
    bool RowHoldsIn(int dataRow, const QString& text, const std::vector<int>& columns) const;

    const TDataLink& link_;
    int rows_ = 0;
    bool filtered_ = false;
    QString filter_;
    // The data set's rows shown, ascending, while filtered.
    std::vector<int> shown_;
    // What the rows were matched against: the data set's rows and whether one was new.
    int matchedRows_ = 0;
    bool matchedInserting_ = false;
    struct Column {
        QString title;
        bool numeric = false;
        bool boolean = false;
        // Text, integer, number...: what the column's text may hold.
        TFieldTextKind kind = TFieldTextKind::Text;
    };
    std::vector<Column> columns_;
};
