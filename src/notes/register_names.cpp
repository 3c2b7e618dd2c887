/*
 * Keeps the spell checker's list of accepted names equal to the last and first names of every
 * patient row. Each reset, row change or state change of the table restarts a single-shot
 * zero-interval timer. Signals arriving within one event-loop pass therefore lead to one update,
 * which rebuilds the whole list from stored values. The table is held by QPointer, so an update
 * after it is gone does nothing.
 */
#include "notes/register_names.h"

#include "platform/spell_checker.h"
#include "store/table.h"

#include <QTimer>

RegisterNames::RegisterNames(Table& patients, SpellChecker& checker, QObject* parent)
    : QObject(parent), m_patients(&patients), m_checker(checker), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // Zero interval: the timeout comes once control is back in the event loop, and restarting
    // while pending still gives a single timeout.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &RegisterNames::update);
    connect(&patients, &Table::layoutReset, this, &RegisterNames::schedule);
    connect(&patients, &Table::rowChanged, this, &RegisterNames::schedule);
    connect(&patients, &Table::stateChanged, this, &RegisterNames::schedule);
    // Fills the list at once; otherwise the checker would hold no names until the table first
    // signals.
    update();
}

void RegisterNames::schedule()
{
    m_timer->start();
}

void RegisterNames::update()
{
    // While the table is gone or closed, the checker keeps the last list it was given.
    if (!m_patients || !m_patients->isActive())
        return;
    // fieldIndex gives a negative index for a missing field, and that name is then left out for
    // every row.
    const int last = m_patients->fieldIndex(QStringLiteral("LastName"));
    const int first = m_patients->fieldIndex(QStringLiteral("FirstName"));
    QStringList names;
    const int n = m_patients->totalRowCount();
    // Room for two names per row, the most the loop can append.
    names.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        if (last >= 0)
            names.append(m_patients->storedValueAt(i, last).toString());
        if (first >= 0)
            names.append(m_patients->storedValueAt(i, first).toString());
    }
    m_checker.setNames(names);
}
