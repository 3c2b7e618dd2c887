/*
 * Helpers shared by the record windows: choosing the register's patient, opening that patient's
 * record with the error shown rather than raised, and building the two exit buttons.
 */
#include "record/record_windows.h"

#include "macro/table_rows.h"
#include "notes/patient_finder.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "record/patient_record.h"
#include "store/data_module.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace RecordWindows
{

std::optional<int> patientToOpen(TDataModule1& dm)
{
    Table& patients = dm.kbmTablePatient();
    if (!patients.isActive() || patients.isEmpty())
        return std::nullopt;
    // Any state other than Browse counts as being edited, so the user is told and nothing opens.
    if (patients.state() != TableState::Browse) {
        Prompter::current().information(PatientActions::finishEditingMessage());
        return std::nullopt;
    }
    return patients.value(QStringLiteral("ID")).toInt();
}

bool open(PatientRecord& record, TDataModule1& dm, int patientId)
{
    try {
        record.open(patientId);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        // open() can raise after the history row was already added in memory. Looking the row up
        // by ID decides whether the window can still open.
        return macroRowWithId(dm.kbmTablePtHistory(), patientId).has_value();
    }
    return true;
}

ExitButtons exitButtons(QWidget* window, const QString& saveCaption)
{
    ExitButtons b{new QPushButton(saveCaption, window),
                  new QPushButton(QStringLiteral("Cancel and Exit"), window), new QHBoxLayout};
    for (QPushButton* button : {b.save, b.cancel}) {
        // Tab focus only, so a mouse click on the button does not take focus from the date box
        // being typed.
        button->setFocusPolicy(Qt::TabFocus);
        // Not auto-default, so Enter in a field of the window does not press Save or Cancel.
        button->setAutoDefault(false);
    }
    b.row->addStretch(1);
    b.row->addWidget(b.save);
    b.row->addWidget(b.cancel);
    return b;
}

} // namespace RecordWindows
