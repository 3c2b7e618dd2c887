#pragma once
// TFormPedsImmunizations: the dates of a child's primary immunization series, one date box per
// dose in a table of vaccines against the recommended ages, and the "Had Varicella Disease"
// flag. Shown modally for the patient selected in the register; it edits the patient's history
// row through a PatientRecord.

#include <QDialog>
#include <QHash>

class DateBox;
class PatientRecord;
class QCheckBox;
class QPushButton;

class TFormPedsImmunizations : public QDialog
{
    Q_OBJECT
public:
    TFormPedsImmunizations(PatientRecord& record, const QString& title, QWidget* parent = nullptr);
    ~TFormPedsImmunizations() override;

    // The dose fields in tab order (by age column).
    static QStringList doseFields();

    DateBox* dateBox(const QString& field) const { return m_boxes.value(field); }
    QCheckBox* varicellaDisease() const { return m_varicella; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void SaveAndExitClick();
    void CancelAndExitClick();

protected:
    // The close box and Escape: asks to save pending changes.
    void reject() override;

private:
    void showValue(const QString& field);
    void dateEntered(const QString& field);
    bool commitFocusedDate();
    // Posts and writes the history file; false (after telling the user) when it failed.
    bool save();

    PatientRecord& m_record;
    QHash<QString, DateBox*> m_boxes;
    QCheckBox* m_varicella = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loading = false;
};
