#pragma once
// RecordCommands: the main window's ways into the patient record: "View and Edit" (the patient
// data form), "Pediatric Immunizations", and the health-maintenance alerts shown as the last
// step of a new note.

#include <QObject>
#include <QPointer>

class CommandRegistry;
class TDataModule1;
class TFormPtData;
class Workspace;
class QWidget;

class RecordCommands : public QObject
{
    Q_OBJECT
public:
    RecordCommands(Workspace& workspace, TDataModule1& dm, CommandRegistry& commands, TFormPtData& form,
                   QWidget* mainWindow, QObject* parent = nullptr);
    ~RecordCommands() override;

    // The button of the alert warning that opens the patient data form at the due item.
    static QString alertActionCaption() { return QStringLiteral("Record in Patient &Data"); }

    void MenuEditPtDataClick();
    void PediatricImmunizations1Click();
    // The alerts for the patient of a new note, while "Show Patient Management Hints" is on.
    void CheckAlerts(int patientId);

private:
    Workspace& m_ws;
    TDataModule1& m_dm;
    TFormPtData& m_form;
    QPointer<QWidget> m_mainWindow;
};
