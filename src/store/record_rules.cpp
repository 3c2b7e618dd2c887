/*
 * Attaches handlers to the patient, patient-history, Dx and inserts tables on m_dm, so that each
 * table's insert, post, delete, scroll and filter steps keep state shared on m_dm current and emit
 * its signals. The constructor installs them once, and the tables then call them from their own
 * edit and navigation methods. Patient posts are checked for first name, last name, sex and date
 * of birth. A new patient gets the next free ID. The patient filter compares last names without
 * ASCII case and allows one trailing suffix from kSuffixes.
 */
#include "store/record_rules.h"

#include "platform/errors.h"
#include "platform/prompter.h"
#include "store/data_module.h"

namespace {
// Each suffix starts with a space, so only a separate trailing word counts. " II" is tested before
// " III" but cannot match a name ending in "III", whose last three characters are all I.
const QString kSuffixes[] = {QStringLiteral(" JR"), QStringLiteral(" SR"), QStringLiteral(" JR."),
                             QStringLiteral(" SR."), QStringLiteral(" II"), QStringLiteral(" III"),
                             QStringLiteral(" IV")};
}

// The handlers capture this, so this object must outlive every use of them by the tables.
RecordRules::RecordRules(TDataModule1& dm) : m_dm(dm)
{
    installPatient();
    installHistory();
    installDx();
    installInserts();
}

QString RecordRules::incompletePatientWarning()
{
    return QStringLiteral("If you do not enter a first name, last name, sex and date of birth \r\nsome macros will not run properly.");
}

QString RecordRules::invalidPatientWarning()
{
    return QStringLiteral("You must enter a valid first name, last name, sex, and date of birth \r\nsome macros will not run properly.");
}

// Only a to z are shifted down by 32 to A to Z. Accented and other non-ASCII letters stay as they
// are, so "josé" becomes "JOSé".
QString RecordRules::upperAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// At most one suffix is stripped from the remembered name. The row's last name then matches if it
// equals that base, or if it is the base followed by exactly one suffix. Example: remembered
// "Smith Jr" gives base "SMITH", and row "smith III" has size 9 = 5 + 4, starts with SMITH and
// ends with " III", so it matches.
bool RecordRules::familyMatches(const QString& rowLastName, const QString& rememberedLastName)
{
    const QString l = upperAscii(rowLastName);
    QString base = upperAscii(rememberedLastName);
    for (const QString& s : kSuffixes) {
        if (base.endsWith(s)) {
            base.chop(s.size());
            break;
        }
    }
    if (l == base)
        return true;
    for (const QString& s : kSuffixes)
        if (l.size() == base.size() + s.size() && l.startsWith(base) && l.endsWith(s))
            return true;
    return false;
}

// ---- patient ---------------------------------------------------------------------------

void RecordRules::computeNextPatientId(Table& t)
{
    // The table stays frozen until afterInsert calls enableControls, so the index switches and
    // scans here reach no view.
    t.disableControls();
    // Turning the filter off lets the ID scan see every patient, not just the rows that pass the
    // family filter.
    t.setFiltered(false);
    t.setActiveIndex(QStringLiteral("ID_NDX"));
    t.refresh();
    t.last();
    TDataModule1::letEventsRun();
    // The ID starts one past that of the last row under ID_NDX, or at 1 when the table is empty.
    // The locate loop then steps past IDs already taken, so last ID 41 with 42 present gives 43.
    int next = t.isEmpty() ? 1 : t.value(QStringLiteral("ID")).toInt() + 1;
    while (t.locate({QStringLiteral("ID")}, {next}))
        ++next;
    // The ID is kept on m_dm because beforeInsert runs while the table is still in Browse, when
    // setValue would throw. afterInsert writes it into the ID field.
    m_dm.nextPatientId = next;
    // The table is left unfiltered, ordered by NAME and on its first row.
    t.setActiveIndex(QStringLiteral("NAME"));
    t.refresh();
    t.first();
}

