#pragma once
// TFormPtData: the patient data form, in which the user enters and reviews the history of the
// patient selected in the patient pane: family, social and past medical history, allergies,
// surgeries, chronic medications, the smoker flag and the dates of preventive care. It is
// created once and shown without blocking the main window; while it is open the selected
// patient cannot change (openChanged tells the main window).

#include "record/patient_record.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class DateBox;
class MacroCommands;
class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTextEdit;
class QPushButton;
class TDataModule1;
class Workspace;

class TFormPtData : public QDialog
{
    Q_OBJECT
public:
    TFormPtData(Workspace& workspace, TDataModule1& dm, MacroCommands& macros, QWidget* mainWindow);
    ~TFormPtData() override;

    static QString placementSection() { return QStringLiteral("PtDataPossition"); }

    // "View and Edit": opens the form for the patient selected in the register (raises it when
    // it is open already). False when there is no patient, or while the register record is
    // being edited.
    bool MenuEditPtDataClick();
    // Opens the form with the focus in a field's box (the alert warning's next step).
    bool openAt(const QString& field);

    PatientRecord& record() { return m_record; }

    // The text fields in tab order: plain text, marked live by the spell checker when one is
    // installed as the form is built.
    QList<QTextEdit*> textFields() const;
    QTextEdit* textField(const QString& field) const;
    DateBox* dateBox(const QString& field) const;
    QCheckBox* checkBox(const QString& field) const;
    QLabel* labelOf(const QString& field) const;
    // The text field that last had the focus; the Insert commands act on it.
    QTextEdit* currentField() const;
    QMenuBar* menuBar() const { return m_menuBar; }
    QMenu* fieldMenu() const { return m_fieldMenu; } // the text fields' pop-up menu
    QAction* insertAction(const QString& caption) const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void SaveAndExitClick();
    void CancelAndExitClick();
    // The Insert menu's commands.
    void insertText(const QString& caption);
    void FamilyHistoryTemplateClick();
    void InsertMedicalProblemsClick();
    void HistoryUtilityClick();

Q_SIGNALS:
    // The form has opened for a patient, or closed (whichever way).
    void openChanged(bool open);

protected:
    // The close box and Escape: asks to save pending changes.
    void reject() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields();
    void buildMenus();
    void FormActivate();
    void loadFields();
    void showValue(const QString& field);
    void textEdited(const QString& field);
    void dateEntered(const QString& field);
    // Writes a field, telling the user when the field could not take it all.
    bool write(const QString& field, const QVariant& value);
    // A paste of the field-mode run: the text before the cursor, the pasted text, the text after.
    bool pasteIntoField(const QString& field, const QString& text);
    bool commitFocusedDate();
    void closeForm();
    QString fieldOf(const QObject* widget) const;

    Workspace& m_ws;
    TDataModule1& m_dm;
    MacroCommands& m_macros;
    PatientRecord m_record;
    QHash<QString, QWidget*> m_editors; // field -> its text field, check box or date box
    QHash<QString, QLabel*> m_labels;
    QList<QTextEdit*> m_textFields;
    QPointer<QTextEdit> m_current;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_fieldMenu = nullptr;
    QList<QAction*> m_insertions;
    QAction* m_medicalProblems = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loading = false;  // the form is showing values, not taking the user's
    bool m_fieldRun = false; // a run started here writes into a field
};
