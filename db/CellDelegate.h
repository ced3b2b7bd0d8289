#pragma once
// The grid's delegate. The grid decides what every editing key does, so the delegate's own
// handling (commit on focus loss, close on Tab, Enter, Escape) is replaced by callbacks into
// the grid, and the grid writes the editor's text itself. Boolean columns paint a check box
// in place of their text.

#include <functional>

#include <QStyledItemDelegate>

class QKeyEvent;
class QLineEdit;

class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Makes the editor for a cell; the grid keeps it.
    std::function<QLineEdit*(QWidget* parent, const QModelIndex& index)> makeEditor;
    // A key pressed in the editor; true when the grid used it.
    std::function<bool(QKeyEvent*)> onKey;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;
};
