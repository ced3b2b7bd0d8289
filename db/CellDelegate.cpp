#include "db/CellDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    return makeEditor(parent, index);
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasCheckIndicator) {
        // The check box says it all; its text stays for copying and for screen readers.
        option->text.clear();
    }
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            return onKey(static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride: {
            // The editor's keys are the grid's: no window shortcut may take them.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
                key->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::FocusOut:
            return false;
        default:
            return QObject::eventFilter(object, event);
    }
}
