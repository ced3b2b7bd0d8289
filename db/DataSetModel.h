#pragma once
// The table model behind a TDBGrid: one column per field of the data set, in field order,
// titled with the field's name, and the row indicator in the vertical header. It reads
// nothing ahead: the row count is the data set's, and a cell's text is asked of the data
// set when the view paints that cell, so a million rows cost no more to show than ten.
//
// The model reaches the data set only through the grid's data link. It changes its shape
// only when the grid tells it to (Rebuild, SyncRows), so a suspended data set leaves the
// view as it was.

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

    // Columns and rows read anew (the data set opened, closed or changed its fields).
    void Rebuild();
    // The row count follows the data set's; rows are added or removed at the end.
    void SyncRows();

    // The row the data set calls current; 0 for the one blank row an open, empty data set
    // shows; -1 when closed.
    int CurrentRow() const;
    // An open data set without rows still shows one blank row to type into.
    bool IsBlankRow(int row) const;

  private:
    int DataSetRows() const;

    const TDataLink& link_;
    int rows_ = 0;
    struct Column {
        QString title;
        bool numeric = false;
    };
    std::vector<Column> columns_;
};
