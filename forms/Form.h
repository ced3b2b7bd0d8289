#pragma once
// The base of the program's windows: caption, layout at 96 DPI with the platform's font
// scaling, the create and close handlers, the default and cancel buttons, and the tab order.
//
// A window class derives from TForm, builds its controls in its constructor and overrides
// the handlers it needs:
//
//     class TForm1 : public TForm {
//     public:
//         TForm1() {
//             SetCaption("Form1"); SetClientSize(688, 453); SetPosition(290, 151);
//             btnLogueo = new TButton("&Logueo", Panel1); SetBounds(btnLogueo, 543, 10, 65, 57);
//             SetDefaultButton(btnLogueo); SetCancelButton(btnSalir);
//             SetTabOrder(Panel1, {edtEmpresa, edtUsuario, edtPassword, btnLogueo, ...});
//         }
//         void FormCreate(QObject* sender) override;                       // after every
//         void FormClose(QObject* sender, TCloseAction& action) override;  // component exists
//     };
//
// Keys: Enter and Escape, pressed without Shift, Ctrl or Alt, go to the focused control
// first. A control that uses the key accepts it and nothing else happens (a focused TButton
// uses Enter: it presses itself). Otherwise the key reaches the form, and Enter presses the
// default button, Escape the cancel button, when that button is enabled and visible. Edits,
// check boxes and tab bars do not use either key. Alt with a letter either presses the
// enabled button it underlines or does nothing: no control of the form gets it as text.
// Ctrl+Tab and Ctrl+PgDn show the next page of the form's page control, Ctrl+Shift+Tab and
// Ctrl+PgUp the previous one, whichever control has the focus (a grid's cell editor too).

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

class QTabWidget;
class TButton;

// What a completed close does with a form that is not the main form; caNone refuses the
// close. The main form's completed close always ends the program.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QWidget {
    Q_OBJECT

  public:
    // A top-level window with the platform's form font ("MS Sans Serif", 8 points).
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // Layout in 96-DPI pixels. Positions and sizes scale with the form font's text height
    // against 13 pixels (its height at 96 DPI), so at 96 DPI nothing changes.
    int Scale(int designPixels) const;
    // The client area's size, scaled.
    void SetClientSize(int width, int height);
    // The window's position on the screen (left, top of its frame). Screen coordinates are
    // not layout, so they are not scaled.
    void SetPosition(int left, int top);
    // Places a control within its parent's client area, scaled.
    void SetBounds(QWidget* control, int left, int top, int width, int height) const;

    // The scaling rule for a given screen: value * textHeight(dpi) / 13, rounded.
    static int ScaleForDpi(int designPixels, int dpi);
    // The form font's text height at `dpi` (13 at 96).
    static int TextHeightForDpi(int dpi);
    // number * numerator / denominator, rounded half away from zero (64-bit inside).
    static int MulDiv(int number, int numerator, int denominator);

    // Asks to close: FormCloseQuery, then FormClose, then the close action (see
    // TCloseAction). An error raised by either handler refuses the close, goes to the
    // default error handler and leaves the window open. The close box and the window
    // manager's close take the same road.
    void Close();

    // The buttons Enter and Escape press when the focused control does not use the key.
    // nullptr: none. The default button also takes the default look.
    void SetDefaultButton(TButton* button);
    void SetCancelButton(TButton* button);
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    // The page control the page keys turn, from anywhere in the form, while it is enabled
    // and visible: round its enabled pages, as the page control's own keys do. When the focus
    // was on the page left, it moves to the first control of the page shown. nullptr: none.
    void SetPageControl(QTabWidget* pages);

    // The tab order among `parent`'s children, first to last; `parent` is this form or a
    // widget inside it. Children not listed follow the listed ones in creation order. Tab
    // runs through the whole window depth first: a control, then the controls inside it.
    // Raises std::invalid_argument when `parent` is not in this form or a widget is not
    // one of its direct children.
    void SetTabOrder(QWidget* parent, std::initializer_list<QWidget*> children);

    // The focusable controls in tab order; the first gets the focus when the form first
    // shows without a focused control.
    std::vector<QWidget*> TabOrder() const;

  protected:
    // Runs once, from TApplication::CreateForm, after the constructor has built every
    // component. Errors go to the default error handler.
    virtual void FormCreate(QObject* sender);
    // Runs when a close has been allowed; `action` starts as caHide.
    virtual void FormClose(QObject* sender, TCloseAction& action);
    // Runs first on every close; setting `canClose` false refuses it. Starts true.
    virtual void FormCloseQuery(QObject* sender, bool& canClose);

    // Tab and Shift+Tab: the next or previous enabled, visible control of TabOrder(), round
    // the window; from inside a control (a grid's editor), from that control.
    bool focusNextPrevChild(bool next) override;
    // Alt with a letter that pressed no button is dropped before any control sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    friend class TApplication;

    bool PressIfUsable(TButton* button);
    // Turns the page control for a page key; false when `event` is none or no page turned.
    bool TurnPage(const QKeyEvent* event);
    void AppendTabOrder(QWidget* parent, std::vector<QWidget*>& out) const;
    void ApplyTabOrder();

    QPointer<TButton> defaultButton_;
    QPointer<TButton> cancelButton_;
    QPointer<QTabWidget> pageControl_;
    std::vector<std::pair<QPointer<QWidget>, std::vector<QPointer<QWidget>>>> tabOrders_;
    bool shown_ = false;
};
