#pragma once
// PatientRecord: what the patient record forms edit, the patient row and the history row of
// one patient. The rows are found by the patient's ID rather than taken from the tables'
// cursors, which other parts of the program move while a form is open. Writing a field puts
// its row into editing; posting writes the row's file through the record rules.

#include <QDate>
#include <QObject>
#include <QVariant>

class Table;
class TDataModule1;

class PatientRecord : public QObject
{
    Q_OBJECT
public:
    enum class Row { Patient, History };

    explicit PatientRecord(TDataModule1& dm, QObject* parent = nullptr);
    ~PatientRecord() override;

    // The fields of the register (LastVisit, LastCPX, LastMam, Diagnosies, Sex, the names...)
    // belong to the patient row, every other field to the history row.
    static Row rowOf(const QString& field);

    // Gives the patient a history row, with only ID set and posted at once, when there is none.
    // Raises when the history file cannot be written (the row is kept all the same).
    static void ensureHistoryRow(TDataModule1& dm, int patientId);

    // Starts on a patient, giving the patient a history row when there is none.
    void open(int patientId);
    int patientId() const { return m_id; }

    // The row's value; the pending one while the row is being edited.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    QDate date(const QString& field) const; // invalid for an empty date
    bool flag(const QString& field) const { return value(field).toBool(); }
    // The most characters a text field holds; 0 for no limit.
    int maxLength(const QString& field) const;

    // Writes a field, putting its row into editing first. A text longer than the field holds
    // is cut to fit, and the result is false.
    bool setValue(const QString& field, const QVariant& value);
    // Puts a row into editing without changing it, as entering a text field does.
    void edit(Row row);
    bool editing(Row row) const;
    bool editing() const { return editing(Row::Patient) || editing(Row::History); }
    // Edits pending, or posted rows whose file write failed: the next post() writes them.
    bool unsaved() const { return editing() || m_unsaved[0] || m_unsaved[1]; }

    // Posts the row when it is being edited; writes its file again when an earlier write
    // failed. Raises a failed write (the row is posted in memory all the same, and the next
    // call writes it again); false when a record rule refused the post.
    bool post(Row row);
    bool post(); // the patient row, then the history row
    // Posts a pending history edit, and writes the history file even when nothing changed.
    void saveHistoryFile();
    // Drops the pending changes of both rows.
    void cancel();

    // Moves a date a century back when it lies more than 365 days after today; true when it did.
    bool correctCentury(const QString& field, const QDate& today);
    // A date box was left holding `typed` (invalid when empty): the field takes it when it
    // differs from the stored date, then the century rule runs.
    void enterDate(const QString& field, const QDate& typed, const QDate& today);

Q_SIGNALS:
    // A field was written (by a form, a template, a paste or the century rule).
    void valueChanged(const QString& field);

private:
    Table& table(Row row) const;
    bool atOwnRow(const Table& t) const;
    void goToOwnRow(Table& t) const;

    TDataModule1& m_dm;
    int m_id = 0;
    bool m_unsaved[2] = {false, false}; // posted, but the file write failed
};
