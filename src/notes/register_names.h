#pragma once
// RegisterNames: keeps the spell checker's list of accepted names in step with the patient
// register's last and first names. Changes are gathered and handed over once the event loop
// is free, so a burst of edits costs one pass over the register.

#include <QObject>
#include <QPointer>

class SpellChecker;
class Table;
class QTimer;

class RegisterNames : public QObject
{
    Q_OBJECT
public:
    RegisterNames(Table& patients, SpellChecker& checker, QObject* parent = nullptr);
    // Hands the names over now.
    void update();

private:
    void schedule();

    QPointer<Table> m_patients;
    SpellChecker& m_checker;
    QTimer* m_timer;
};
