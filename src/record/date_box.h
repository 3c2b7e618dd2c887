#pragma once
// DateBox: the date field of the patient record forms. A date is typed in the locale's short
// date form with a four-digit year or picked from a drop-down calendar whose weeks start on
// Sunday; a box holding text that is not a date refuses to be left until it is corrected.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

class DateBox : public QWidget
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date shown; invalid for an empty box.
    void setDate(const QDate& date);
    QDate date() const;
    // True while nothing is typed in the box.
    bool isEmpty() const;
    // False while the box holds text that is not a date.
    bool hasValidText() const;

    // Takes what was typed as if the box were left (a close that does not move the focus):
    // false, after telling the user, when it is not a date.
    bool commit();

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* dropDownButton() const { return m_button; }
    QCalendarWidget* calendar() const { return m_calendar; }
    void showCalendar();

Q_SIGNALS:
    // The box was left with a date or empty, or a date was picked from the calendar.
    void dateEntered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuseToBeLeft();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QFrame* m_popup;
    QCalendarWidget* m_calendar;
    bool m_refusing = false;
};
