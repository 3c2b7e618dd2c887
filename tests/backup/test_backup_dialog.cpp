/*
 * Exercises the backup and restore dialog over a running main window, with the fixture's prompter
 * answering from queued answers and file names and recording every message and file dialog shown.
 * DialogFixture opens a TBackupDialog on the form's workspace and picks options through child
 * widgets found by object name. It then starts a backup or restore, polls until running() turns
 * false and hands back the last message. The tests cover defaults and button enabling, one-file
 * and changed-only backups, restores elsewhere and over the program's files, multi-disk targets
 * with cancelling, an unreadable archive, the command-line tool and the shutdown reminder.
 */
#include "app/settings_store.h"
#include "backup/backup_dialog.h"
#include "backup/backup_file.h"
#include "notes/patient_pane.h"
#include "platform/dates.h"
#include "support/main_window_fixture.h"
#include "support/modal_steps.h"
#include "support/test_case.h"
#include "users/user_list.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QtTest>

namespace
{

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncate makes a short write, such as "changed since" over the 3 MB macro file, replace the
    // old content entirely, and the count check catches a partial write.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// 3 MB that do not compress: more than one removable disk holds.
void writeNoise(const QString& path, quint32 seed)
{
    // 3 * 1024 * 1024 = 3145728 bytes are filled as 786432 words by a seeded generator, so each
    // seed gives the same bytes on every run.
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    writeFile(path, noise);
}

// A missing object name stops the whole run with qFatal, since every caller dereferences the
// result at once.
template <class W> W* child(QWidget& parent, const char* name)
{
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QString today()
{
    // Today's date in the form used for file names, as it appears in the dialog's proposed archive
    // name.
    return Dates::fileNameDate(Clock::current().today());
}

// A dialog over the running program, and a folder for the archives outside the program directory.
struct DialogFixture : MainWindowFixture {
    QTemporaryDir archives;
    std::unique_ptr<TBackupDialog> dialog;

    DialogFixture() { open(); }
    void open()
    {
        // Each call replaces the previous dialog.
        dialog = std::make_unique<TBackupDialog>(form->workspace(), dm, form.get());
        dialog->show();
    }
    QString archive(const QString& name) const { return archives.path() + "/" + name; }
    // Radio buttons are clicked and check boxes set by object name, and onlyChanged picks between
    // OnlyChangedFiles and AllSelectedFiles.
    void choose(const char* macros, bool config, bool ptData, bool onlyChanged = false)
    {
        child<QRadioButton>(*dialog, macros)->click();
        child<QCheckBox>(*dialog, "ProgramConfiguration")->setChecked(config);
        child<QCheckBox>(*dialog, "PatientSpecificData")->setChecked(ptData);
        child<QRadioButton>(*dialog, onlyChanged ? "OnlyChangedFiles" : "AllSelectedFiles")->click();
    }
    // Polls with event processing for up to 60000 ms, so the run can progress and finish between
    // checks.
    void waitForRun() const { QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 60000); }
    // Backs up to `name` in the archive folder; the last message the run showed.
    QString backup(const QString& name)
    {
        // The archive name is queued before the click because the dialog asks for it during
        // BtnBackupClick.
        prompter.queueText(archive(name));
        dialog->BtnBackupClick();
        waitForRun();
        // An empty string means the run showed no message at all.
        return prompter.shown().isEmpty() ? QString() : prompter.shown().last().text;
    }
    void selectArchive(const QString& name)
    {
        // Pointing the dialog at the archive folder fills the Archives list, where exactly one
        // item must carry the name.
        dialog->setArchiveFolder(archives.path());
        auto* list = child<QListWidget>(*dialog, "Archives");
        const auto items = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
    }
    QString restore()
    {
        dialog->BtnRestoreClick();
        waitForRun();
        return prompter.shown().isEmpty() ? QString() : prompter.shown().last().text;
    }
    // Counts the rows the patient pane shows, as opposed to the table's own totalRowCount.
    int patientRows() const { return form->patientPane()->grid()->scrollingView()->model()->rowCount(); }
};

} // namespace

