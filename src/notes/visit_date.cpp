#include "notes/visit_date.h"

#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "store/data_module.h"

#include <QScopeGuard>

void SaveVisitDate(TDataModule1& dm, const QString& categoryBoxText)
{
    Table& patients = dm.kbmTablePatient();
    if (!patients.isActive() || patients.isEmpty())
        return;
    // A patient being added is not the patient of a printed note; posting it here without the
    // checks would let an incomplete record into the register.
    if (patients.state() == TableState::Insert)
        return;
    // Changes the user has typed into the row pass the register's checks like any other post;
    // only the stamp itself goes in without them.
    if (patients.state() == TableState::Edit && !patients.post())
        return;
    dm.visitStamp = true;
    const auto clear = qScopeGuard([&dm] { dm.visitStamp = false; });
    try {
        if (!patients.edit())
            return;
        const double today = Dates::toDayCount(Clock::current().today());
        if (categoryBoxText != QLatin1String("Other"))
            patients.setValue(QStringLiteral("LastVisit"), today);
        if (categoryBoxText == QLatin1String("Physical"))
            patients.setValue(QStringLiteral("LastCPX"), today);
        if (!patients.post())
            return;
        // The stamp skips the register's own save after the post; writing it here keeps the
        // visit on disk even if the program never reaches its shutdown.
        dm.savePatient();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}
