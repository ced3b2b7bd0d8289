#include "app/ControlAnchors.h"

#include <QEvent>
#include <QWidget>

ControlAnchors::ControlAnchors(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), designSize_(designSize) {
    parent_->installEventFilter(this);
}

void ControlAnchors::Add(QWidget* control, Anchors anchors) {
    const QRect g = control->geometry();
    if (!(anchors & Anchor::Left) && !(anchors & Anchor::Right)) {
        anchors |= Anchor::Left;
    }
    if (!(anchors & Anchor::Top) && !(anchors & Anchor::Bottom)) {
        anchors |= Anchor::Top;
    }
    entries_.push_back({control, anchors, g.left(), g.top(),
                        designSize_.width() - (g.left() + g.width()),
                        designSize_.height() - (g.top() + g.height()), g.width(), g.height()});
}

void ControlAnchors::Apply() {
    const int width = parent_->width();
    const int height = parent_->height();
    for (const Entry& e : entries_) {
        if (!e.Control) {
            continue;
        }
        int left = e.Left;
        int w = e.Width;
        if (e.Edges & Anchor::Right) {
            if (e.Edges & Anchor::Left) {
                w = width - e.Right - e.Left;
            } else {
                left = width - e.Right - e.Width;
            }
        }
        int top = e.Top;
        int h = e.Height;
        if (e.Edges & Anchor::Bottom) {
            if (e.Edges & Anchor::Top) {
                h = height - e.Bottom - e.Top;
            } else {
                top = height - e.Bottom - e.Height;
            }
        }
        e.Control->setGeometry(left, top, w, h);
    }
}

bool ControlAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}
