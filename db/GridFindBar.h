#pragma once
// The bar a grid opens under its rows with Ctrl+F: a text to find, the filter switch that
// shows only the rows holding it, and a line that says when nothing holds it. The bar only
// reports what the operator asks; the grid finds and filters.
//
// Keys in the bar: Enter and F3 find the next cell holding the text, Shift+F3 the one
// before; Tab and Shift+Tab go between the text and the switch (never on to the grid's
// cells); Escape closes the bar and goes no further (the window's cancel button never
// hears it).

#include <functional>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class GridFindBar : public QWidget {
    Q_OBJECT

  public:
    explicit GridFindBar(QWidget* parent);

    QLineEdit* TextEdit() const { return edtBuscar_; }
    QCheckBox* FilterBox() const { return ckbFiltrar_; }
    QString Text() const;
    bool FilterOn() const;
    // Says that nothing holds the text ("" clears the line).
    void SetNotice(const QString& notice);
    QString Notice() const;

    // Asked of the grid: find forwards (true) or backwards.
    std::function<void(bool forward)> onFind;
    // The filter switch or the text changed.
    std::function<void()> onFilterChanged;
    // Escape or the close button.
    std::function<void()> onClose;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    QLineEdit* edtBuscar_;
    QCheckBox* ckbFiltrar_;
    QLabel* lblAviso_;
    QToolButton* btnCerrar_;
};
