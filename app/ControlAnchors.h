#pragma once
// Anchors for controls placed at fixed positions: a control keeps its distance to the edges
// of its parent that it is anchored to when the parent is resized. Anchored left and right it
// stretches; anchored right only it moves with the right edge; the same for top and bottom.
//
//     auto* anchors = new ControlAnchors(Panel1, QSize(688, 73));  // owned by Panel1
//     anchors->Add(btnLogueo, Anchor::Top | Anchor::Right);
//
// The distances come from the control's geometry against the parent's size at the moment
// Add is called, so add a control after placing it and while the parent still has its
// design size (or give that size, as above).

#include <vector>

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

enum class Anchor { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

class ControlAnchors : public QObject {
    Q_OBJECT

  public:
    // Watches `parent`'s resizes; `designSize` is the parent's client size the controls'
    // positions are measured against. Owned by `parent`.
    ControlAnchors(QWidget* parent, QSize designSize);

    // Keeps `control` (a child of the parent) to the edges in `anchors`. A control anchored
    // neither left nor right keeps to the left edge, likewise for top and bottom.
    void Add(QWidget* control, Anchors anchors);

    // Places every control for the parent's current size.
    void Apply();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QPointer<QWidget> Control;
        Anchors Edges;
        int Left;
        int Top;
        int Right;   // distance from the control's right edge to the parent's
        int Bottom;  // distance from the control's bottom edge to the parent's
        int Width;
        int Height;
    };

    // One axis of a control's place: where it starts and how long it is.
    struct Span {
        int Start;
        int Length;
    };
    // The place along one axis, from the edges the control keeps to (the near one is the left
    // or top, the far one the right or bottom) and its design distances to them.
    static Span Place(bool nearEdge, bool farEdge, int nearDistance, int farDistance, int length,
                      int parentLength);

    QWidget* parent_;
    QSize designSize_;
    std::vector<Entry> entries_;
};
