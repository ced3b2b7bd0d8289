#pragma once
// The table model behind a TDBGrid: one column per field of the data set, in field order,
// titled with the field's name, and the row indicator in the vertical header.
//
// The model holds every row the data set shows (the posted rows and a row being inserted,
// or the one blank row an open, empty data set shows to type into), so Qt's scrolling,
// selection and accessibility see the real table. It keeps nothing per row: a cell's text is
// asked of the data set only when someone reads it (the view paints only the rows in sight).
//
// The model reaches the data set only through the grid's data link. It changes its shape
// only when the grid tells it to (Rebuild, SyncRows), so a suspended data set leaves the view
// as it was.

#include <vector>

#include <QAbstractTableModel>
#include <QString>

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
    // The rows follow the data set's row count. Rows come and go at the end: every cell is
    // read anew when painted, so which rows moved does not matter to the view.
    void SyncRows();

    // The rows there are to show; 0 when closed.
    int TotalRows() const { return rows_; }
    // The data set's row shown in the model's row, and back (-1 outside). The model shows
    // the data set's rows one to one.
    int DataRow(int modelRow) const { return modelRow; }
    int ModelRow(int dataRow) const { return dataRow >= 0 && dataRow < rows_ ? dataRow : -1; }
    // The data set's current row (0 for the blank row), -1 when closed.
    int CurrentDataRow() const;
    bool IsBlankRow(int dataRow) const;
    bool IsBooleanColumn(int column) const;

  private:
    int DataSetRows() const;

    const TDataLink& link_;
    int rows_ = 0;
    struct Column {
        QString title;
        bool numeric = false;
        bool boolean = false;
    };
    std::vector<Column> columns_;
};
