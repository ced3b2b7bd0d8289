/*
 * Keeps child controls at their design distances from the parent's edges. Add turns each control's
 * current geometry, measured against the design size, into distances to the four edges. The
 * constructor installs an event filter, so each resize of the parent calls Apply. Apply rebuilds
 * every control's geometry one axis at a time through Place.
 */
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
    // The far distances come from the design size. For example, a design width of 688 and a
    // control at left 600 that is 80 wide gives Right = 688 - 680 = 8.
    entries_.push_back({control, anchors, g.left(), g.top(),
                        designSize_.width() - (g.left() + g.width()),
                        designSize_.height() - (g.top() + g.height()), g.width(), g.height()});
}

void ControlAnchors::Apply() {
    for (const Entry& e : entries_) {
        // QPointer turns null once the control is destroyed, so a deleted control is skipped.
        if (!e.Control) {
            continue;
        }
        const Span x = Place(e.Edges & Anchor::Left, e.Edges & Anchor::Right, e.Left, e.Right,
                             e.Width, parent_->width());
        const Span y = Place(e.Edges & Anchor::Top, e.Edges & Anchor::Bottom, e.Top, e.Bottom,
                             e.Height, parent_->height());
        e.Control->setGeometry(x.Start, y.Start, x.Length, y.Length);
    }
}

ControlAnchors::Span ControlAnchors::Place(bool nearEdge, bool farEdge, int nearDistance,
                                           int farDistance, int length, int parentLength) {
    if (!farEdge) {
        return {nearDistance, length};
    }
    if (nearEdge) {
        // Anchored on both sides, the control stretches. With a parent 800 wide, near 10 and far
        // 8, it is 782 long.
        return {nearDistance, parentLength - farDistance - nearDistance};
    }
    // Anchored only to the far edge, it moves. With a parent 800 wide, far 8 and length 80, it
    // starts at 712.
    return {parentLength - farDistance - length, length};
}

bool ControlAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}
