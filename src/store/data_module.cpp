/*
 * TDataModule1 owns the five tables (patient, history, category, Dx macros, inserts) and the
 * journals of the first two. startUp() opens them, repairing failed patient or macro files from
 * "backup/" or ".bak" copies and replaying journals, then rotates the backups. A post of the
 * patient or history table reaches saveJournaled() through onSave. The change is appended to the
 * journal, and the whole file follows on the BackgroundSave worker; small tables, a broken journal
 * and shutdown write the file at once with writeWhole(). closeForRestore() and
 * reopenAfterRestore() bracket an archive restore, and shutDown() writes the remaining journaled
 * changes and closes every table.
 */
#include "store/data_module.h"

#include "app/settings_store.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "platform/safe_save.h"
#include "store/background_save.h"
#include "store/lzh_container.h"
#include "store/record_rules.h"
#include "store/table_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kBackup = QStringLiteral("backup/");
const QString kEvery5 = QStringLiteral("backup/Every5Starts/");

// Runs every step of a sequence even when one fails, and keeps the first failure to report.
class FirstError
{
public:
    // Only MedrovaError is caught and kept; any other exception leaves the sequence at once.
    void run(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const MedrovaError& e) {
            if (!m_error)
                m_error = e;
        }
    }
    void rethrow() const
    {
        if (m_error)
            throw *m_error;
    }

private:
    std::optional<MedrovaError> m_error;
};

// Overwrites the destination and creates missing folders; false when anything fails.
bool copyFile(const QString& from, const QString& to)
{
    // A missing source gives false without touching the destination. rotateBackups ignores the
    // result, so a missing file simply leaves its old backup.
    if (!QFileInfo::exists(from))
        return false;
    QDir().mkpath(QFileInfo(to).absolutePath());
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    return QFile::copy(from, to);
}

