/*
 * Pushes Qt's override wait cursor on construction and pops it on destruction; shown_ lets a
 * destructor pop only what its own constructor pushed, keeping nested instances balanced.
 */
#include "forms/WaitCursor.h"

#include <QApplication>
#include <QCursor>

TWaitCursor::TWaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
    }
}

TWaitCursor::~TWaitCursor() {
    if (shown_ && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}
