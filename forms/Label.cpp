/*
 * Keeps the label fitted to its caption. Construction, a new caption, turning AutoSize on, a font
 * or style change, and polishing all end in AdjustBounds, which resizes to sizeHint only while
 * AutoSize is on.
 */
#include "forms/Label.h"

#include <QEvent>

#include "forms/QtText.h"

TLabel::TLabel(const std::string& caption, QWidget* parent)
    : QLabel(AnsiToQString(caption), parent) {
    AdjustBounds();
}

void TLabel::SetCaption(const std::string& caption) {
    setText(AnsiToQString(caption));
    AdjustBounds();
}

std::string TLabel::Caption() const {
    return QStringToAnsi(text());
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (autoSize_) {
        // resize keeps the position, so left and top stay where SetBounds put them.
        resize(sizeHint());
    }
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        AdjustBounds();
    }
}

bool TLabel::event(QEvent* event) {
    const bool used = QLabel::event(event);
    // Polishing may give the label its style's font only now, just before it first shows.
    if (event->type() == QEvent::Polish) {
        AdjustBounds();
    }
    return used;
}