FieldDef field(const char* name, FieldType type, int size = 0, bool required = false)
{
    return FieldDef::make(QString::fromLatin1(name), type, size, required);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// "Patient.bin" -> "Patient.bak".
QString bakOf(const QString& file)
{
    const QFileInfo info(file);
    // completeBaseName drops only the last suffix, so "dir/A.b.bin" becomes "dir/A.b.bak".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// A table file as start-up found it.
struct TDataModule1::Loaded {
    // The table the file was loaded into; repairPatientData loads its copies into the same table.
    Table* table = nullptr;
    QString file;
    bool exists = false;
    // exists is false for a file that is not there. ok is true for a good file and for a missing
    // one; openPatientData can turn a missing one into a failure.
    bool ok = false;
    QString error;
    // The FileId of the file's bytes as on disk. replayJournal checks the journal against it.
    TableJournal::FileId id;
    FileForm form = FileForm::Plain; // the form the file was in
    // Whether a journal file stood next to the table file at start-up.
    bool hasJournal = false;
};

// Only definitions and hooks are set here. No file is read until startUp().
TDataModule1::TDataModule1(QObject* parent)
    : QObject(parent),
      m_patient(std::make_unique<Table>(QStringLiteral("kbmTablePatient"))),
      m_history(std::make_unique<Table>(QStringLiteral("kbmTablePtHistory"))),
      m_category(std::make_unique<Table>(QStringLiteral("kbmTableCategory"))),
      m_dx(std::make_unique<Table>(QStringLiteral("kbmTableDx"))),
      m_inserts(std::make_unique<Table>(QStringLiteral("kbmTableInserts")))
{
    m_patient->setFieldDefs(patientFields());
    m_patient->setIndexDefs(patientIndexes());
    m_history->setFieldDefs(historyFields());
    m_category->setFieldDefs(categoryFields());
    m_category->setIndexDefs({IndexDef::make(QStringLiteral("Cat_Index"), QStringLiteral("CATEGORY"))});
    m_dx->setFieldDefs(dxFields());
    m_dx->setIndexDefs({IndexDef::make(QStringLiteral("DXIndex"), QStringLiteral("Dx"), true)});
    m_inserts->setFieldDefs(insertsFields());
    m_inserts->setIndexDefs({IndexDef::make(QStringLiteral("InsertIndex"), QStringLiteral("Description"), true)});
    m_patient->setBackupRule(BackupRule::KeepBak);
    m_history->setBackupRule(BackupRule::KeepBak);
    m_dx->setBackupRule(BackupRule::KeepBak);
    m_rules = std::make_unique<RecordRules>(*this);
    // Save failures from the worker arrive through the queued signal and are shown as error
    // messages on this thread.
    m_saver = std::make_unique<BackgroundSave>();
    connect(m_saver.get(), &BackgroundSave::failed, this,
            [](const QString& text) { Prompter::current().error(text); });
    // Every save of the patient and history tables goes through their journals.
    m_patient->onSave = [this] { savePatient(); };
    m_history->onSave = [this] { saveHistory(); };
}

TDataModule1::~TDataModule1()
{
    // Shut down only after a start-up that was not already shut down. A failure is swallowed
    // because a destructor cannot raise.
    if (m_started && !m_shutDown) {
        try {
            shutDown();
        } catch (const MedrovaError&) {
        }
    }
    // The worker may still hold a journal: it finishes before the journals go.
    m_saver.reset();
}

void TDataModule1::savePatient()
{
    saveJournaled(*m_patient, *m_patientJournal);
}

void TDataModule1::saveHistory()
{
    saveJournaled(*m_history, *m_historyJournal);
}

void TDataModule1::writeHistoryFile()
{
    writeWhole(*m_history, *m_historyJournal, m_history->fileForm());
}

void TDataModule1::saveJournaled(Table& table, TableJournal& journal)
{
    // A broken journal cannot take an append, so the whole file is written in the file's current
    // form.
    if (journal.broken()) {
        writeWhole(table, journal, table.fileForm());
        return;
    }
    if (!table.hasChanges())
        return;
    Table::Snapshot snapshot = table.snapshot();
    // A table with fewer rows than m_backgroundFrom is written whole at once rather than
    // journaled.
    if (snapshot.size() < m_backgroundFrom) {
        writeWhole(table, journal, table.fileForm());
        return;
    }
    // The changes leave the table here. If the append fails they are put back, so the table still
    // reports them and the next post tries again.
    std::vector<Table::Change> changes = table.takeChanges();
    quint64 through = 0;
    try {
        through = journal.append(changes);
    } catch (const MedrovaError&) {
        table.restoreChanges(std::move(changes));
        throw;
    }
    // The journal holds the change; the whole file follows in the background (at shutdown it
    // is written once, after the last change).
    if (!closing)
        m_saver->save(table.fileName(), std::move(snapshot), table.fileForm(), &journal, through);
}

void TDataModule1::writeWhole(Table& table, TableJournal& journal, FileForm form)
{
    // A queued background save of this file finishes first, so it cannot land after this write
    // with older rows.
    m_saver->wait();
    std::vector<Table::Change> changes = table.takeChanges();
    try {
        const QByteArray plain = table.plainStream();
        const QByteArray bytes = form == FileForm::Compressed ? LzhContainer::compressTable(plain) : plain;
        if (!SafeSave::saveVia(table.fileName(), Table::temporaryFile(table.fileName()), bytes))
            throw MedrovaError(QStringLiteral("Cannot create file \"%1\".").arg(native(table.fileName())));
        // The journal is emptied against the new file's FileId, since the file now holds every
        // change.
        journal.discard(TableJournal::FileId::of(bytes));
    } catch (const MedrovaError&) {
        // On a failed write the table keeps its changes and the journal is left as it was, so
        // nothing posted is lost.
        table.restoreChanges(std::move(changes));
        throw;
    }
}

void TDataModule1::finishSaves()
{
    // Waits for the worker and raises the first failure not yet shown through failed().
    if (std::optional<MedrovaError> failure = m_saver->finish())
        throw *failure;
}

void TDataModule1::letEventsRun()
{
    // Without a QCoreApplication, as in a command-line run, events are not processed.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// ---- definitions -----------------------------------------------------------------------

std::vector<FieldDef> TDataModule1::patientFields()
{
    // ID is the only required field; the history table refers to a patient through it.
    return {field("LastName", FieldType::String, 30), field("FirstName", FieldType::String, 30),
            field("DateOfBirth", FieldType::Date),    field("Sex", FieldType::String, 6),
            field("SSNum", FieldType::String, 12),    field("Diagnosies", FieldType::Memo),
            field("LastCPX", FieldType::Date),        field("LastVisit", FieldType::Date),
            field("LastMam", FieldType::Date),        field("ID", FieldType::Integer, 0, true),
            field("Reminders", FieldType::String, 100)};
}

std::vector<IndexDef> TDataModule1::patientIndexes()
{
    return {IndexDef::make(QStringLiteral("NAME"), QStringLiteral("LastName;FirstName"), true),
            IndexDef::make(QStringLiteral("ID_NDX"), QStringLiteral("ID"), false, true),
            IndexDef::make(QStringLiteral("LName_NDX"), QStringLiteral("LastName"), true)};
}

std::vector<FieldDef> TDataModule1::historyFields()
{
    std::vector<FieldDef> f = {field("ID", FieldType::Integer),      field("PMHx", FieldType::Memo),
                               field("SHx", FieldType::String, 254), field("Smoker", FieldType::Boolean),
                               field("FHx", FieldType::String, 254), field("Allergies", FieldType::String, 254),
                               field("MedList", FieldType::Memo),    field("FluIndicated", FieldType::Boolean)};
    // Each name becomes a Date field in this order, after the fixed fields above. Names are file
    // field names and are kept as they stand.
    for (const char* d : {"FluDate", "TetanusDate", "PneumovaxDate", "HemoccultDate", "DigitalRectalDate", "PAPDate",
                          "FFSDate", "DaPT1Date", "DaPT2Date", "DaPT3Date", "DaPT4Date", "DaPT5Date", "IPV1Date",
                          "IPV2Date", "IPV3Date", "IPV4Date", "MMR1Date", "MMR2Date", "HepB1Date", "HebB2Date",
                          "HepB3Date", "Hib1Date", "Hib2Date", "Hib3Date", "Hib4Date", "VaricellaDate"})
        f.push_back(field(d, FieldType::Date));
    f.push_back(field("VaricellaDisease", FieldType::Boolean));
    for (const char* d : {"Prevnar1Date", "Prevnar2Date", "Prevnar3Date", "Prevnar4Date"})
        f.push_back(field(d, FieldType::Date));
    return f;
}

std::vector<FieldDef> TDataModule1::categoryFields() { return {field("CATEGORY", FieldType::String, 40)}; }

std::vector<FieldDef> TDataModule1::dxFields()
{
    return {field("Dx", FieldType::String, 40), field("Macro", FieldType::Memo), field("Category", FieldType::String, 40)};
}

std::vector<FieldDef> TDataModule1::insertsFields()
{
    return {field("Description", FieldType::String, 40), field("AInsert", FieldType::Memo)};
}

void TDataModule1::ensureIndex(Table& table, const IndexDef& def)
{
    // Names are compared case-insensitively; an index of that name keeps its own definition.
    for (const IndexDef& d : table.indexDefs())
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0)
            return;
    // A file written with other index definitions still gets the order the program needs.
    if (table.fieldIndex(def.fieldList().value(0)) >= 0)
        table.addIndex(def);
}

bool TDataModule1::patientDataEncrypted() const
{
    // Defaults to true. The flag decides whether the patient file and its memos are written
    // compressed.
    return IniReadFlag(QStringLiteral("PtDataFile"), QStringLiteral("ENCRYPTED"), true);
}

void TDataModule1::setPatientDataEncrypted(bool on)
{
    IniWriteFlag(QStringLiteral("PtDataFile"), QStringLiteral("ENCRYPTED"), on);
}

// ---- start-up --------------------------------------------------------------------------

TDataModule1::Loaded TDataModule1::load(Table& table, const QString& file, FileForm) const
{
    // load() never raises for a bad file: the error is reported in Loaded.error.
    Loaded l;
    l.table = &table;
    l.file = file;
    l.exists = QFileInfo::exists(file);
    l.hasJournal = QFileInfo::exists(TableJournal::pathFor(file));
    if (!l.exists) {
        // A missing file gives an empty table and ok. Callers tell a first start from a lost file
        // through exists.
        table.createTable();
        l.ok = true;
        return l;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        l.error = QStringLiteral("Cannot open file \"%1\". %2").arg(native(file), f.errorString());
        return l;
    }
    const QByteArray bytes = f.readAll();
    // The id is taken before decompression, from the bytes exactly as on disk.
    l.id = TableJournal::FileId::of(bytes);
    // Either form reads, whatever the setting: the setting decides the form written.
    l.form = LzhContainer::isCompressed(bytes) ? FileForm::Compressed : FileForm::Plain;
    try {
        table.loadPlainStream(l.form == FileForm::Compressed ? LzhContainer::decompressTable(bytes) : bytes);
        l.ok = true;
    } catch (const MedrovaError& e) {
        l.error = e.text();
    }
    return l;
}

// For "dir/Patient.bin" with why "damaged" the name is "dir/Patient.damaged-<stamp>.bin". If that
// exists, "-2", then "-3" and so on are added before the suffix.
QString TDataModule1::keepAside(const QString& file, const QString& why) const
{
    const QFileInfo info(file);
    const QString stamp = Clock::current().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + why +
                   QLatin1Char('-') + stamp;
    QString aside = name + suffix;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = name + QLatin1Char('-') + QString::number(n) + suffix;
    return aside;
}

namespace {
// Where a table file's good copy may be: "backup/" first, then the ".bak" a save left.
QStringList copiesOf(const QString& file)
{
    // The "backup/" copy is tried before the ".bak" file.
    return {ProgramDir::file(kBackup + QFileInfo(file).fileName()), bakOf(file)};
}
} // namespace

// Replaces the tables of `loaded` that failed (and, when `together`, the others with them)
// by their good copies. Nothing is written over: every file replaced is renamed aside first.
// With no good copy for a failed table, a copy of it is kept aside and start-up ends.
void TDataModule1::repairPatientData(std::vector<Loaded>& loaded)
{
    // For each loaded table: the good copy found for it, if any, and that copy's bytes.
    struct Plan {
        Loaded* l;
        QString source;
        QByteArray bytes;
    };
    std::vector<Plan> plans;
    for (Loaded& l : loaded) {
        Plan plan{&l, {}, {}};
        // Every table is tried, good or not. In the third loop a good table with a good copy is
        // replaced along with the failed one when "together" is meant.
        for (const QString& copy : copiesOf(l.file)) {
            if (!QFileInfo::exists(copy))
                continue;
            // Each copy is loaded into the table itself. When a copy loads, the table already
            // holds that copy's rows.
            Loaded c = load(*l.table, copy, l.form);
            if (c.ok) {
                plan.source = copy;
                // The copy's bytes are read again to be written unchanged as the table file below.
                plan.bytes = readFile(copy);
                break;
            }
        }
        plans.push_back(plan);
    }
    for (const Plan& plan : plans) {
        const Loaded& l = *plan.l;
        // This loop runs through every table before the third loop touches any file. A failed
        // table with no good copy stops start-up, and nothing has been renamed or replaced.
        if (l.ok || !plan.source.isEmpty())
            continue;
        const QStringList copies = copiesOf(l.file);
        QString text;
        if (l.exists) {
            const QString aside = keepAside(l.file, QStringLiteral("damaged"));
            // The damaged file is copied, not moved, so the original stays in place for the user
            // to restore.
            QFile::copy(l.file, aside);
            text =
                QStringLiteral(
                    "%1\r\n\r\nThe file \"%2\" cannot be read, and neither \"%3\" nor \"%4\" "
                    "holds a good copy of it. Nothing was written over it; a copy of it was kept as \"%5\".")
                    .arg(l.error, native(l.file), native(copies[0]), native(copies[1]), native(aside));
        } else {
            text = QStringLiteral(
                       "The file \"%1\" is missing, and neither \"%2\" nor \"%3\" holds a good copy of it.")
                       .arg(native(l.file), native(copies[0]), native(copies[1]));
        }
        throw MedrovaError(text +
                           QStringLiteral("\r\nRestore the file from your last backup archive (or put a good "
                                          "copy of it in its place), then start Medrova again."));
    }
    for (Plan& plan : plans) {
        Loaded& l = *plan.l;
        // A table for which no good copy was found keeps its file and contents.
        if (plan.source.isEmpty())
            continue; // loaded well and has no copy to go with the others: kept as it is
        QString notice;
        if (l.exists) {
            // A good file replaced to match the others is kept as "replaced", an unreadable one as
            // "damaged".
            const QString aside =
                keepAside(l.file, l.ok ? QStringLiteral("replaced") : QStringLiteral("damaged"));
            // If the rename fails, start-up stops before the copy is written over the original.
            if (!QFile::rename(l.file, aside))
                throw MedrovaError(QStringLiteral("Cannot rename file \"%1\".").arg(native(l.file)));
            if (l.ok)
                notice = QStringLiteral(
                             "The file \"%1\" was replaced by its copy in \"%2\" as well, so that "
                             "patients and their histories match; the file it replaced was kept as \"%3\".")
                             .arg(native(l.file), native(plan.source), native(aside));
            else
                notice =
                    QStringLiteral(
                        "The file \"%1\" could not be read (%2). It was kept as \"%3\", and its copy in "
                        "\"%4\" was put in its place; changes made after that copy was taken are missing.")
                        .arg(native(l.file), l.error, native(aside), native(plan.source));
            // The journal was kept for the old file, so it moves aside with that file and is not
            // replayed onto the copy.
            if (l.hasJournal) {
                const QString journalAside = TableJournal::pathFor(aside);
                QFile::rename(TableJournal::pathFor(l.file), journalAside);
                notice += QStringLiteral(" Changes not yet written into it were kept as \"%1\".")
                              .arg(native(journalAside));
            }
        } else {
            notice = QStringLiteral("The file \"%1\" was missing; its copy in \"%2\" was put in its place.")
                         .arg(native(l.file), native(plan.source));
        }
        // The copy's bytes become the table file through a temporary file.
        if (!SafeSave::saveVia(l.file, Table::temporaryFile(l.file), plan.bytes))
            throw MedrovaError(QStringLiteral("Cannot create file \"%1\".").arg(native(l.file)));
        // The new FileId becomes the journal base in replayJournal; hasJournal is cleared since
        // the journal moved aside.
        l.id = TableJournal::FileId::of(plan.bytes);
        l.hasJournal = false;
        m_notices << notice;
    }
}

void TDataModule1::replayJournal(Table& table, TableJournal& journal, const Loaded& loaded)
{
    // A table with no file gets an empty FileId as its base.
    journal.setBase(loaded.exists ? loaded.id : TableJournal::FileId());
    const QString path = journal.path();
    if (!QFileInfo::exists(path))
        return;
    const TableJournal::Replay replay =
        TableJournal::read(readFile(path), loaded.exists ? loaded.id : TableJournal::FileId());
    // A journal whose changes do not match the file's FileId is moved aside with a notice rather
    // than applied.
    if (!replay.matched) {
        const QString aside = keepAside(path, QStringLiteral("unapplied"));
        QFile::rename(path, aside);
        m_notices << QStringLiteral(
                         "The changes journaled in \"%1\" belong to another version of \"%2\" and were "
                         "not applied; they were kept as \"%3\".")
                         .arg(native(path), native(loaded.file), native(aside));
        return;
    }
    table.applyChanges(replay.changes);
    // After replay the file is written whole, which also empties the journal against the new
    // FileId.
    writeWhole(table, journal, table.fileForm());
}

void TDataModule1::openDx()
{
    // macroFileName was read from the user's settings in startUp().
    const QString macroFile = ProgramDir::file(macroFileName);
    m_dx->setFileName(macroFile);
    m_dx->setPersistent(true);
    m_dx->setFileForm(FileForm::Plain);
    m_dx->setFieldDefs(dxFields());
    std::vector<Loaded> loaded = {load(*m_dx, macroFile, FileForm::Plain)};
    // A failed macro file goes through the same repair. macroFileFailed also stops the backup
    // rotation.
    if (!loaded[0].ok) {
        macroFileFailed = true;
        repairPatientData(loaded);
    }
    ensureIndex(*m_dx, IndexDef::make(QStringLiteral("DXIndex"), QStringLiteral("Dx"), true));
    m_dx->setActiveIndex(QStringLiteral("DXIndex"));
    // Gives the active index, DXIndex here, its first row.
    m_dx->first(); // the list opens at its first presentation by name, not the file's first row
}

void TDataModule1::openInserts()
{
    const QString insertsFile = ProgramDir::file(QStringLiteral("Inserts.bin"));
    m_inserts->setFileName(insertsFile);
    m_inserts->setPersistent(true);
    m_inserts->setFileForm(FileForm::Compressed);
    m_inserts->setMemoCompression(true);
    // The inserts file has no repair path; a load failure raises out of start-up.
    if (QFileInfo::exists(insertsFile))
        m_inserts->loadFromFile(insertsFile, FileForm::Compressed);
    else
        m_inserts->createTable();
    ensureIndex(*m_inserts, IndexDef::make(QStringLiteral("InsertIndex"), QStringLiteral("Description"), true));
    m_inserts->setActiveIndex(QStringLiteral("InsertIndex"));
}

void TDataModule1::openPatientData()
{
    Table& p = *m_patient;
    const QString patientFile = ProgramDir::file(QStringLiteral("Patient.bin"));
    p.setFileName(patientFile);
    p.setPersistent(true);
    p.setFieldDefs(patientFields());
    p.setIndexDefs(patientIndexes());
    // Only the register follows the ENCRYPTED flag; the history file is always written plain.
    const bool compressed = patientDataEncrypted();
    p.setFileForm(compressed ? FileForm::Compressed : FileForm::Plain);
    p.setMemoCompression(compressed);
    // Change logging stays off while files load, repairs run and journals replay, so none of that
    // counts as a new change.
    p.setChangeLog(false);

    Table& h = *m_history;
    const QString historyFile = ProgramDir::file(QStringLiteral("PtHistory.bin"));
    h.setFileName(historyFile);
    h.setPersistent(true);
    h.setFileForm(FileForm::Plain);
    h.setFieldDefs(historyFields());
    h.setIndexDefs({});
    h.setChangeLog(false);
    const IndexDef idIndex = IndexDef::make(QStringLiteral("ID_INDEX"), QStringLiteral("ID"));
    h.addIndex(idIndex);

    m_patientJournal = std::make_unique<TableJournal>(patientFile);
    m_historyJournal = std::make_unique<TableJournal>(historyFile);
    // The order matters: loaded[0] is the history and loaded[1] the register below.
    std::vector<Loaded> loaded = {load(h, historyFile, FileForm::Plain), load(p, patientFile, p.fileForm())};
    for (Loaded& l : loaded) {
        // A lost file with a copy left is a damage too, not a first start.
        const QStringList copies = copiesOf(l.file);
        // Example: Patient.bin is gone, no journal is there, but backup/Patient.bin exists. The
        // file counts as failed and is repaired from that copy.
        if (!l.exists && !l.hasJournal && std::any_of(copies.begin(), copies.end(), [](const QString& c) {
                return QFileInfo::exists(c);
            })) {
            l.ok = false;
            l.error = QStringLiteral("The file \"%1\" is missing.").arg(native(l.file));
        }
    }
    // A failure of either file sends both through repair, so the register and histories come from
    // matching copies.
    if (!loaded[0].ok || !loaded[1].ok) {
        patientDataFailed = true;
        repairPatientData(loaded);
    }
    ensureIndex(h, idIndex);
    h.setActiveIndex(QStringLiteral("ID_INDEX"));
    // Only NAME and ID_NDX are ensured here; LName_NDX is not.
    ensureIndex(p, patientIndexes()[0]);
    ensureIndex(p, patientIndexes()[1]);
    p.setActiveIndex(QStringLiteral("NAME"));

    // Replay comes after repair and indexing, so changes are applied to the file actually kept.
    replayJournal(h, *m_historyJournal, loaded[0]);
    replayJournal(p, *m_patientJournal, loaded[1]);
    // A plain register is converted to the compressed form at once when that form is chosen.
    if (compressed && loaded[1].exists && loaded[1].form == FileForm::Plain && QFileInfo::exists(patientFile))
        writeWhole(p, *m_patientJournal, FileForm::Compressed);
    p.first();
    // From here on, posts of both tables are recorded as changes for the journals.
    p.setChangeLog(true);
    h.setChangeLog(true);
}

void TDataModule1::rotateBackups()
{
    // The count is kept in the settings. Example: a stored 4 becomes 5, which is above 4, so the
    // backup set is copied to Every5Starts and the count returns to 0.
    int starts = IniReadNumber(QStringLiteral("Backup"), QStringLiteral("Starts"), 0) + 1;
    const QStringList files = {QStringLiteral("Patient.bin"), QStringLiteral("PtHistory.bin"), macroFileName,
                               QStringLiteral("Main.ini")};
    if (starts > 4) {
        starts = 0;
        // backup/ is copied before it is refreshed, so Every5Starts holds the set from an earlier
        // start.
        for (const QString& f : files)
            copyFile(ProgramDir::file(kBackup + f), ProgramDir::file(kEvery5 + f));
    }
    // A missing program file leaves its older backup in place.
    for (const QString& f : files)
        copyFile(ProgramDir::file(f), ProgramDir::file(kBackup + f));
    IniWriteNumber(QStringLiteral("Backup"), QStringLiteral("Starts"), starts);
}

void TDataModule1::startUp()
{
    // Any save still queued from an earlier run of the module finishes before files are read
    // again.
    m_saver->wait();
    m_started = true;
    m_shutDown = false;
    // The failure flags, notices and saved files are reset, so startUp() can run again on the same
    // object.
    macroFileFailed = patientDataFailed = false;
    m_notices.clear();
    // mkpath of Every5Starts creates backup/ as well.
    QDir().mkpath(ProgramDir::file(kEvery5));
    helpFile = ProgramDir::file(QStringLiteral("Medrova.HLP"));
    const QString userName =
        IniReadText(QStringLiteral("User"), QStringLiteral("LastUserName"), QStringLiteral("Guest"));
    // The macro file is read from the section named after the last user, "Guest" when none was
    // stored.
    macroFileName = IniReadText(userName, QStringLiteral("MacroFile"), QStringLiteral("Dx.dxm"));
    // What a save cut short by a crash left behind: the table files themselves are whole.
    for (const QString& f : {QStringLiteral("Patient.bin"), QStringLiteral("PtHistory.bin"), macroFileName,
                             QStringLiteral("Inserts.bin")})
        QFile::remove(Table::temporaryFile(ProgramDir::file(f)));

    m_category->setFileName(ProgramDir::file(QStringLiteral("Category.bin")));
    m_category->setPersistent(true);
    m_category->setFileForm(FileForm::Plain);
    m_category->open();
    // Category opens with its first defined index when its file left no active index.
    if (m_category->indexDefs().size() > 0 && m_category->activeIndex().isEmpty())
        m_category->setActiveIndex(m_category->indexDefs().front().name);

    openDx();

    openInserts();

    openPatientData();

    // Masks are set after the register has loaded its fields.
    setPatientEditMasks();

    // Backups are refreshed only after a clean start, so a damaged file is never copied over a
    // good copy.
    if (!macroFileFailed && !patientDataFailed)
        rotateBackups();
    // Listeners hear the finish before the notices of repairs are shown.
    Q_EMIT startUpFinished();
    for (const QString& notice : std::exchange(m_notices, {}))
        Prompter::current().warning(notice);
}

// The patient grid's date of birth and SS number are typed through these masks.
void TDataModule1::setPatientEditMasks()
{
    if (m_patient->fieldIndex(QStringLiteral("DateOfBirth")) >= 0)
        m_patient->setEditMask(QStringLiteral("DateOfBirth"), QStringLiteral("!99/99/0000;1;_"));
    if (m_patient->fieldIndex(QStringLiteral("SSNum")) >= 0)
        m_patient->setEditMask(QStringLiteral("SSNum"), QStringLiteral("000\\-00\\-0000;1;_"));
    m_patient->refresh();
}

// ---- change of macro file ---------------------------------------------------------------

void TDataModule1::openMacroFile(const QString& fileName, MacroFileStart start)
{
    Table& t = *m_dx;
    t.setFileName(ProgramDir::file(fileName));
    t.setPersistent(true);
    t.setFileForm(FileForm::Plain);
    t.setFieldDefs(dxFields());
    const IndexDef dxIndex = IndexDef::make(QStringLiteral("DXIndex"), QStringLiteral("Dx"), true);
    t.setIndexDefs({dxIndex});
    // Empty creates the table and saves it at once, so the new file exists on disk.
    if (start == MacroFileStart::Empty) {
        t.createTable();
        t.save();
    } else {
        t.open();
    }
    ensureIndex(t, dxIndex);
    t.setActiveIndex(QStringLiteral("DXIndex"));
    t.first();
    // The name changes only after the open succeeded; changeMacroFile relies on the old one to go
    // back.
    macroFileName = fileName;
}

void TDataModule1::changeMacroFile(const QString& fileName, MacroFileStart start)
{
    Table& t = *m_dx;
    const QString previous = macroFileName;
    // Written back first; a file that cannot be written raises here with the table still open.
    t.close();
    try {
        openMacroFile(fileName, start);
    } catch (const MedrovaError&) {
        // The new file is left as it is: nothing of it is written on the way back.
        t.setPersistent(false);
        t.close();
        // The previous file is opened again. If that also raises, its exception leaves instead of
        // the first one.
        openMacroFile(previous, MacroFileStart::Load);
        throw;
    }
}

// ---- restore from an archive --------------------------------------------------------------

void TDataModule1::closeForRestore()
{
    // A second call does nothing until reopenAfterRestore() clears the flag.
    if (m_closedForRestore)
        return;
    // A background save failure raises here before anything is written or closed.
    finishSaves();
    // Every post and delete is already in the files but the journaled ones: those are written
    // into their table files now, so that the files hold everything before anything replaces them.
    if (m_patient->isActive() && m_patientJournal && (m_patient->hasChanges() || m_patientJournal->exists()))
        writeWhole(*m_patient, *m_patientJournal, m_patient->fileForm());
    if (m_history->isActive() && m_historyJournal && (m_history->hasChanges() || m_historyJournal->exists()))
        writeWhole(*m_history, *m_historyJournal, m_history->fileForm());
    m_patient->setChangeLog(false);
    m_history->setChangeLog(false);
    m_patient->setFiltered(false);
    m_history->setFiltered(false);
    for (Table* t : {m_patient.get(), m_history.get(), m_dx.get(), m_inserts.get()}) {
        // A row left half-edited is dropped, as closing a table drops it; the files stay as they are.
        t->setPersistent(false);
        t->close();
    }
    // The journals go with the tables; openPatientData() makes new ones on reopening.
    m_patientJournal.reset();
    m_historyJournal.reset();
    m_closedForRestore = true;
}

void TDataModule1::reopenAfterRestore()
{
    m_notices.clear();
    m_closedForRestore = false;
    // Temporary files of interrupted saves are removed, as in startUp().
    for (const QString& f : {QStringLiteral("Patient.bin"), QStringLiteral("PtHistory.bin"), macroFileName,
                             QStringLiteral("Inserts.bin")})
        QFile::remove(Table::temporaryFile(ProgramDir::file(f)));
    // Every part is opened even when an earlier one fails. The notices are shown, then the first
    // failure is raised.
    FirstError firstError;
    firstError.run([this] { openPatientData(); });
    firstError.run([this] { setPatientEditMasks(); });
    firstError.run([this] { openDx(); });
    firstError.run([this] { openInserts(); });
    for (const QString& notice : std::exchange(m_notices, {}))
        Prompter::current().warning(notice);
    firstError.rethrow();
}

// ---- shutdown --------------------------------------------------------------------------

void TDataModule1::shutDown()
{
    // Set first, so the destructor does not run shutDown() a second time even after a failure
    // here.
    m_shutDown = true;
    FirstError firstError;
    firstError.run([this] { finishSaves(); });
    firstError.run([this] {
        Table& t = *m_patient;
        if (!t.isActive() || !m_patientJournal)
            return;
        // A pending edit is kept as typed: no patient check (and no warning) while closing.
        closing = true;
        // Clears closing however this step leaves it, a raised error included.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{closing};
        FileForm form = t.fileForm();
        if (t.totalRowCount() > 0) {
            t.first();
            // A row at the first position of the active order with no last name is deleted before
            // the final write.
            if (!t.isEmpty() && t.isNull(QStringLiteral("LastName"))) {
                t.deleteRow();
                letEventsRun();
            }
            const bool compressed = patientDataEncrypted();
            // The ENCRYPTED flag is read again, so a change made during the session decides the
            // form the register is written in.
            form = compressed ? FileForm::Compressed : FileForm::Plain;
            t.setFileForm(form);
            t.setMemoCompression(compressed);
        } else if (!m_patientJournal->exists() && !t.hasChanges()) {
            return;
        }
        // The register is written whole in the chosen form, and its journal is emptied.
        writeWhole(t, *m_patientJournal, form);
    });
    firstError.run([this] {
        Table& t = *m_history;
        if (t.isActive() && m_historyJournal && (t.hasChanges() || m_historyJournal->exists()))
            writeWhole(t, *m_historyJournal, t.fileForm());
    });
    firstError.run([this] {
        Table& t = *m_dx;
        // An inactive or empty macro table is left alone.
        if (!t.isActive() || t.totalRowCount() == 0)
            return;
        t.first();
        // A first row with no Dx is deleted and the macro file saved.
        if (!t.isEmpty() && t.isNull(QStringLiteral("Dx"))) {
            t.deleteRow();
            t.save();
        }
    });
    // Persistence is turned off for every table before closing, as closeForRestore() does; the
    // writes above are the last ones.
    for (Table* t : {m_patient.get(), m_history.get(), m_category.get(), m_dx.get(), m_inserts.get()})
        t->setPersistent(false);
    m_patient->setChangeLog(false);
    m_history->setChangeLog(false);
    m_patient->setFiltered(false);
    m_history->setFiltered(false);
    // Each close runs even if another fails; the first failure of the whole shutdown is raised
    // last.
    for (Table* t : {m_inserts.get(), m_category.get(), m_dx.get(), m_patient.get(), m_history.get()})
        firstError.run([t] { t->close(); });
    firstError.rethrow();
}

#include "moc_data_module.cpp"
