/*
 * A date field: a masked QLineEdit with a drop-down button that opens a calendar in a popup frame.
 * Text is read and written through the PatientFields date helpers, and date() is invalid when the
 * text is empty or unreadable. Leaving the field commits it: readable text emits dateEntered, and
 * unreadable text brings up a warning and pulls the focus back. m_refusing blocks further commits
 * until the event loop turns again. Picking a day in the calendar sets the text, gives focus back
 * with PopupFocusReason and emits dateEntered directly.
 */
#include "record/date_box.h"

#include "notes/patient_finder.h"
#include "platform/clock.h"
#include "platform/prompter.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

DateBox::DateBox(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("DateText"));
    m_edit->setInputMask(PatientFields::dateFieldMask());
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    m_edit->installEventFilter(this);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("DateDropDown"));
    m_button->setArrowType(Qt::DownArrow);
    // The button never takes focus, so clicking it causes no focus-out and no commit.
    m_button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    // Focus given to the box goes to the text field.
    setFocusProxy(m_edit);

    // As a popup the frame closes when the user clicks outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setGridVisible(true);
    popupLayout->addWidget(m_calendar);

    connect(m_button, &QToolButton::clicked, this, &DateBox::showCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        m_popup->hide();
        setDate(d);
        m_edit->setFocus(Qt::PopupFocusReason);
        Q_EMIT dateEntered();
    });
}

void DateBox::setDate(const QDate& date)
{
    m_edit->setText(date.isValid() ? date.toString(PatientFields::dateFieldFormat()) : QString());
    // A date set from code leaves the field unmodified.
    m_edit->setModified(false);
}

QDate DateBox::date() const
{
    const auto v = PatientFields::readDateField(m_edit->text());
    // readDateField gives no value for unreadable text and an empty flag for a blank field; both
    // give an invalid date here.
    return v && !v->empty ? v->date : QDate();
}

bool DateBox::isEmpty() const
{
    const auto v = PatientFields::readDateField(m_edit->text());
    return v && v->empty;
}

bool DateBox::hasValidText() const
{
    return PatientFields::readDateField(m_edit->text()).has_value();
}

void DateBox::showCalendar()
{
    // With no valid date the calendar opens on today.
    const QDate shown = date().isValid() ? date() : Clock::current().today();
    m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    // Placed just below the box, in screen coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    // An empty box is typed from its first place: the mask would take nothing at its end.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) && isEmpty())
        QTimer::singleShot(0, m_edit, [this] {
            if (isEmpty())
                m_edit->setCursorPosition(0);
        });
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window coming to the front, or the calendar opening, is not leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_refusing)
            commit();
    }
    // The event is never consumed here.
    return QWidget::eventFilter(watched, event);
}

bool DateBox::commit()
{
    // While a refusal is under way, no other commit runs.
    if (m_refusing)
        return false;
    if (!hasValidText()) {
        refuseToBeLeft();
        return false;
    }
    Q_EMIT dateEntered();
    return true;
}

void DateBox::refuseToBeLeft()
{
    // Set before the warning, so a focus-out that the warning causes does not commit again.
    m_refusing = true;
    Prompter::current().warning(QStringLiteral("'%1' is not a valid date.").arg(m_edit->displayText()));
    // Back once the focus change that is under way has ended.
    QTimer::singleShot(0, m_edit, [this] {
        m_refusing = false;
        // Focus is taken back only while the box is still shown.
        if (isVisible())
            m_edit->setFocus(Qt::OtherFocusReason);
    });
}