class TestBackupDialog : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithItsDefaultsAndEnablesByTheChoices()
    {
        DialogFixture f;
        TBackupDialog& d = *f.dialog;
        QVERIFY(child<QRadioButton>(d, "AllUsersMacros")->isChecked());
        QVERIFY(child<QCheckBox>(d, "ProgramConfiguration")->isChecked());
        QVERIFY(child<QCheckBox>(d, "PatientSpecificData")->isChecked());
        QVERIFY(child<QRadioButton>(d, "AllSelectedFiles")->isChecked());
        QVERIFY(child<QCheckBox>(d, "Compress")->isChecked());
        QVERIFY(child<QRadioButton>(d, "ModeAll")->isChecked());
        QVERIFY(child<QRadioButton>(d, "OriginalPath")->isChecked());
        // The target path starts as the program folder and stays disabled while OriginalPath is
        // chosen.
        QCOMPARE(QDir::cleanPath(child<QLineEdit>(d, "TargetPath")->text()), QDir::cleanPath(f.dir.path()));
        QVERIFY(!child<QLineEdit>(d, "TargetPath")->isEnabled());

        auto* backup = child<QPushButton>(d, "BtnBackup");
        auto* restore = child<QPushButton>(d, "BtnRestore");
        // With no macros, no configuration and no patient data chosen, both buttons are disabled.
        f.choose("NoUserMacros", false, false);
        QVERIFY(!backup->isEnabled());
        QVERIFY(!restore->isEnabled());
        d.BtnBackupClick(); // nothing to do: no dialog, no message
        QVERIFY(f.prompter.shown().isEmpty());
        // Patient data alone enables both buttons, and the current user's macros alone enable
        // backup.
        f.choose("NoUserMacros", false, true);
        QVERIFY(backup->isEnabled());
        QVERIFY(restore->isEnabled());
        f.choose("CurrentUserMacros", false, false);
        QVERIFY(backup->isEnabled());

        // Choosing OtherPath enables the path field and its browse button.
        child<QRadioButton>(d, "OtherPath")->click();
        QVERIFY(child<QLineEdit>(d, "TargetPath")->isEnabled());
        QVERIFY(child<QPushButton>(d, "BtnBrowseTarget")->isEnabled());
    }

    // "Current User's Macros": the macro file alone, its name in the title; a folder backup is one file.
    void currentUsersMacrosMakeOneArchiveFile()
    {
        DialogFixture f;
        f.addDx("Cough", "Resp", "A cough.");
        f.choose("CurrentUserMacros", false, false);
        // The title and proposed file name are "Medrova Dx Macros ", today's file-name date, then
        // ".bck".
        const QString title = "Medrova Dx Macros " + today() + ".bck";
        // The first 37 characters are the fixed success text, and the compression rate follows
        // them.
        QCOMPARE(f.backup("a.bck").left(37), QString("Backup sucessful. Compression rate = "));
        // The file dialog opened in the program folder with this caption, proposed name and
        // suffix.
        QCOMPARE(f.prompter.fileDialogs().last().caption, QString("Create Backup"));
        QCOMPARE(f.prompter.fileDialogs().last().fileName, title);
        QCOMPARE(f.prompter.fileDialogs().last().defaultSuffix, QString("bck"));
        QCOMPARE(QDir::cleanPath(f.prompter.fileDialogs().last().folder), QDir::cleanPath(f.dir.path()));

        QCOMPARE(QDir(f.archives.path()).entryList(QDir::Files), QStringList({"a.bck"}));
        TBackupFile reader;
        const auto contents = reader.ReadArchiveContents(f.archive("a.bck"));
        QVERIFY(contents);
        QCOMPARE(contents->title, title);
        QCOMPARE(contents->fileCount, 1);
        QCOMPARE(contents->files.size(), 1);
        QCOMPARE(QFileInfo(contents->files[0].path).fileName(), QString("Dx.dxm"));

        // The restore page shows it.
        f.selectArchive("a.bck");
        QCOMPARE(child<QLabel>(*f.dialog, "ArchiveTitle")->text(), title);
        QVERIFY(child<QLabel>(*f.dialog, "ArchiveContent")->text().startsWith("Content: 1 files, "));
        QCOMPARE(child<QListWidget>(*f.dialog, "ArchiveFiles")->count(), 1);
    }

    void secondOnlyChangedBackupFindsNothing()
    {
        DialogFixture f;
        f.addPatient("Adams", "Ann");
        f.addDx("Cough", "Resp", "A cough.");
        // finishSaves comes before each backup so the files on disk hold the new records.
        f.dm.finishSaves();
        f.choose("AllUsersMacros", true, true, true);
        const QString first = f.backup("first.bck");
        QVERIFY2(first.startsWith("Backup sucessful."), qPrintable(first));
        // Inserts.bin has never been written: the result says so.
        QVERIFY2(first.endsWith("\r\nInserts.bin"), qPrintable(first));

        // The count taken before the second click shows that the click adds exactly one message.
        const int asked = f.prompter.shown().size();
        f.dialog->BtnBackupClick(); // no file name is asked for: there is nothing to write
        QCOMPARE(f.prompter.shown().size(), asked + 1);
        QVERIFY(f.prompter.shown().last().text.startsWith("No files had changed so none were backed up"));
        // No new archive appears beside first.bck.
        QCOMPARE(QDir(f.archives.path()).entryList(QDir::Files), QStringList({"first.bck"}));

        // A changed file is taken again, and only it.
        f.addPatient("Baker", "Bob");
        f.dm.finishSaves();
        QVERIFY(f.backup("second.bck").startsWith("Backup sucessful."));
        TBackupFile reader;
        const auto contents = reader.ReadArchiveContents(f.archive("second.bck"));
        QVERIFY(contents);
        QCOMPARE(contents->fileCount, 1);
        // Only Patient.bin changed since first.bck, so the second archive holds it alone.
        QCOMPARE(QFileInfo(contents->files[0].path).fileName(), QString("Patient.bin"));
    }

    // "Other path:" writes by file name there, leaves the program's files alone and still
    // reloads the tables from them.
    void restoreToOtherPathLeavesTheProgramFilesAlone()
    {
        DialogFixture f;
        f.addPatient("Adams", "Ann");
        f.dm.finishSaves();
        f.choose("NoUserMacros", false, true);
        QVERIFY(f.backup("pt.bck").startsWith("Backup sucessful."));
        f.addPatient("Baker", "Bob");
        f.dm.finishSaves();
        // The program's Patient.bin, now holding a second patient, which the restore elsewhere
        // must leave untouched.
        const QByteArray live = readAll(f.dir.file("Patient.bin"));

        f.selectArchive("pt.bck");
        // An open note blocks the restore with its own message.
        f.form->workspace().setActiveNote(true, "Untitled");
        QCOMPARE(f.restore(), QString("Please close the open notes before restoring."));
        f.form->workspace().setActiveNote(false, QString());
        // A patient record in edit blocks it too, and cancelling the edit clears that.
        QVERIFY(f.dm.kbmTablePatient().edit());
        QCOMPARE(f.restore(), QString("Please save or cancel the record being edited before restoring."));
        f.dm.kbmTablePatient().cancel();
        child<QRadioButton>(*f.dialog, "OtherPath")->click();
        // A target made only of spaces counts as empty.
        child<QLineEdit>(*f.dialog, "TargetPath")->setText("   ");
        QCOMPARE(f.restore(), QString("Please enter a target path"));
        // None of the refusals closed the patient table.
        QVERIFY(f.dm.kbmTablePatient().isActive());

        QTemporaryDir other;
        child<QLineEdit>(*f.dialog, "TargetPath")->setText(other.path());
        QStringList stored;
        TBackupFile reader;
        const auto contents = reader.ReadArchiveContents(f.archive("pt.bck"));
        QVERIFY(contents);
        // The stored file names are gathered to match against what lands in the other folder.
        for (const auto& id : contents->files)
            stored << QFileInfo(id.path).fileName();
        QVERIFY(stored.contains("Patient.bin"));
        QCOMPARE(f.restore(),
                 QString("Restore successfully finished, %1 files of %1 restored").arg(stored.size()));
        // entryList with QDir::Name comes back sorted, so the stored names are sorted to match.
        stored.sort();
        QCOMPARE(QDir(other.path()).entryList(QDir::Files, QDir::Name), stored);
        // The live Patient.bin is unchanged, no pre-restore copy is made, and the pane still shows
        // both patients.
        QCOMPARE(readAll(f.dir.file("Patient.bin")), live);
        QCOMPARE(QDir(f.dir.file("backup")).entryList({"pre-restore-*"}, QDir::Dirs), QStringList());
        QVERIFY(f.dm.kbmTablePatient().isActive());
        QCOMPARE(f.patientRows(), 2);
    }

    // Over the original files: the restored rows show at once, the replaced files are kept.
    void restoreToOriginalPathShowsTheRestoredRowsAndKeepsTheReplacedFiles()
    {
        DialogFixture f;
        f.addPatient("Adams", "Ann");
        f.addPatient("Baker", "Bob");
        f.addDx("Cough", "Resp", "A cough.");
        f.dm.finishSaves();
        // Current user's macros plus patient data, so both the patient and Dx tables come from the
        // archive.
        f.choose("CurrentUserMacros", false, true);
        QVERIFY(f.backup("two.bck").startsWith("Backup sucessful."));
        f.addPatient("Cole", "Cid");
        f.addDx("Fever", "General", "A fever.");
        f.dm.finishSaves();
        // Three patients and two Dx entries are live before the restore.
        QCOMPARE(f.patientRows(), 3);

        f.selectArchive("two.bck");
        TBackupFile reader;
        // This is the file count stored in the archive, which the success message repeats.
        const int stored = reader.ReadArchiveContents(f.archive("two.bck"))->fileCount;
        const QString text = f.restore();
        QVERIFY2(
            text.startsWith(QString("Restore successfully finished, %1 files of %1 restored").arg(stored)),
            qPrintable(text));
        // The tables and the pane are back to the archive's two patients and one Dx entry.
        QCOMPARE(f.dm.kbmTablePatient().totalRowCount(), 2);
        QCOMPARE(f.patientRows(), 2);
        QCOMPARE(f.dm.kbmTableDx().totalRowCount(), 1); // the presentations are the archive's too

        // Exactly one pre-restore-* folder under backup holds the replaced files, and the message
        // names it with native separators.
        const QStringList copies = QDir(f.dir.file("backup")).entryList({"pre-restore-*"}, QDir::Dirs);
        QCOMPARE(copies.size(), 1);
        const QString copy = f.dir.file("backup/" + copies[0]);
        QVERIFY(text.contains(QDir::toNativeSeparators(copy)));
        Table kept("kept");
        // The kept Patient.bin, loaded as a compressed table, still has the three patients from
        // before the restore.
        kept.loadFromFile(copy + "/Patient.bin", FileForm::Compressed);
        QCOMPARE(kept.totalRowCount(), 3);
        // PtHistory.bin is in the copy exactly when the program folder has one.
        QCOMPARE(QFileInfo::exists(copy + "/PtHistory.bin"), QFileInfo::exists(f.dir.file("PtHistory.bin")));

        // Posts after the restore are saved as before.
        f.addPatient("Dunn", "Dee");
        f.dm.finishSaves();
        // The two restored patients plus Dunn make three rows.
        QCOMPARE(f.patientRows(), 3);
    }

    // A removable target asks for the next disk; meanwhile the dialog refuses to close, and
    // its close button cancels the run.
    void closeIsRefusedWhileRunningAndCancelStops()
    {
        DialogFixture f;
        QTemporaryDir floppy;
        // Recording the folder as drive A in the settings makes the backup to it a removable
        // target.
        IniWriteText("Drives", "A", floppy.path());
        // The 3 MB of noise in CustomDictionary.txt, backed up as program configuration, cannot
        // fit on one disk.
        writeNoise(f.dir.file("CustomDictionary.txt"), 7);
        f.choose("NoUserMacros", true, false);

        bool checked = false;
        // Called at every message, but only the disk prompt is checked, while the run is still
        // going.
        f.prompter.onMessage = [&] {
            if (!f.prompter.shown().last().text.startsWith("Please insert disk"))
                return;
            checked = true;
            QCOMPARE(f.prompter.shown().last().text,
                     QString("Please insert disk 2 and click OK to continue"));
            QCOMPARE(f.prompter.shown().last().buttons, Buttons::OkCancel);
            // During the prompt the run is live, the progress bar shows and the label names the
            // file being written.
            QVERIFY(f.dialog->running());
            QVERIFY(child<QProgressBar>(*f.dialog, "Progress")->isVisible());
            QCOMPARE(child<QLabel>(*f.dialog, "ProgressLabel")->text(), QString("CustomDictionary.txt"));
            // reject() and close() both leave the dialog open while it runs.
            f.dialog->reject();
            f.dialog->close();
            QVERIFY(f.dialog->isVisible());
            auto* close = child<QPushButton>(*f.dialog, "BtnClose");
            // The close button reads &Cancel during a run, and clicking it cancels without
            // closing.
            QCOMPARE(close->text(), QString("&Cancel"));
            close->click();
            QVERIFY(f.dialog->isVisible());
        };
        f.prompter.queueAnswer(Answer::Ok); // disk 2 is in; the cancel stops the run anyway
        f.prompter.queueText(floppy.filePath("big.bck"));
        f.dialog->BtnBackupClick();
        f.waitForRun();
        f.prompter.onMessage = nullptr;
        const QString text = f.prompter.shown().last().text;
        QVERIFY(checked);
        QVERIFY2(text.startsWith("Backup failed or aborted\r\n"), qPrintable(text));
        // The first volume stays under 1400000 bytes, far below the 3 MB written.
        QVERIFY(QFileInfo(floppy.filePath("big.bck")).size() < 1400000);
        // After the run the button reads &Close again, the bar hides, and reject() now closes.
        QCOMPARE(child<QPushButton>(*f.dialog, "BtnClose")->text(), QString("&Close"));
        QVERIFY(!child<QProgressBar>(*f.dialog, "Progress")->isVisible());
        f.dialog->reject();
        QVERIFY(!f.dialog->isVisible());
    }

    // An archive that cannot be read: the tables are open again before the failure is shown.
    void unreadableArchiveReloadsTheTablesFirst()
    {
        DialogFixture f;
        f.addPatient("Adams", "Ann");
        f.dm.finishSaves();
        // An 8-byte file that the dialog lists but cannot read as an archive.
        writeFile(f.archive("broken.bck"), QByteArray("\x10\x00\x00\x00Medr", 8));
        f.selectArchive("broken.bck");
        const int before = f.prompter.shown().size();
        bool reloadedFirst = false;
        // At the "Cannot read archive" message the table must already be active with its one row,
        // so the reload comes before the message.
        f.prompter.onMessage = [&] {
            if (f.prompter.shown().last().text == "Cannot read archive")
                reloadedFirst = f.dm.kbmTablePatient().isActive() && f.patientRows() == 1;
        };
        const QString text = f.restore();
        f.prompter.onMessage = nullptr;
        QVERIFY(reloadedFirst);
        QCOMPARE(text, QString("Restore failed or user has canceled"));
        // The error and then the final failure text are the only messages from this restore.
        QCOMPARE(f.prompter.texts().mid(before), QStringList({"Cannot read archive", text}));
        QCOMPARE(f.patientRows(), 1);
    }

    // A restore cancelled at the next disk leaves the file it was writing as it was.
    void cancelledRestoreLeavesNoHalfWrittenFile()
    {
        DialogFixture f;
        QTemporaryDir floppy;
        IniWriteText("Drives", "B", floppy.path());
        // 3 MB of noise becomes the macro file of a second user, so an all-users backup spans
        // three volumes in the drive B folder.
        writeNoise(f.dir.file("Big.dxm"), 11);
        Users::save({"Dr. Test", "Dr. Big"});
        IniWriteText("Dr. Big", "MacroFile", "Big.dxm");
        f.choose("AllUsersMacros", false, false);
        f.prompter.queueAnswer(Answer::Ok); // disk 2
        f.prompter.queueAnswer(Answer::Ok); // disk 3
        f.prompter.queueText(floppy.filePath("vol.bck"));
        f.dialog->BtnBackupClick();
        f.waitForRun();
        QVERIFY2(f.prompter.texts().last().startsWith("Backup sucessful."),
                 qPrintable(f.prompter.texts().last()));
        QVERIFY(QFileInfo::exists(floppy.filePath("vol.003")));

        // Changing Big.dxm after the backup shows whether the restore overwrote it.
        writeFile(f.dir.file("Big.dxm"), "changed since");
        f.dialog->setArchiveFolder(floppy.path());
        auto* list = child<QListWidget>(*f.dialog, "Archives");
        list->setCurrentRow(0);
        f.prompter.queueAnswer(Answer::Cancel); // disk 2 never comes
        const QString text = f.restore();
        // Cancelled at disk 2, Big.dxm keeps its changed text and both tables are open again.
        QCOMPARE(text.left(35), QString("Restore failed or user has canceled"));
        QCOMPARE(readAll(f.dir.file("Big.dxm")), QByteArray("changed since"));
        QVERIFY(f.dm.kbmTableDx().isActive());
        QVERIFY(f.dm.kbmTablePatient().isActive());
    }

    void toolListsAndRestoresADialogArchive()
    {
        DialogFixture f;
        f.addPatient("Adams", "Ann");
        f.dm.finishSaves();
        f.choose("NoUserMacros", true, true);
        QVERIFY(f.backup("all.bck").startsWith("Backup sucessful."));

        QProcess list;
        // The tool reads the dialog's archive when given the same program folder.
        list.start(MEDROVA_TOOL_PATH, {"--dir", f.dir.path(), "archive", "list", f.archive("all.bck")});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 0);
        const QString listed = QString::fromUtf8(list.readAllStandardOutput());
        QVERIFY2(listed.contains("Patient.bin") && listed.contains("Main.ini"), qPrintable(listed));

        QTemporaryDir out;
        QProcess restore;
        restore.start(MEDROVA_TOOL_PATH, {"--dir", f.dir.path(), "archive", "restore", f.archive("all.bck"),
                                          "--to", out.path()});
        QVERIFY(restore.waitForFinished(60000));
        QCOMPARE(restore.exitCode(), 0);
        // The restored Patient.bin matches the program's byte for byte.
        QCOMPARE(readAll(out.filePath("Patient.bin")), readAll(f.dir.file("Patient.bin")));
    }

    void reminderAtShutdown_data()
    {
        // With LastBackup today, an interval of 1 shows the reminder and an interval of 2 does
        // not.
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("asked");
        QTest::newRow("interval 1") << 1 << true;
        QTest::newRow("interval 2") << 2 << false;
    }
    void reminderAtShutdown()
    {
        QFETCH(int, interval);
        QFETCH(bool, asked);
        MainWindowFixture f; // LastBackup is today
        const QString user = f.form->workspace().currentUser();
        // The interval is stored under the current user's own section.
        IniWriteNumber(user, "BackupInterval", interval);
        // No is queued, so a shown reminder opens no dialog and the close still goes ahead.
        f.prompter.queueAnswer(Answer::No);
        QVERIFY(f.form->FormClose());
        QCOMPARE(f.prompter.texts().contains("Do you want to do a backup?"), asked);
    }

    // Yes opens the dialog; afterwards (as after the menu command) LastBackup is today.
    void backupDialogWritesTheLastBackupDate()
    {
        MainWindowFixture f;
        const QString user = f.form->workspace().currentUser();
        const QString todayText = Dates::shortDate(Clock::current().today());
        // An old date is written first so that the write of today's date is visible.
        IniWriteText(user, "LastBackup", "1/1/2020");
        // whenModal triggers the menu command and rejects the modal dialog when it appears, and
        // LastBackup is written even so.
        whenModal<TBackupDialog>([&] { f.form->action(Command::BackupOrRestore)->trigger(); },
                                 [](TBackupDialog* d) { d->reject(); });
        QCOMPARE(IniReadText(user, "LastBackup", ""), todayText);

        IniWriteText(user, "LastBackup", "1/1/2020");
        f.prompter.queueAnswer(Answer::Yes);
        whenModal<TBackupDialog>([&] { QVERIFY(f.form->FormClose()); },
                                 [](TBackupDialog* d) { d->reject(); });
        // The reminder is the only message the close showed.
        QCOMPARE(f.prompter.texts(), QStringList({"Do you want to do a backup?"}));
        QCOMPARE(IniReadText(user, "LastBackup", ""), todayText);
    }
};

MEDROVA_TEST_MAIN(TestBackupDialog)
#include "test_backup_dialog.moc"
