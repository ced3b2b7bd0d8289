#pragma once
// A label with the platform's AutoSize, on by default: it keeps its left and top and takes
// the size of its caption in the font it has, again whenever the caption, the font or the
// style changes (a system font wider than the design's, a form font scaled later), so a
// caption is never cut.

#include <string>

#include <QLabel>

class TLabel : public QLabel {
    Q_OBJECT

  public:
    TLabel(const std::string& caption, QWidget* parent);

    // The caption as 8-bit text.
    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // While on, the label's size follows its caption; turning it on fits it at once.
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }

    // Fits the label to its caption when AutoSize is on (after the layout placed it at its
    // design bounds, as the platform does once a form is loaded).
    void AdjustBounds();

  protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    bool autoSize_ = true;
};