void RecordRules::checkPatient(Table& t)
{
    // The values read are kept in m_dm.rememberedPatient, which the filter and afterDelete also
    // read.
    RememberedPatient& p = m_dm.rememberedPatient;
    try {
        p.firstName = t.text(QStringLiteral("FirstName"));
        p.lastName = t.text(QStringLiteral("LastName"));
        p.dateOfBirth = t.value(QStringLiteral("DateOfBirth"));
        p.sex = t.text(QStringLiteral("Sex"));
    } catch (const MedrovaError&) {
        Prompter::current().message(MessageType::Warning, Buttons::Ok, incompletePatientWarning());
    }
    // A date of birth held as day count 0 counts as missing, just like a null one.
    const bool noDate = p.dateOfBirth.isNull() || p.dateOfBirth.toDouble() == 0.0;
    if (!p.sex.isEmpty() && !p.firstName.isEmpty() && !p.lastName.isEmpty() && !noDate)
        return;
    // The values are copied because cancel drops the edit buffer. They are put back into a fresh
    // insert so the user can complete them, and AbortOperation makes Table::post return false
    // without storing the row.
    const RememberedPatient keep = p;
    t.cancel();
    t.insert();
    t.setValue(QStringLiteral("FirstName"), keep.firstName);
    t.setValue(QStringLiteral("LastName"), keep.lastName);
    t.setValue(QStringLiteral("DateOfBirth"), keep.dateOfBirth);
    t.setValue(QStringLiteral("Sex"), keep.sex);
    TDataModule1::letEventsRun();
    Prompter::current().message(MessageType::Warning, Buttons::Ok, invalidPatientWarning());
    throw AbortOperation();
}

void RecordRules::installPatient()
{
    Table& t = m_dm.kbmTablePatient();
    t.beforeInsert = [this](Table& tb) { computeNextPatientId(tb); };
    t.afterInsert = [this](Table& tb) {
        tb.setValue(QStringLiteral("ID"), m_dm.nextPatientId);
        tb.enableControls();
    };
    t.beforePost = [this](Table& tb) {
        // While visitStamp or closing is set, posts skip the check entirely.
        if (!m_dm.visitStamp && !m_dm.closing)
            checkPatient(tb);
    };
    t.afterPost = [this](Table&) {
        if (!m_dm.visitStamp)
            m_dm.savePatient();
    };
    // The first history row with the same ID is removed and the history table is saved before the
    // patient row goes.
    t.beforeDelete = [this](Table& tb) {
        Table& h = m_dm.kbmTablePtHistory();
        if (h.isActive() && h.locate({QStringLiteral("ID")}, {tb.value(QStringLiteral("ID"))})) {
            h.deleteRow();
            h.save();
        }
    };
    // After saving, the cursor goes to the first row whose last name, first name and date start
    // with the remembered values. If none matches, it stays where deleteRow left it.
    t.afterDelete = [this](Table& tb) {
        m_dm.savePatient();
        const RememberedPatient& p = m_dm.rememberedPatient;
        LocateOptions partial;
        partial.partialKey = true;
        tb.locate({QStringLiteral("LastName"), QStringLiteral("FirstName"), QStringLiteral("DateOfBirth")},
                  {p.lastName, p.firstName, p.dateOfBirth}, partial);
    };
    t.beforeScroll = [this](Table&) { Q_EMIT m_dm.patientScrolling(); };
    t.afterScroll = [this](Table&) { Q_EMIT m_dm.patientGridRepaint(); };
    // Table only consults this while it is filtered, so a row passes when its family name matches
    // and, with firstNameFilter set, its first name also matches without ASCII case.
    t.onFilterRecord = [this](const Table& tb, const Row& row) {
        const QVariant last = tb.rowValue(row, tb.fieldIndex(QStringLiteral("LastName")));
        if (!familyMatches(last.toString(), m_dm.rememberedPatient.lastName))
            return false;
        if (!m_dm.firstNameFilter)
            return true;
        const QVariant first = tb.rowValue(row, tb.fieldIndex(QStringLiteral("FirstName")));
        return upperAscii(first.toString()) == upperAscii(m_dm.rememberedPatient.firstName);
    };
    // Nothing is emitted while tabSync is set. Otherwise the signal reports whether the patient
    // row is being edited or inserted.
    t.onStateChange = [this](Table& tb) {
        if (m_dm.tabSync)
            return;
        const bool editing = tb.state() == TableState::Edit || tb.state() == TableState::Insert;
        Q_EMIT m_dm.patientEditingChanged(editing);
    };
}

