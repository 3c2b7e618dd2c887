/*
 * Binds the patient record commands to the command registry and runs the alert check for a new
 * note. "View and Edit" is passed straight to the patient data form. "Pediatric Immunizations"
 * opens a modal immunizations form on a PatientRecord of its own, for the patient selected in the
 * register. CheckAlerts looks up the patient row and history row by ID, reads the current
 * presentation from the Dx table and today's date, and can open the data form at the first due
 * item.
 */
#include "record/record_commands.h"

#include "app/commands.h"
#include "app/workspace.h"
#include "macro/table_rows.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "record/health_alerts.h"
#include "record/immunizations_form.h"
#include "record/patient_data_form.h"
#include "record/patient_record.h"
#include "record/record_form_rules.h"
#include "record/record_windows.h"
#include "store/data_module.h"

RecordCommands::RecordCommands(Workspace& workspace, TDataModule1& dm, CommandRegistry& commands,
                               TFormPtData& form, QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_form(form), m_mainWindow(mainWindow)
{
    // The registry calls these slots on this object, so each command works only while this object
    // lives.
    commands.bind(Command::ViewAndEdit, this, &RecordCommands::MenuEditPtDataClick);
    commands.bind(Command::PediatricImmunizations, this, &RecordCommands::PediatricImmunizations1Click);
    // Both forms edit the one history row: the immunizations wait for the data form to close.
    connect(&form, &TFormPtData::openChanged, this,
            [&commands](bool open) { commands.setAvailable(Command::PediatricImmunizations, !open); });
}

RecordCommands::~RecordCommands() = default;

void RecordCommands::MenuEditPtDataClick()
{
    m_form.MenuEditPtDataClick();
}

void RecordCommands::PediatricImmunizations1Click()
{
    // This check applies alongside the availability switch set above: nothing opens while the data
    // form is on screen.
    if (m_form.isVisible())
        return;
    // patientToOpen gives nullopt when there is no patient or the register row is being edited.
    // open() gives false only when the patient ends up with no history row.
    const auto id = RecordWindows::patientToOpen(m_dm);
    // Lives on the stack: the form holds a reference to it, and exec() below returns only when the
    // form is closed.
    PatientRecord record(m_dm);
    if (!id || !RecordWindows::open(record, m_dm, *id))
        return;
    // The title uses the names in the register's current row, the same row whose ID patientToOpen
    // read.
    const Table& patients = m_dm.kbmTablePatient();
    TFormPedsImmunizations form(record,
                                RecordForm::windowTitle(patients.text(QStringLiteral("FirstName")),
                                                        patients.text(QStringLiteral("LastName"))),
                                m_mainWindow);
    form.exec();
}

void RecordCommands::CheckAlerts(int patientId)
{
    if (!m_ws.options().showPatientHints)
        return;
    // The patient is looked up by ID, not at the register cursor. Nothing is shown when no row has
    // that ID.
    const auto patient = macroRowWithId(m_dm.kbmTablePatient(), patientId);
    if (!patient)
        return;
    // That patient's own history row, wherever the history cursor stands.
    const auto history = macroRowWithId(m_dm.kbmTablePtHistory(), patientId);
    Table& dx = m_dm.kbmTableDx();
    // With an inactive or empty Dx table, empty category and dx texts go to dueAlerts, which means
    // no presentation.
    const bool presentation = dx.isActive() && !dx.isEmpty();
    const DueAlerts due =
        dueAlerts(*patient, history, presentation ? dx.text(QStringLiteral("Category")) : QString(),
                  presentation ? dx.text(QStringLiteral("Dx")) : QString(), Clock::current().today());
    if (!due.any())
        return;
    // Only the action button opens the data form, at the date field of the first due alert. Any
    // other answer just closes the warning.
    if (Prompter::current().messageWithAction(MessageType::Warning, due.message(), alertActionCaption()) ==
        Answer::Yes)
        m_form.openAt(alertDateField(*due.first()));
}
