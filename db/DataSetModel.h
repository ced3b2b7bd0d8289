#pragma once
// The table model behind a TDBGrid: one column per field of the data set, in field order,
// titled with the field's name, and the row indicator in the vertical header.
//
// The model holds no more rows than the grid can show: a window of the data set's rows
// starting at TopRow(). A cell's text is asked of the data set when the view paints it, so
// binding and showing a million rows costs what ten do; Qt's views keep a table entry per
// model row, which a window of visible rows keeps small. The grid moves the window to keep
// the current row in sight.
//
// The model reaches the data set only through the grid's data link. It changes its shape
// only when the grid tells it to (Rebuild, SyncRows, SetWindowSize, SetTopRow), so a
// suspended data set leaves the view as it was.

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
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Columns and rows read anew (the data set opened, closed or changed its fields); the
    // window goes back to the first row.
    void Rebuild();
    // The window follows the data set's row count.
    void SyncRows();
    // At most `rows` rows in the window (at least 1).
    void SetWindowSize(int rows);
    int WindowSize() const { return window_; }
    // The data set's row shown first; kept so the window stays filled.
    void SetTopRow(int row);
    int TopRow() const { return top_; }

    // The rows there are to show: the data set's rows, at least the one blank row an open,
    // empty data set shows to type into; 0 when closed.
    int TotalRows() const { return total_; }
    // The data set's row shown in the model's row `modelRow`, and back (-1 outside).
    int DataRow(int modelRow) const { return top_ + modelRow; }
    int ModelRow(int dataRow) const;
    // The data set's current row (0 for the blank row), -1 when closed.
    int CurrentDataRow() const;
    bool IsBlankRow(int dataRow) const;

  private:
    int DataSetRows() const;
    // Sets the window's row count to what the window and the total allow.
    void FitRows();

    const TDataLink& link_;
    int total_ = 0;
    int top_ = 0;
    int window_ = 1;
    int rows_ = 0;
    struct Column {
        QString title;
        bool numeric = false;
    };
    std::vector<Column> columns_;
};
