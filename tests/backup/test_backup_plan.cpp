/*
 * Checks the backup planning helpers and the ArchiveJob worker against a temporary program folder.
 * The plan side is covered first: archive titles, which files a backup picks, which files a
 * restore would overwrite, the pre-restore copies, dialog texts and the backup reminder. The job
 * side then runs real backups and restores through runJob, which blocks on the finished signal and
 * returns its result. Table tests drive closeForRestore and reopenAfterRestore on a
 * RegisterFixture, checking that journaled changes reach the files and that a reopen reads the
 * files as they are on disk. Each test builds its own TempProgramDir, so no test relies on files
 * left by another.
 */
#include "app/settings_store.h"
#include "backup/archive_job.h"
#include "backup/backup_file.h"
#include "backup/backup_plan.h"
#include "backup/packed_date.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "store/table_journal.h"
#include "support/register_fixture.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"
#include "users/user_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace BackupPlan;

namespace
{

// Creates any missing parent folders and overwrites the file with the given bytes. A failed
// QVERIFY or QCOMPARE here records the failure but returns only from this helper, not from the
// calling test. When a valid time is given, the file is reopened in append mode only to set its
// modification time, and nothing is written through that handle.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    if (modified.isValid()) {
        QFile g(path);
        QVERIFY(g.open(QIODevice::Append));
        QVERIFY(g.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the three backup selections in one expression so that data rows stay on one line.
Choices make(Macros macros, bool config, bool ptData)
{
    Choices c;
    c.macros = macros;
    c.configuration = config;
    c.patientData = ptData;
    return c;
}

// Reduces full paths to their file names, so expected lists do not depend on where the temporary
// folder is.
QStringList fileNamesOf(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

// Waits up to 60 seconds for finished and takes the first argument of its first emission. On a
// timeout it returns a default-constructed result, which the callers then check with ok.
ArchiveJobResult runJob(ArchiveJob& job)
{
    QSignalSpy done(&job, &ArchiveJob::finished);
    if (!done.wait(60000))
        return {};
    return done.first().first().value<ArchiveJobResult>();
}

} // namespace

// Registers Choices with the meta-type system; QTest::addColumn<Choices> and QFETCH need this to
// carry it in data rows.
Q_DECLARE_METATYPE(BackupPlan::Choices)

class TestBackupPlan : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // The title lists the selected parts in a fixed order and ends with the date as MM-DD-YY, so 9
    // March 2026 becomes 03-09-26. A current-user backup puts in the macro file name without its
    // last extension, so "Dr.Smith.dxm" gives "Dr.Smith". Only the row that selects nothing leaves
    // the start button disabled.
    void titleAndEnabling_data()
    {
        QTest::addColumn<Choices>("choices");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        QTest::newRow("everything") << make(Macros::AllUsers, true, true) << true
                                    << "Medrova All Macros PtData Config 03-09-26.bck";
        QTest::newRow("current user's macros")
            << make(Macros::CurrentUser, false, false) << true << "Medrova Dr.Smith Macros 03-09-26.bck";
        QTest::newRow("patient data alone")
            << make(Macros::None, false, true) << true << "Medrova PtData 03-09-26.bck";
        QTest::newRow("configuration alone")
            << make(Macros::None, true, false) << true << "Medrova Config 03-09-26.bck";
        QTest::newRow("nothing") << make(Macros::None, false, false) << false << "Medrova 03-09-26.bck";
    }
    // Every row uses the same macro file name and date, so only the choices change the result.
    void titleAndEnabling()
    {
        QFETCH(Choices, choices);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        QCOMPARE(startEnabled(choices), enabled);
        QCOMPARE(archiveTitle(choices, "Dr.Smith.dxm", QDate(2026, 3, 9)), title);
    }

    // The files are found however their names are spelt on disk; a file that is missing is named.
    void filesAreFoundWithoutRegardToCaseAndMissingOnesNamed()
    {
        TempProgramDir dir;
        // Jones names Smith's file in other case. The expected list holds Smith.dxm once, so two
        // users sharing one file put it in the backup only once.
        Users::save({"Smith", "Jones", "Brown"});
        IniWriteText("Smith", "MacroFile", "smith.dxm");
        IniWriteText("Jones", "MacroFile", "SMITH.DXM"); // shares Smith's file
        // Brown has none: the program's default macro file is his.
        writeFile(dir.file("Smith.dxm"), "s");
        writeFile(dir.file("dx.DXM"), "d");
        writeFile(dir.file("patient.BIN"), "p");
        writeFile(dir.file("CustomDictionary.txt"), "word\n");

        // Paths come back with their spelling on disk, in the order macros, patient data, then
        // configuration. Main.ini appears although this test never writes it, because the
        // IniWriteText calls above leave a settings file in the folder. The current user's file
        // Mine.dxm and the two patient files that were never written are reported in missing
        // instead.
        const FileList all = backupFiles(make(Macros::AllUsers, true, true), "Mine.dxm");
        QCOMPARE(fileNamesOf(all.paths),
                 QStringList({"Smith.dxm", "dx.DXM", "patient.BIN", "Main.ini", "CustomDictionary.txt"}));
        QCOMPARE(all.missing, QStringList({"Mine.dxm", "PtHistory.bin", "Inserts.bin"}));
        for (const QString& p : all.paths)
            QVERIFY2(QFileInfo(p).isFile(), qPrintable(p));

        // "SMITH.dxm" still finds Smith.dxm on disk. With only the current user's macros chosen,
        // no data or configuration file is added.
        const FileList mine = backupFiles(make(Macros::CurrentUser, false, false), "SMITH.dxm");
        QCOMPARE(fileNamesOf(mine.paths), QStringList({"Smith.dxm"}));
        QVERIFY(mine.missing.isEmpty());
    }

    // The archive copies date from 2025. Patient.bin on disk is from 2020, so it is older and
    // rmNewer would replace it. PtHistory.bin is from 2026, so it is newer than the archive copy
    // and is not kept in that mode. With rmAll both files are kept, and with rmNoOverwrite neither
    // is.
    void preRestoreCopyKeepsWhatTheRestoreWouldReplace_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("all") << int(rmAll) << QStringList({"Patient.bin", "PtHistory.bin"});
        QTest::newRow("newer") << int(rmNewer) << QStringList({"Patient.bin"});
        QTest::newRow("no overwrite") << int(rmNoOverwrite) << QStringList();
    }
    void preRestoreCopyKeepsWhatTheRestoreWouldReplace()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, kept);
        TempProgramDir dir;
        const QDateTime old(QDate(2020, 1, 1), QTime(10, 0));
        const QDateTime recent(QDate(2026, 1, 1), QTime(10, 0));
        writeFile(dir.file("Patient.bin"), "current patients", old);
        writeFile(dir.file("PtHistory.bin"), "current histories", recent);
        ArchiveContents contents;
        contents.hasFileList = true;
        contents.fileCount = 3;
        // The archive's copies date from 2025; a third file it holds is not here.
        const qint32 stored = PackedDate::pack(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
        // Dx.dxm is listed in the archive but not written to disk, so it never appears among the
        // files to be replaced.
        for (const char* name : {"Patient.bin", "PtHistory.bin", "Dx.dxm"})
            contents.files.append({QDir::cleanPath(dir.file(name)), stored, 10});
        // Nothing outside the program directory is ever counted.
        contents.files.append({"/etc/passwd", stored, 10});

        // With no target folder given, the program folder is the target.
        const QStringList files = filesToBeReplaced(contents, TRestoreMode(mode));
        QCOMPARE(fileNamesOf(files), kept);
        // The folder name comes from the timestamp: 2026-03-09 14:05:07 gives
        // pre-restore-20260309-140507 under backup. An empty list makes no copy and returns an
        // empty string.
        const QString folder = savePreRestoreCopy(files, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)));
        if (kept.isEmpty()) {
            QVERIFY(folder.isEmpty());
            return;
        }
        QCOMPARE(folder, QDir::cleanPath(dir.file("backup/pre-restore-20260309-140507")));
        QCOMPARE(readAll(folder + "/Patient.bin"), QByteArray("current patients"));
        // A second copy in the same second goes to a folder of its own.
        const QString second = savePreRestoreCopy(files, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)));
        // The same second is already taken, so "-2" is added to the name rather than overwriting
        // the first copy.
        QCOMPARE(second, folder + "-2");
    }

    // An archive that stores "patient.bin" replaces "Patient.bin", and the copy keeps the old one.
    void restoreReplacesTheFileSpeltInOtherCase()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        QTemporaryDir elsewhere;
        // The archive is built from a file outside the program folder whose name is spelt in lower
        // case.
        writeFile(elsewhere.filePath("patient.bin"), "from the archive");
        writeFile(dir.file("Patient.bin"), "here before");
        ArchiveJob job;
        ArchiveJob::BackupRequest b;
        b.files = {elsewhere.filePath("patient.bin")};
        b.archivePath = elsewhere.filePath("x.bck");
        QVERIFY(job.startBackup(b));
        QVERIFY(runJob(job).ok);

        TBackupFile reader;
        const auto contents = reader.ReadArchiveContents(elsewhere.filePath("x.bck"));
        QVERIFY(contents);
        // The archive entry "patient.bin" matches Patient.bin on disk, and the returned path keeps
        // the spelling found on disk.
        const QStringList replaced = filesToBeReplaced(*contents, rmAll, dir.path());
        QCOMPARE(replaced, QStringList({QDir::cleanPath(dir.file("Patient.bin"))}));
        // A restore into a folder of its own replaces nothing of the program's.
        QVERIFY(filesToBeReplaced(*contents, rmAll, elsewhere.path()).isEmpty());
        // The copy is taken before the restore, so it must still hold the old contents checked at
        // the end.
        const QString copy = savePreRestoreCopy(replaced, QDateTime(QDate(2026, 3, 9), QTime(9, 0)));

        QVERIFY(job.startRestore({elsewhere.filePath("x.bck"), dir.path(), rmAll, QString()}));
        const ArchiveJobResult r = runJob(job);
        QVERIFY(r.ok);
        QCOMPARE(r.files, 1);
        QCOMPARE(readAll(dir.file("Patient.bin")), QByteArray("from the archive"));
        // No lower-case twin is created next to the file; the restore wrote into the file already
        // there.
        QVERIFY(!QDir(dir.path()).entryList(QDir::Files).contains("patient.bin"));
        QCOMPARE(readAll(copy + "/Patient.bin"), QByteArray("here before"));
    }

    void archiveWithoutFileListKeepsEveryDataFile()
    {
        TempProgramDir dir;
        writeFile(dir.file("Patient.bin"), "p");
        writeFile(dir.file("Dr.dxm"), "d");
        writeFile(dir.file("medrova"), "the program itself is not data");
        // An archive with no file list cannot say what it holds, so every data file in the folder
        // counts as replaceable. The executable "medrova" is not a data file and is left out.
        const QStringList files = filesToBeReplaced(ArchiveContents{}, rmAll);
        QVERIFY(files.contains(QDir::cleanPath(dir.file("Patient.bin"))));
        QVERIFY(files.contains(QDir::cleanPath(dir.file("Dr.dxm"))));
        QVERIFY(!files.contains(QDir::cleanPath(dir.file("medrova"))));
    }

    void dialogTexts()
    {
        ArchiveContents c;
        c.title = "Medrova PtData 03-09-26.bck";
        c.fileCount = 2;
        c.total = 3000;
        c.hasFileList = true;
        const qint32 date = PackedDate::pack(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        c.files = {{"/p/PtHistory.bin", date, 1000}, {"/p/Patient.bin", date, 2000}};
        // 3000 bytes in total is shown as "3 KB". The file lines are sorted by path, so
        // Patient.bin comes first although it is second in files. Dates are written month/day/year
        // without leading zeros.
        QCOMPARE(contentLine(c), QString("Content: 2 files, 3 KB total"));
        QCOMPARE(fileLines(c), QStringList({"/p/Patient.bin from 3/9/2026, 2000 bytes",
                                            "/p/PtHistory.bin from 3/9/2026, 1000 bytes"}));
        // With no title and no file list, the content line is empty and a single notice line takes
        // the place of the file lines.
        c.title.clear();
        c.hasFileList = false;
        QCOMPARE(contentLine(c), QString());
        QCOMPARE(fileLines(c), QStringList({"No extended file information in this archive"}));

        // These checks cover success with a compression rate, the no-changes case, and failure.
        // Missing file names are appended after a CRLF.
        QCOMPARE(backupResultText(true, 3, false, 71, {}),
                 QString("Backup sucessful. Compression rate = 71 %"));
        QCOMPARE(backupResultText(false, 0, true, 0, {}),
                 QString("No files had changed so none were backed up"));
        QCOMPARE(backupResultText(false, 0, false, 0, {}), QString("Backup failed or aborted"));
        QVERIFY(backupResultText(true, 1, false, 50, {"Inserts.bin"}).endsWith("\r\nInserts.bin"));
        QCOMPARE(restoreResultText(true, 2, 3, {}),
                 QString("Restore successfully finished, 2 files of 3 restored"));
        QCOMPARE(restoreResultText(false, 0, 3, {}), QString("Restore failed or user has canceled"));
        // Below 100 percent the label shows the file name; at 100 percent it shows the writing
        // text.
        QCOMPARE(progressLabel("/p/Patient.bin", 40), QString("Patient.bin"));
        QCOMPARE(progressLabel("/p/Patient.bin", 100), QString("Writing to Disk ...... "));
        QCOMPARE(nextDiskText(2), QString("Please insert disk 2 and click OK to continue"));
        // When the first flag is set the target is an empty string. Otherwise the typed folder is
        // trimmed, and a blank folder gives nullopt.
        QCOMPARE(restoreTarget(true, "/x"), std::optional<QString>(QString()));
        QCOMPARE(restoreTarget(false, "  /x  "), std::optional<QString>("/x"));
        QCOMPARE(restoreTarget(false, "   "), std::nullopt);
    }

    void reminder_data()
    {
        // A last backup made today is due only with interval 1. One made yesterday is due with
        // interval 2. With no key, interval 101 is due and 102 is not. An unreadable date counts
        // as due, and a date in the future counts as not due.
        QTest::addColumn<QString>("lastBackup"); // empty: no key
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("due");
        QTest::newRow("today, interval 1") << "3/9/2026" << 1 << true;
        QTest::newRow("today, interval 2") << "3/9/2026" << 2 << false;
        QTest::newRow("yesterday, interval 2") << "3/8/2026" << 2 << true;
        QTest::newRow("no key, interval 101") << "" << 101 << true;
        QTest::newRow("no key, interval 102") << "" << 102 << false;
        QTest::newRow("unreadable date") << "soon" << 30 << true;
        QTest::newRow("in the future") << "3/20/2026" << 1 << false;
    }
    void reminder()
    {
        QFETCH(QString, lastBackup);
        QFETCH(int, interval);
        QFETCH(bool, due);
        TempProgramDir dir;
        if (!lastBackup.isEmpty())
            IniWriteText("Smith", "LastBackup", lastBackup);
        IniWriteNumber("Smith", "BackupInterval", interval);
        QCOMPARE(backupDue("Smith", QDate(2026, 3, 9)), due);
        recordBackup("Smith", QDate(2026, 3, 9));
        // Once today is recorded, the reminder is due again the same day only when the interval is
        // 1 or less, matching the first two rows.
        QCOMPARE(backupDue("Smith", QDate(2026, 3, 9)), interval <= 1);
    }

    // Closing the tables puts journaled changes into the files; reopening reads what is on disk.
    void tablesCloseAndReopenAroundARestore()
    {
        RegisterFixture f;
        f.dm.setBackgroundSaveFrom(0); // every change is journaled first
        f.addPatient("Adams", "Ann");
        // Adams is saved to the file here. Baker and the Cough entry stay only in the journal
        // until the close below.
        f.dm.finishSaves();
        f.addPatient("Baker", "Bob");
        f.addDx("Cough", "Resp", "A cough.");
        f.dm.closeForRestore();
        // Patient and Dx are closed while Category stays open; closeForRestore does not close
        // every table.
        QVERIFY(!f.dm.kbmTablePatient().isActive());
        QVERIFY(!f.dm.kbmTableDx().isActive());
        QVERIFY(f.dm.kbmTableCategory().isActive());
        // The journal file is gone after the close, so its changes were written into Patient.bin.
        QVERIFY(!QFileInfo::exists(TableJournal::pathFor(f.dir.file("Patient.bin"))));
        // These bytes hold both Adams and Baker and are written back later to stand for the state
        // before the restore.
        const QByteArray written = readAll(f.dir.file("Patient.bin"));

        // Another register takes its place, as a restore would put it there.
        {
            // A separate table with the same field and index definitions, holding one row, is
            // saved compressed over Patient.bin.
            Table other("other");
            other.setFieldDefs(TDataModule1::patientFields());
            other.setIndexDefs(TDataModule1::patientIndexes());
            other.createTable();
            other.insert();
            other.setValue("LastName", "Cole");
            other.setValue("FirstName", "Cid");
            other.setValue("ID", 7);
            other.post();
            other.saveToFile(f.dir.file("Patient.bin"), FileForm::Compressed);
        }
        f.dm.reopenAfterRestore();
        Table& t = f.dm.kbmTablePatient();
        QVERIFY(t.isActive());
        // One row shows that the reopen read the file on disk rather than the table kept in
        // memory. The Dx count of one shows that the journaled Cough entry survived the close.
        QCOMPARE(t.totalRowCount(), 1);
        QCOMPARE(t.text("LastName"), QString("Cole"));
        QCOMPARE(f.dm.kbmTableDx().totalRowCount(), 1);

        // Before the restore the file held both patients.
        QFile::remove(f.dir.file("Patient.bin"));
        // Puts the saved two-patient file back, so the next reopen must find both Adams and Baker.
        writeFile(f.dir.file("Patient.bin"), written);
        f.dm.closeForRestore();
        f.dm.reopenAfterRestore();
        QCOMPARE(f.dm.kbmTablePatient().totalRowCount(), 2);
        // A post after the reload is saved as before.
        f.addPatient("Dunn", "Dee");
        f.dm.finishSaves();
        f.dm.closeForRestore();
        f.dm.reopenAfterRestore();
        // Three rows show that Dunn, posted after a reload, reached the file before the close.
        QCOMPARE(f.dm.kbmTablePatient().totalRowCount(), 3);
    }

    // A backup that fails or is cancelled leaves an earlier archive of the same name as it was.
    void failedBackupKeepsTheEarlierArchive()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        writeFile(dir.file("Patient.bin"), QByteArray(200000, 'p'));
        const QString archive = dir.file("out/a.bck");
        QDir().mkpath(dir.file("out"));
        ArchiveJob job;
        ArchiveJob::BackupRequest r;
        r.files = {dir.file("Patient.bin")};
        r.archivePath = archive;
        r.title = "first";
        QVERIFY(job.startBackup(r));
        // A second start while a run is still going is refused.
        QVERIFY(!job.startBackup(r)); // one run at a time
        ArchiveJobResult first = runJob(job);
        QVERIFY(first.ok);
        QCOMPARE(first.files, 1);
        const QByteArray good = readAll(archive);
        QVERIFY(!good.isEmpty());

        // The second run is cancelled at its first block: no archive of it replaces the first.
        const auto stop = connect(
            &job, &ArchiveJob::progress, &job, [&job] { job.cancel(); }, Qt::DirectConnection);
        // The connection above is direct, so cancel() runs in the thread that emits progress as
        // soon as the first progress is reported.
        r.title = "second";
        QVERIFY(job.startBackup(r));
        const ArchiveJobResult second = runJob(job);
        // Disconnecting stops the handler from cancelling any later run of this job.
        disconnect(stop);
        QVERIFY(!second.ok);
        QVERIFY(second.cancelled);
        // The earlier archive is byte for byte unchanged, and no .part file is left beside it.
        QCOMPARE(readAll(archive), good);
        QVERIFY(!QFileInfo::exists(archive + ".part"));
    }

    void restoreOfAMissingOrBrokenArchiveReportsIt_data()
    {
        // An empty value means the test writes no archive file at all.
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("truncated header") << QByteArray("\x05\x00", 2);
    }
    void restoreOfAMissingOrBrokenArchiveReportsIt()
    {
        QFETCH(QByteArray, bytes);
        TempProgramDir dir;
        ScriptedPrompter prompter;
        if (!bytes.isEmpty())
            writeFile(dir.file("x.bck"), bytes);
        ArchiveJob job;
        // An empty target folder is passed, and the test expects the same error whether the file
        // is missing or too short.
        QVERIFY(job.startRestore({dir.file("x.bck"), QString(), rmAll, QString()}));
        const ArchiveJobResult r = runJob(job);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QString("Cannot read archive"));
        QVERIFY(prompter.shown().isEmpty()); // the dialog shows it, not the worker
    }
};

MEDROVA_TEST_MAIN(TestBackupPlan)
#include "test_backup_plan.moc"
