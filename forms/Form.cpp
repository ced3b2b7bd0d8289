/*
 * Makes a top-level window that lays out design pixels scaled by the screen's DPI, routes keys the
 * platform way and controls its own focus order and close protocol. The constructor installs the
 * form as an application-wide event filter, so page keys and unused Alt mnemonics are caught
 * before any control sees them. Enter and Escape that no control used press the default or cancel
 * button. SetTabOrder stores per-parent orders that TabOrder merges with the remaining children
 * into one list, which Tab, the first show and Qt's focus chain all follow. closeEvent runs
 * FormCloseQuery then FormClose under RunGuarded, and the main form's close ends Application's
 * loop.
 */
#include "forms/Form.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QTabWidget>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/HandlerGuard.h"
#include "forms/QtText.h"

namespace {

// The form font's text height at 96 DPI, the base of the layout's scaling.
constexpr int kDesignTextHeight = 13;
constexpr int kDesignDpi = 96;
// "MS Sans Serif" at 8 points: 11 pixels at 96 DPI, scaled with the screen.
constexpr int kFontPoints = 8;

// Keypad keys count as plain keys.
bool IsPlainKey(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Used in error messages; an unnamed widget is named by its class.
std::string NameOf(const QWidget* widget) {
    QString name = widget->objectName();
    return name.isEmpty() ? std::string(widget->metaObject()->className()) : QStringToAnsi(name);
}

// Alt with a character, as a mnemonic is typed. Ctrl+Alt is left alone: on some keyboards
// it is how a character is typed at all.
bool IsAltCharacter(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier)) {
        return false;
    }
    const QString text = event->text();
    // Alt with only a modifier or a non-printing key is not a mnemonic.
    return !text.isEmpty() && text.at(0).isPrint();
}

// +1 for the next page, -1 for the previous one, 0 for any other key.
int PageStep(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
            case Qt::Key_Tab:
            case Qt::Key_PageDown:
                return 1;
            case Qt::Key_PageUp:
                return -1;
            default:
                return 0;
        }
    }
    // Shift+Tab reaches Qt as Key_Backtab, so both keys are checked.
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) &&
        (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Tab)) {
        return -1;
    }
    return 0;
}

// The first control of `page` that takes the focus by Tab, in Qt's focus chain.
QWidget* FirstFocusable(QWidget* page) {
    // The walk stops on returning to the page or on a null link, so it always ends.
    for (QWidget* w = page->nextInFocusChain(); w != page && w != nullptr;
         w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

// Qt::Window makes the form a top-level window even with a parent.
TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // 8 points at 96 DPI: MulDiv(8, 96, 72) = 768 / 72 = 10.67, rounded to 11 pixels; at 120 DPI,
    // 13.33 rounds to 13.
    font.setPixelSize(MulDiv(kFontPoints, logicalDpiY(), 72));
    setFont(font);
    // Filtering the whole application sees every widget's keys first; the filter keeps only those
    // whose window is this form.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    // The page keys are the form's before any control's: a grid would take Ctrl+Tab as Tab.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Both event kinds are consumed, so no shortcut or control gets the key, but only the
        // KeyPress turns the page, so one press turns it once. The key is consumed even when
        // TurnPage finds no page to turn to.
        if (PageStep(key) != 0 && pageControl_ != nullptr) {
            if (event->type() == QEvent::KeyPress) {
                TurnPage(key);
            }
            event->accept();
            return true;
        }
    }
    // A mnemonic that no enabled control took (its button is disabled, or no caption has
    // the letter) does nothing: the letter never reaches an edit as typed text.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        IsAltCharacter(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(AnsiToQString(caption));
}

std::string TForm::Caption() const {
    return QStringToAnsi(windowTitle());
}

// Rounds half away from zero in 64 bits: MulDiv(5, 1, 2) = 3 and MulDiv(-5, 1, 2) = -3. A zero
// denominator, or a result outside int, gives -1.
int TForm::MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    int64_t product = int64_t{number} * numerator;
    int64_t half = std::llabs(denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t quotient = (std::llabs(product) + half) / std::llabs(denominator);
    int64_t result = negative ? -quotient : quotient;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(result);
}

// 96 DPI gives 13; 120 DPI gives 1560 / 96 = 16.25, so 16; 144 DPI gives 19.5, so 20.
int TForm::TextHeightForDpi(int dpi) {
    return MulDiv(kDesignTextHeight, dpi, kDesignDpi);
}

// Scaling goes through the rounded text height: 100 pixels at 120 DPI is MulDiv(100, 16, 13) =
// 123, not 125.
int TForm::ScaleForDpi(int designPixels, int dpi) {
    return MulDiv(designPixels, TextHeightForDpi(dpi), kDesignTextHeight);
}