// ---- history, Dx, inserts --------------------------------------------------------------

void RecordRules::installHistory()
{
    // After each post, the whole history table is saved and the cursor moves to the first visible
    // row with the posted ID.
    m_dm.kbmTablePtHistory().afterPost = [](Table& tb) {
        const QVariant id = tb.value(QStringLiteral("ID"));
        tb.save();
        tb.locate({QStringLiteral("ID")}, {id});
    };
}

void RecordRules::installDx()
{
    Table& t = m_dm.kbmTableDx();
    // A row whose Dx, Macro and Category are all null is discarded: cancel drops it, and
    // AbortOperation stops the post so post returns false.
    t.beforePost = [this](Table& tb) {
        const bool blank = tb.isNull(QStringLiteral("Dx")) && tb.isNull(QStringLiteral("Macro")) &&
                           tb.isNull(QStringLiteral("Category"));
        if (blank) {
            tb.cancel();
            m_dm.rememberedDiagnosis = tb.text(QStringLiteral("Dx"));
            throw AbortOperation();
        }
        // The Dx text is kept for afterPost, which finds the row again after re-sorting.
        m_dm.rememberedDiagnosis = tb.text(QStringLiteral("Dx"));
    };
    t.afterPost = [this](Table& tb) {
        // Sorting by Dx clears any active index name. The first row whose Dx starts with the
        // remembered text then gets the cursor.
        tb.sortOn(QStringLiteral("Dx"), true);
        tb.save();
        LocateOptions partial;
        partial.partialKey = true;
        tb.locate({QStringLiteral("Dx")}, {m_dm.rememberedDiagnosis}, partial);
    };
    t.afterScroll = [this](Table& tb) {
        if (tb.isEmpty())
            return;
        const QString caption = tb.isNull(QStringLiteral("Macro")) ? QStringLiteral("Create Macro")
                                                                   : QStringLiteral("Edit Macro");
        Q_EMIT m_dm.diagnosisChanged(caption, tb.text(QStringLiteral("Category")));
        Q_EMIT m_dm.diagnosisGridRepaint();
        if (m_dm.importDialog)
            Q_EMIT m_dm.importCategoryChanged(tb.text(QStringLiteral("Category")));
    };
    t.onFilterRecord = [this](const Table& tb, const Row& row) {
        // When the category table is closed, each row's Category is compared against an empty
        // text.
        const Table& cat = m_dm.kbmTableCategory();
        const QString current = cat.isActive() ? cat.text(QStringLiteral("CATEGORY")) : QString();
        return tb.rowValue(row, tb.fieldIndex(QStringLiteral("Category"))).toString() == current;
    };
    t.onDataChange = [this](Table& tb, int) {
        if (m_dm.importDialog)
            Q_EMIT m_dm.importCategoryChanged(tb.text(QStringLiteral("Category")));
    };
}

void RecordRules::installInserts()
{
    // Setting the same index definitions again re-applies the active index, which re-sorts the
    // rows before the compressed save.
    m_dm.kbmTableInserts().afterPost = [](Table& tb) {
        tb.setIndexDefs(tb.indexDefs());
        tb.refresh();
        tb.saveToFile(tb.fileName(), FileForm::Compressed);
    };
}
