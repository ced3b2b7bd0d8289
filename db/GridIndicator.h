#pragma once
// The grid's row indicator: the narrow column left of the rows, marking the current row while
// browsing, editing or inserting (DataSetModel's marks, read from its vertical header data).
//
// It is the grid's vertical header, so Qt's table view and its accessibility find it where
// they look, but it keeps no section per row: it never hands the model to the header it is
// built on, and paints only the rows in sight, from the grid's first row shown and the one
// row height every row has (the default section size). Binding a million rows thus costs it
// nothing. Its sections take no clicks, as the grid's current row is the data set's.

#include <functional>

#include <QHeaderView>
#include <QPointer>

class GridIndicator : public QHeaderView {
    Q_OBJECT

  public:
    explicit GridIndicator(QWidget* parent = nullptr);

    // The model whose vertical header data are the marks; the header itself stays empty.
    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    QAbstractItemModel* Rows() const { return rows_.data(); }

    // The model's row shown at the top of the grid.
    std::function<int()> topRow;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintMark(QPainter& painter, const QRect& rect, int row, int rows) const;

    QPointer<QAbstractItemModel> rows_;
};