int TForm::Scale(int designPixels) const {
    return ScaleForDpi(designPixels, logicalDpiY());
}

void TForm::SetClientSize(int width, int height) {
    resize(Scale(width), Scale(height));
}

// Positions stay unscaled screen pixels.
void TForm::SetPosition(int left, int top) {
    move(left, top);
}

void TForm::SetBounds(QWidget* control, int left, int top, int width, int height) const {
    control->setGeometry(Scale(left), Scale(top), Scale(width), Scale(height));
}

void TForm::Close() {
    close();
}

void TForm::FormCreate(QObject* /*sender*/) {}

void TForm::FormClose(QObject* /*sender*/, TCloseAction& /*action*/) {}

void TForm::FormCloseQuery(QObject* /*sender*/, bool& /*canClose*/) {}

void TForm::closeEvent(QCloseEvent* event) {
    // Refused unless every step below completes; Qt must never see an error here.
    event->ignore();
    TCloseAction action = caHide;
    const bool completed = RunGuarded([&] {
        bool canClose = true;
        FormCloseQuery(this, canClose);
        if (!canClose) {
            // A refusal becomes caNone, so FormClose is not called and nothing below runs.
            action = caNone;
            return;
        }
        FormClose(this, action);
    });
    // A false result from RunGuarded, or a refused query, leaves the window open.
    if (!completed || action == caNone) {
        return;
    }
    // The main form's close always ends the loop, whatever action FormClose chose.
    if (Application != nullptr && Application->MainForm() == this) {
        event->accept();
        Application->Terminate();
        return;
    }
    switch (action) {
        case caMinimize:
            // The event stays ignored, so the window is minimized instead of closed.
            showMinimized();
            break;
        case caFree:
            event->accept();
            // deleteLater deletes the form only after this event returns; QPointers to it then
            // read null.
            deleteLater();
            break;
        case caHide:
        case caNone:
            event->accept();
            break;
    }
}

bool TForm::PressIfUsable(TButton* button) {
    // isVisible rather than isVisibleTo: a button on a hidden page, or on a hidden form, is not
    // pressed.
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
        return false;
    }
    button->click();
    return true;
}

void TForm::SetPageControl(QTabWidget* pages) {
    pageControl_ = pages;
}

