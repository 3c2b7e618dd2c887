#pragma once
// What the patient record windows share: the patient they open for, opening that patient's
// record, and their "Save and Exit" and "Cancel and Exit" buttons.

#include <QString>
#include <optional>

class PatientRecord;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TDataModule1;

namespace RecordWindows
{

// The ID of the patient selected in the register; nullopt when there is none, or (after telling
// the user) while the register record is being edited, which the forms would write into.
std::optional<int> patientToOpen(TDataModule1& dm);

// Starts the record on the patient. A history row that could not be written to its file is kept
// and the user told; false only when the patient has no history row after all.
bool open(PatientRecord& record, TDataModule1& dm, int patientId);

struct ExitButtons {
    QPushButton* save;
    QPushButton* cancel;
    QHBoxLayout* row; // the two at its right
};
// A click on either leaves the focus where it is: a date being typed is taken by the button's own
// handler, and "Cancel and Exit" works even while a date box holds a wrong date.
ExitButtons exitButtons(QWidget* window, const QString& saveCaption);

} // namespace RecordWindows
