/*
 * Binds form field names to one patient's data, held either in the patient table or in the history
 * table, chosen per field by rowOf. open stores the patient id and makes sure a history row
 * exists. Reads and writes then find that row again whenever something else has moved the shared
 * table cursor. post keeps a per-row flag for a write that reached memory but not the file, so a
 * later post writes the file again.
 */
#include "record/patient_record.h"

#include "macro/table_rows.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "record/record_form_rules.h"
#include "store/data_module.h"

namespace
{
// Key field in both tables. rowOf skips it in the patient fields, so "ID" maps to History.
const QString IdField = QStringLiteral("ID");
} // namespace

PatientRecord::PatientRecord(TDataModule1& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

PatientRecord::~PatientRecord() = default;

// Case-insensitive match against the patient table's field definitions. Unknown names, and "ID",
// fall through to History.
PatientRecord::Row PatientRecord::rowOf(const QString& field)
{
    for (const FieldDef& f : TDataModule1::patientFields())
        if (f.name != IdField && field.compare(f.name, Qt::CaseInsensitive) == 0)
            return Row::Patient;
    return Row::History;
}

void PatientRecord::ensureHistoryRow(TDataModule1& dm, int patientId)
{
    Table& h = dm.kbmTablePtHistory();
    // When a history row already exists for the id, it is left as it is. Otherwise a new row
    // holding only the id is inserted and posted at once.
    if (h.locate({IdField}, {patientId}))
        return;
    h.insert();
    h.setValue(IdField, patientId);
    h.post();
}

void PatientRecord::open(int patientId)
{
    m_id = patientId;
    // Index 0 is the patient row and 1 the history row.
    m_unsaved[0] = m_unsaved[1] = false;
    ensureHistoryRow(m_dm, patientId);
}

Table& PatientRecord::table(Row row) const
{
    return row == Row::Patient ? m_dm.kbmTablePatient() : m_dm.kbmTablePtHistory();
}

// True only when the table is active, there is a row or a pending insert, and the ID field holds
// this patient's id; a null id counts as not owned.
bool PatientRecord::atOwnRow(const Table& t) const
{
    if (!t.isActive())
        return false;
    const bool pending = t.state() == TableState::Edit || t.state() == TableState::Insert;
    if (t.isEmpty() && !pending)
        return false;
    const int idField = t.fieldIndex(IdField);
    const QVariant id = idField < 0 ? QVariant() : t.value(idField);
    return !id.isNull() && id.toInt() == m_id;
}

void PatientRecord::goToOwnRow(Table& t) const
{
    // Another part may have moved the cursor (a macro run reading another patient); a pending
    // edit of another row is posted on the way, as any move of the cursor does.
    if (atOwnRow(t))
        return;
    if (!t.locate({IdField}, {m_id}))
        throw MedrovaError(QStringLiteral("This patient can not be found in the database."));
}

QVariant PatientRecord::value(const QString& field) const
{
    const Table& t = table(rowOf(field));
    const int f = t.fieldIndex(field);
    if (f < 0)
        return QVariant();
    if (atOwnRow(t))
        return t.value(f);
    // When the cursor is elsewhere, the value is read from a macro snapshot of the patient's row,
    // so a read never moves the cursor.
    const auto row = macroRowWithId(t, m_id);
    return row ? row->fields.value(t.fieldDefs()[size_t(f)].name) : QVariant();
}

QDate PatientRecord::date(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return QDate();
    // Dates are stored as a day count and converted through Dates.
    return Dates::dateFromDayCount(v.toDouble());
}

int PatientRecord::maxLength(const QString& field) const
{
    const Table& t = table(rowOf(field));
    const int f = t.fieldIndex(field);
    if (f < 0)
        return 0;
    const FieldDef& def = t.fieldDefs()[size_t(f)];
    // The limit applies only to string fields; 0, also given for unknown fields, means no limit to
    // callers.
    return def.type == FieldType::String ? def.size : 0;
}

bool PatientRecord::setValue(const QString& field, const QVariant& v)
{
    Table& t = table(rowOf(field));
    goToOwnRow(t);
    t.edit();
    QVariant stored = v;
    bool whole = true;
    const int limit = maxLength(field);
    // With limit 5, "abcdefg" is stored as "abcde" and the method returns false; valueChanged is
    // still emitted.
    if (limit > 0 && v.toString().size() > limit) {
        stored = v.toString().left(limit);
        whole = false;
    }
    t.setValue(field, stored);
    Q_EMIT valueChanged(field);
    return whole;
}

void PatientRecord::edit(Row row)
{
    Table& t = table(row);
    goToOwnRow(t);
    t.edit();
}

bool PatientRecord::editing(Row row) const
{
    const Table& t = table(row);
    return (t.state() == TableState::Edit || t.state() == TableState::Insert) && atOwnRow(t);
}

bool PatientRecord::post(Row row)
{
    Table& t = table(row);
    // Index as in open.
    bool& writeFailed = m_unsaved[row == Row::Patient ? 0 : 1];
    if (editing(row)) {
        try {
            if (!t.post())
                return false;
        } catch (const MedrovaError&) {
            // Posted in memory, not on disk: the next post writes the file again.
            if (!editing(row))
                writeFailed = true;
            throw;
        }
        writeFailed = false;
        return true;
    }
    // With nothing pending, a flagged row writes its file again: the patient table through the
    // data module, the history table itself.
    if (writeFailed) {
        if (row == Row::Patient)
            m_dm.savePatient();
        else
            t.save();
        writeFailed = false;
    }
    return true;
}

bool PatientRecord::post()
{
    // The history row is posted only when the patient row's post returned true.
    return post(Row::Patient) && post(Row::History);
}

void PatientRecord::saveHistoryFile()
{
    // A pending edit or an earlier failed write is handled by post, which writes the file;
    // otherwise the history file is written directly.
    if (editing(Row::History) || m_unsaved[1]) {
        post(Row::History);
        return;
    }
    m_dm.writeHistoryFile();
}

void PatientRecord::cancel()
{
    // Only rows in edit mode at this patient's row are cancelled.
    for (Row row : {Row::Patient, Row::History})
        if (editing(row))
            table(row).cancel();
}

bool PatientRecord::correctCentury(const QString& field, const QDate& today)
{
    const QDate d = date(field);
    const QDate corrected = RecordForm::centuryCorrected(d, today);
    if (corrected == d)
        return false;
    setValue(field, corrected);
    return true;
}

void PatientRecord::enterDate(const QString& field, const QDate& typed, const QDate& today)
{
    const QDate stored = date(field);
    // Writes only when the validity or the date changed; an invalid entry clears the field. The
    // century correction then runs on the stored value either way.
    if (typed.isValid() != stored.isValid() || (typed.isValid() && typed != stored))
        setValue(field, typed.isValid() ? QVariant(typed) : QVariant());
    correctCentury(field, today);
}