bool TForm::TurnPage(const QKeyEvent* event) {
    QTabWidget* pages = pageControl_;
    const int step = PageStep(event);
    if (pages == nullptr || step == 0 || !pages->isEnabled() || !pages->isVisibleTo(this) ||
        pages->count() < 2) {
        return false;
    }
    const int count = pages->count();
    const int from = pages->currentIndex();
    for (int pass = 1; pass < count; ++pass) {
        // The double modulo keeps a backward step positive: with 3 pages, from 0 and step -1, ((0
        // - 1) % 3 + 3) % 3 = 2.
        const int index = ((from + step * pass) % count + count) % count;
        // Disabled or hidden tabs are skipped; if every other tab is skipped, the page stays and
        // false is returned.
        if (!pages->isTabEnabled(index) || !pages->isTabVisible(index)) {
            continue;
        }
        QWidget* left = pages->currentWidget();
        // The focus follows to the new page only when it was on the page being left.
        const bool focusOnPage = left != nullptr && left->isAncestorOf(focusWidget());
        pages->setCurrentIndex(index);
        if (focusOnPage) {
            if (QWidget* first = FirstFocusable(pages->currentWidget())) {
                first->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
        }
        return true;
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // Reached only when the focused control (and every widget between it and the form)
    // left the key unused.
    if (IsPlainKey(event)) {
        const int key = event->key();
        // A usable default button takes Enter even when the form has one; without one, Enter goes
        // on to QWidget.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && PressIfUsable(defaultButton_)) {
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape && PressIfUsable(cancelButton_)) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event) {
    // Runs only on the first show, so a form shown again keeps the focus it had.
    if (!shown_) {
        shown_ = true;
        if (focusWidget() == nullptr) {
            for (QWidget* w : TabOrder()) {
                if (w->isEnabled() && w->isVisibleTo(this)) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }
    QWidget::showEvent(event);
}

void TForm::SetDefaultButton(TButton* button) {
    if (defaultButton_ != nullptr) {
        // Only one button carries Qt's default flag at a time.
        defaultButton_->setDefault(false);
    }
    defaultButton_ = button;
    if (button != nullptr) {
        button->setDefault(true);
    }
}

void TForm::SetCancelButton(TButton* button) {
    // The cancel button has no Qt flag; only keyPressEvent uses it.
    cancelButton_ = button;
}

TButton* TForm::DefaultButton() const {
    return defaultButton_;
}

TButton* TForm::CancelButton() const {
    return cancelButton_;
}

void TForm::SetTabOrder(QWidget* parent, std::initializer_list<QWidget*> children) {
    // Every child is checked before anything is stored, so a throw keeps the previous order for
    // that parent.
    if (parent == nullptr || (parent != this && !isAncestorOf(parent))) {
        throw std::invalid_argument("SetTabOrder: the parent is not part of this form");
    }
    std::vector<QPointer<QWidget>> order;
    for (QWidget* child : children) {
        if (child == nullptr || child->parentWidget() != parent) {
            throw std::invalid_argument(
                "SetTabOrder: " + (child != nullptr ? NameOf(child) : "a null widget") +
                " is not a direct child of " + NameOf(parent));
        }
        order.emplace_back(child);
    }
    auto known = std::find_if(tabOrders_.begin(), tabOrders_.end(),
                              [parent](const auto& entry) { return entry.first == parent; });
    if (known != tabOrders_.end()) {
        // A second call for the same parent replaces its list rather than adding to it.
        known->second = std::move(order);
    } else {
        tabOrders_.emplace_back(parent, std::move(order));
    }
    ApplyTabOrder();
}

void TForm::AppendTabOrder(QWidget* parent, std::vector<QWidget*>& out) const {
    std::vector<QWidget*> children;
    auto listed = std::find_if(tabOrders_.begin(), tabOrders_.end(),
                               [parent](const auto& entry) { return entry.first == parent; });
    if (listed != tabOrders_.end()) {
        for (const QPointer<QWidget>& child : listed->second) {
            // Listed children that were deleted or moved to another parent are dropped.
            if (child != nullptr && child->parentWidget() == parent) {
                children.push_back(child);
            }
        }
    }
    // Unlisted children follow in Qt's child order; child windows are left out.
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() &&
            std::find(children.begin(), children.end(), child) == children.end()) {
            children.push_back(child);
        }
    }
    for (QWidget* child : children) {
        if (std::find(out.begin(), out.end(), child) != out.end()) {
            continue;  // a focus proxy already placed where its owner stands
        }
        // A compound control (a page control, a spin box) takes the focus through a proxy
        // inside it; the proxy stands in the control's place.
        QWidget* proxy = child->focusProxy();
        // The proxy chain is followed to its end.
        while (proxy != nullptr && proxy->focusProxy() != nullptr) {
            proxy = proxy->focusProxy();
        }
        // A proxy inside the child stands in the child's place, and the child's insides are still
        // walked, where the proxy is met again and skipped. A proxy outside the child is ignored,
        // and only the child's insides are walked.
        if (proxy != nullptr && child->isAncestorOf(proxy)) {
            if ((proxy->focusPolicy() & Qt::TabFocus) != 0) {
                out.push_back(proxy);
            }
        } else if (proxy == nullptr && (child->focusPolicy() & Qt::TabFocus) != 0) {
            out.push_back(child);
            continue;  // a focusable control handles its own insides (a grid's editor)
        }
        AppendTabOrder(child, out);
    }
}

std::vector<QWidget*> TForm::TabOrder() const {
    std::vector<QWidget*> out;
    AppendTabOrder(const_cast<TForm*>(this), out);
    return out;
}

bool TForm::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> order = TabOrder();
    const size_t count = order.size();
    if (count == 0) {
        return false;
    }
    // Starting from the last or the first makes the first step land on index 0 when moving
    // forward, or on the last index when moving back.
    size_t from = next ? count - 1 : 0;  // without a focused control: the first or the last
    // A focused widget that is not listed, such as a grid's editor, counts from its nearest listed
    // ancestor.
    for (QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
        auto at = std::find(order.begin(), order.end(), w);
        if (at != order.end()) {
            from = static_cast<size_t>(at - order.begin());
            break;
        }
    }
    for (size_t step = 1; step <= count; ++step) {
        // With 4 entries, moving back from 0 gives (0 + 4 - 1) % 4 = 3. The last step comes back
        // to `from`, so the current control is tried last.
        QWidget* candidate = order[next ? (from + step) % count : (from + count - step) % count];
        if (candidate->isEnabled() && candidate->isVisibleTo(this)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// Qt's own focus chain follows the same order, for whatever walks it directly.
void TForm::ApplyTabOrder() {
    // Chaining each consecutive pair places the whole list in order.
    const std::vector<QWidget*> order = TabOrder();
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}
