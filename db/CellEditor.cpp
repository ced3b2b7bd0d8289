#include "db/CellEditor.h"

#include <cmath>

#include <QCalendarWidget>
#include <QDate>
#include <QValidator>

#include "base/Exception.h"
#include "com/OleVariant.h"
#include "db/Field.h"
#include "forms/QtText.h"

namespace {

// Keys the field's conversion could never read are refused as they are typed.
class TypingValidator : public QValidator {
  public:
    TypingValidator(const TField& field, QObject* parent) : QValidator(parent), field_(field) {}

    State validate(QString& input, int&) const override {
        return field_.AcceptsTyping(input.toStdU16String()) ? Acceptable : Invalid;
    }

  private:
    const TField& field_;
};

// The platform's dates count days from 30 December 1899.
const QDate kDateZero(1899, 12, 30);

}  // namespace

CellEditor::CellEditor(const TField& field, QWidget* parent)
    : QLineEdit(parent), field_(field), date_(field.TextKind() == TFieldTextKind::DateTime) {
    setFrame(false);
    const TFieldTextKind kind = field.TextKind();
    if (kind == TFieldTextKind::Integer || kind == TFieldTextKind::Number) {
        setValidator(new TypingValidator(field, this));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // where the grid shows numbers
    }
    if (field.MaxTextLength() > 0) {
        setMaxLength(field.MaxTextLength());
    }
}

bool CellEditor::OpenCalendar() {
    if (!date_) {
        return false;
    }
    QDate shown = QDate::currentDate();
    try {
        OleVariant value = field_.ValueFromText(QStringToAnsi(text()));
        if (value.Raw().vt == VT_DATE) {
            shown = kDateZero.addDays(static_cast<qint64>(std::floor(value.Raw().date)));
        }
    } catch (const Exception&) {
        // A text that is no date yet opens the calendar on today.
    }
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setAttribute(Qt::WA_DeleteOnClose);
        connect(calendar_, &QCalendarWidget::activated, this, &CellEditor::PickDate);
        connect(calendar_, &QCalendarWidget::clicked, this, &CellEditor::PickDate);
    }
    calendar_->setSelectedDate(shown);
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
    return true;
}

void CellEditor::PickDate(const QDate& date) {
    VARIANT raw{};
    raw.vt = VT_DATE;
    raw.date = static_cast<double>(kDateZero.daysTo(date));
    const OleVariant value = OleVariant::Attach(raw);
    setText(AnsiToQString(field_.TextOf(value)));
    if (calendar_) {
        calendar_->close();
    }
    setFocus(Qt::PopupFocusReason);
    // A picked date is the operator's change, as typed text is.
    emit textEdited(text());
}
