/*
 * A one-line search bar over a grid, with an edit for the text, a Filtrar switch, a notice label
 * and a close button. It reports only through callbacks. onFilterChanged fires when the text
 * changes while filtering is on, or when the switch flips. onFind fires with the direction for
 * Enter and F3, and onClose fires for Esc and the button. It claims its own keys at
 * shortcut-override time so the window does not take them, and it keeps Tab cycling between its
 * edit and switch.
 */
#include "db/GridFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

bool IsFindKey(const QKeyEvent* event) {
    // The keypad modifier is dropped, so keypad Enter counts as plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Esc with any modifiers, Enter only with none, F3 alone or with Shift; Ctrl+F3, for example,
    // is not the bar's.
    return event->key() == Qt::Key_Escape || (enter && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_F3 &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier));
}

}  // namespace

GridFindBar::GridFindBar(QWidget* parent)
    : QWidget(parent),
      edtBuscar_(new QLineEdit(this)),
      ckbFiltrar_(new QCheckBox(QStringLiteral("Filtrar"), this)),
      lblAviso_(new QLabel(this)),
      btnCerrar_(new QToolButton(this)) {
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Buscar:"), this);
    label->setBuddy(edtBuscar_);
    edtBuscar_->setObjectName(QStringLiteral("edtBuscar"));
    edtBuscar_->setClearButtonEnabled(true);
    ckbFiltrar_->setObjectName(QStringLiteral("ckbFiltrar"));
    ckbFiltrar_->setToolTip(QStringLiteral("Mostrar solo las filas que tienen el texto"));
    btnCerrar_->setObjectName(QStringLiteral("btnCerrar"));
    btnCerrar_->setText(QStringLiteral("\u2715"));
    btnCerrar_->setToolTip(QStringLiteral("Cerrar (Esc)"));
    btnCerrar_->setAutoRaise(true);
    // Keeps the button out of the Tab cycle, leaving the edit and the switch as the only stops.
    btnCerrar_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    row->addWidget(label);
    row->addWidget(edtBuscar_, 1);
    row->addWidget(ckbFiltrar_);
    row->addWidget(lblAviso_, 1);
    row->addWidget(btnCerrar_);
    connect(edtBuscar_, &QLineEdit::textChanged, this, [this] {
        // Any edit clears the previous notice first.
        SetNotice({});
        // With filtering off, typing only clears the notice; searching waits for onFind.
        if (ckbFiltrar_->isChecked() && onFilterChanged) {
            onFilterChanged();
        }
    });
    connect(ckbFiltrar_, &QCheckBox::toggled, this, [this] {
        if (onFilterChanged) {
            onFilterChanged();
        }
    });
    connect(btnCerrar_, &QToolButton::clicked, this, [this] {
        if (onClose) {
            onClose();
        }
    });
}

QString GridFindBar::Text() const {
    return edtBuscar_->text();
}

bool GridFindBar::FilterOn() const {
    return ckbFiltrar_->isChecked();
}

void GridFindBar::SetNotice(const QString& notice) {
    lblAviso_->setText(notice);
}

QString GridFindBar::Notice() const {
    return lblAviso_->text();
}

bool GridFindBar::event(QEvent* event) {
    // The bar's keys are its own: no window shortcut or default button may take them.
    if (event->type() == QEvent::ShortcutOverride && IsFindKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes the key arrive here as a key press instead of as a
        // shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void GridFindBar::keyPressEvent(QKeyEvent* event) {
    // Reached from the bar's edit and switch, which leave these keys unused.
    if (!IsFindKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        if (onClose) {
            onClose();
        }
        return;
    }
    // Only Shift+F3 searches backward; Enter and plain F3 search forward.
    const bool backward = event->key() == Qt::Key_F3 && (event->modifiers() & Qt::ShiftModifier);
    if (onFind) {
        onFind(!backward);
    }
}

bool GridFindBar::focusNextPrevChild(bool) {
    // Two stops only; the grid would take Tab for a move between its cells.
    QWidget* other = edtBuscar_->hasFocus() ? static_cast<QWidget*>(ckbFiltrar_) : edtBuscar_;
    other->setFocus(Qt::TabFocusReason);
    return true;
}
