#pragma once
// The grid's cell editor, a line edit that knows its field's type: integer columns take
// only digits and a leading sign, number columns also the user locale's decimal separator
// and digit grouping (TField::AcceptsTyping), so a refused key does nothing; text columns
// stop at the field's defined size; date columns take the locale's short date and time as
// typed text and open a calendar to pick the date (OpenCalendar, Alt+Down in the grid).
// What cannot be checked key by key is still refused when the text is written.

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <QCalendarWidget>
class TField;

class CellEditor : public QLineEdit {
    Q_OBJECT

  public:
    CellEditor(const TField& field, QWidget* parent);

    bool IsDateEditor() const { return date_; }
    // Shows a calendar under the editor on the date the editor holds (today when it holds
    // none); picking a date puts its text into the editor as typing would. False for columns
    // that are not dates.
    bool OpenCalendar();
    // The calendar while it is shown, else nullptr.
    QCalendarWidget* Calendar() const { return calendar_.data(); }

  private:
    void PickDate(const QDate& date);

    const TField& field_;
    bool date_ = false;
    QPointer<QCalendarWidget> calendar_;
};
