/*
 * Tests TDataModule1 in a temporary program directory: start-up and backup rotation, repair of
 * broken register files from copies, patient IDs and record checks, history rows removed with
 * their patient, filters, diagnosis rules, and how patient saves and their failures reach the disk
 * and the user. Each test changes tables through Table's insert, edit and post, then reads the
 * files directly. Patient saves may run on a worker, so tests call finishSaves() or shutDown()
 * before reading Patient.bin. A crash is imitated by copying the folder while work is still
 * pending and starting a new module on the copy. FixedClock and ScriptedPrompter make file names
 * and messages exact.
 */
#include "support/test_case.h"
#include "app/settings_store.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "store/data_module.h"
#include "store/lzh_container.h"
#include "store/record_rules.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Sex is set because a patient without it is refused by post(), as patientIdsAndChecks shows;
// QVERIFY here returns only from this helper.
void addPatient(TDataModule1& dm, const QString& last, const QString& first, int dob = 30000)
{
    Table& p = dm.kbmTablePatient();
    QVERIFY(p.insert());
    p.setValue("LastName", last);
    p.setValue("FirstName", first);
    p.setValue("DateOfBirth", double(dob));
    p.setValue("Sex", "Female");
    QVERIFY(p.post());
}
// The two ways a patient save goes: on the worker, or before post() returns.
void backgroundOrNot()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("in the background") << true;
    QTest::newRow("before post returns") << false;
}

// A started data module whose patient saves all go one way.
struct SavePathFixture {
    TempProgramDir dir;
    ScriptedPrompter prompter;
    TDataModule1 dm;
    explicit SavePathFixture(bool background)
    {
        // 1 << 30 is far above any table these tests build, so with background off every save
        // finishes before post() returns.
        dm.setBackgroundSaveFrom(background ? 0 : 1 << 30);
        dm.startUp();
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The program directory as a crash would leave it: every file as it stands at one moment.
void copyFolder(const QString& from, const QString& to)
{
    // Only plain files are copied, so backup/ and a directory made at Patient.$$$ are left out of
    // the copy.
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        QVERIFY(QFile::copy(fi.filePath(), to + "/" + fi.fileName()));
}

// Lists rows in the table's current order and filter, since rowCount() counts only visible rows.
QStringList names(Table& t, const char* field = "LastName")
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, t.fieldIndex(field)).toString();
    return out;
}

void addDx(TDataModule1& dm, const QString& dx, const QString& category = QString(),
           const QString& macro = QString())
{
    Table& t = dm.kbmTableDx();
    QVERIFY(t.insert());
    t.setValue("Dx", dx);
    t.setValue("Category", category);
    t.setValue("Macro", macro);
    // The post result is not checked, because dxRules also adds rows that post() discards.
    t.post();
}
// The patient table as its file holds it (plain on a first start, compressed later).
std::unique_ptr<Table> savedPatients(const QString& file)
{
    auto t = std::make_unique<Table>("saved");
    t->setFieldDefs(TDataModule1::patientFields());
    // The form is chosen by sniffing the bytes, since the same file can be plain after a first
    // start and compressed later.
    t->loadFromFile(file, LzhContainer::isCompressed(readAll(file)) ? FileForm::Compressed : FileForm::Plain);
    // NAME is made active after loading, so names() lists the saved rows in the same order the
    // module shows them.
    t->setActiveIndex("NAME");
    return t;
}
} // namespace

class TestDataModule : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Starts counts modulo five: starts 1 to 4 leave Backup/Starts at 1..4, and start 5 sets it to
    // 0 and copies Patient.bin into backup/Every5Starts.
    void firstStartAndRotation()
    {
        TempProgramDir dir;
        for (int start = 1; start <= 5; ++start) {
            TDataModule1 dm;
            QSignalSpy done(&dm, &TDataModule1::startUpFinished);
            dm.startUp();
            QCOMPARE(done.count(), 1);
            QVERIFY(QFileInfo(dir.file("backup/Every5Starts")).isDir());
            // The first start finds no register; every later start reads back the one patient
            // added during start 1.
            QCOMPARE(dm.kbmTablePatient().rowCount(), start == 1 ? 0 : 1);
            QCOMPARE(dm.kbmTablePtHistory().fieldCount(), 39);
            QCOMPARE(IniReadNumber("Backup", "Starts", -1), start % 5);
            QCOMPARE(QFile::exists(dir.file("backup/Every5Starts/Patient.bin")), start == 5);
            if (start == 1)
                addPatient(dm, "Smith", "Ann"); // posted at once, copied to backup/ next start
            dm.shutDown();
        }
        // The copy made at start 5 must match Patient.bin as it stands after all five shutdowns.
        QCOMPARE(readAll(dir.file("backup/Every5Starts/Patient.bin")), readAll(dir.file("Patient.bin")));
        QVERIFY(LzhContainer::isCompressed(readAll(dir.file("Patient.bin"))));
    }

    // Each way a register file can be found broken at start-up, from a folder where the last
    // start copied Smith's files to backup/ and Jones was added since.
    void repairBranches_data()
    {
        QTest::addColumn<QString>("broken");     // Patient.bin or PtHistory.bin: truncated, or "missing"
        QTest::addColumn<QString>("backupCopy"); // good, damaged, none
        QTest::addColumn<QString>("bak");        // good, damaged, none
        QTest::addColumn<bool>("repaired");
        QTest::newRow("damaged history, good backup copy") << "PtHistory.bin"
                                                           << "good"
                                                           << "none" << true;
        QTest::newRow("damaged register, backup copy damaged, good .bak") << "Patient.bin"
                                                                          << "damaged"
                                                                          << "good" << true;
        QTest::newRow("damaged register, no copy") << "Patient.bin"
                                                   << "none"
                                                   << "none" << false;
        QTest::newRow("damaged register, .bak damaged too") << "Patient.bin"
                                                            << "damaged"
                                                            << "damaged" << false;
        QTest::newRow("missing register, good backup copy") << "missing"
                                                            << "good"
                                                            << "none" << true;
    }
    // Builds the folder in three starts: Smith plus a history row; a start that only copies the
    // good files to backup/; then Jones. Then it breaks one file and arranges the backup copy and
    // .bak as the data row says.
    void repairBranches()
    {
        QFETCH(QString, broken);
        QFETCH(QString, backupCopy);
        QFETCH(QString, bak);
        QFETCH(bool, repaired);
        TempProgramDir dir;
        ScriptedPrompter prompter;
        FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 5)));
        Clock::install(&clock);
        // Restores the real clock on every exit, including early returns from QFETCH, QVERIFY or
        // QCOMPARE.
        struct Uninstall {
            ~Uninstall() { Clock::install(nullptr); }
        } uninstall;
        {
            TDataModule1 dm;
            dm.startUp();
            addPatient(dm, "Smith", "Ann");
            Table& h = dm.kbmTablePtHistory();
            h.insert();
            h.setValue("ID", 1);
            h.post();
            dm.shutDown();
        }
        {
            TDataModule1 dm;
            dm.startUp();
            dm.shutDown();
        } // copies the good files to backup/
        {
            TDataModule1 dm;
            dm.startUp();
            addPatient(dm, "Jones", "Bo");
            dm.shutDown();
        }
        // "missing" stands for Patient.bin removed, not damaged.
        const QString file = broken == "missing" ? "Patient.bin" : broken;
        const QString other = file == "Patient.bin" ? "PtHistory.bin" : "Patient.bin";
        const QString base = QFileInfo(file).completeBaseName();
        const QByteArray good = readAll(dir.file("backup/" + file));
        const QByteArray current = readAll(dir.file(file));
        const QByteArray otherBefore = readAll(dir.file(other));
        // The damaged form keeps the first half of the file's bytes. A damaged .bak further down
        // keeps only its first seven.
        const QByteArray damaged = current.left(current.size() / 2);
        if (broken == "missing")
            QVERIFY(QFile::remove(dir.file(file)));
        else
            writeFile(dir.file(file), damaged);
        if (backupCopy == "none")
            QVERIFY(QFile::remove(dir.file("backup/" + file)));
        else if (backupCopy == "damaged")
            writeFile(dir.file("backup/" + file), good.left(good.size() / 2));
        if (bak != "none")
            writeFile(dir.file(base + ".bak"), bak == "good" ? good : good.left(7));
        // Read before start-up, to show below that a repaired start leaves the rotation counter as
        // it was.
        const int starts = IniReadNumber("Backup", "Starts", -1);
        const QString stamp = "20261212-093005";
        // The fixed clock fixes the timestamp in the name the broken file is kept under.
        const QString aside = dir.file(base + ".damaged-" + stamp + ".bin");
        auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };

        // What reading the broken file says.
        QString reason = "Stream read error";
        if (file == "Patient.bin" && broken != "missing") {
            try {
                LzhContainer::decompressTable(damaged);
            } catch (const MedrovaError& e) {
                reason = e.text();
            }
        }
        TDataModule1 dm;
        // Without a good copy start-up must throw, naming the file, backup/ and .bak. The damaged
        // file stays untouched, a copy of it is kept aside, the other table is unchanged, and
        // nothing is shown.
        if (!repaired) {
            try {
                dm.startUp();
                QFAIL("start-up went on without a good copy");
            } catch (const MedrovaError& e) {
                QCOMPARE(
                    e.text(),
                    reason +
                        QString("\r\n\r\nThe file \"%1\" cannot be read, and neither \"%2\" nor "
                                "\"%3\" holds a good copy of it. Nothing was written over it; a copy "
                                "of it was kept as \"%4\".\r\nRestore the file from your last backup "
                                "archive (or put a good copy of it in its place), then start Medrova again.")
                            .arg(native(dir.file(file)), native(dir.file("backup/" + file)),
                                 native(dir.file(base + ".bak")), native(aside)));
            }
            QCOMPARE(readAll(dir.file(file)), damaged); // nothing written over it
            QCOMPARE(readAll(aside), damaged);
            QCOMPARE(readAll(dir.file(other)), otherBefore);
            QVERIFY(prompter.shown().isEmpty());
            return;
        }
        dm.startUp();
        // A repaired start still reports patientDataFailed, even though it carried on.
        QVERIFY(dm.patientDataFailed);
        QCOMPARE(IniReadNumber("Backup", "Starts", -1), starts); // the good copies stay as they are
        // Both tables come back from the copies, so that patients and histories match.
        QCOMPARE(names(dm.kbmTablePatient()), QStringList{"Smith"});
        QCOMPARE(dm.kbmTablePtHistory().rowCount(), 1);
        // After repair the file matches the good backup bytes, whichever source was used: a good
        // .bak was written from those same bytes.
        QCOMPARE(readAll(dir.file(file)), good);
        // The source named in the notice is .bak when it is good; otherwise it is the backup/
        // copy.
        const QString source = native(dir.file(bak == "good" ? base + ".bak" : "backup/" + file));
        // The table that was not broken is replaced as well, and its previous bytes are kept under
        // a .replaced- name.
        const QString otherAside =
            dir.file(QFileInfo(other).completeBaseName() + ".replaced-" + stamp + ".bin");
        QCOMPARE(readAll(otherAside), otherBefore);
        const QString otherNotice =
            QString("The file \"%1\" was replaced by its copy in \"%2\" as well, so that patients "
                    "and their histories match; the file it replaced was kept as \"%3\".")
                .arg(native(dir.file(other)), native(dir.file("backup/" + other)), native(otherAside));
        QString notice;
        if (broken == "missing") {
            notice = QString("The file \"%1\" was missing; its copy in \"%2\" was put in its place.")
                         .arg(native(dir.file(file)), source);
        } else {
            QCOMPARE(readAll(aside), damaged);
            notice = QString("The file \"%1\" could not be read (%2). It was kept as \"%3\", and its copy in "
                             "\"%4\" was "
                             "put in its place; changes made after that copy was taken are missing.")
                         .arg(native(dir.file(file)), reason, native(aside), source);
        }
        // History first, as the tables are opened.
        const QStringList expected =
            file == "PtHistory.bin" ? QStringList{notice, otherNotice} : QStringList{otherNotice, notice};
        // Both notices come through the prompter, and the first one is a warning.
        QCOMPARE(prompter.texts(), expected);
        QVERIFY(prompter.shown().front().type == MessageType::Warning);
    }

    void plainPatientFileIsConverted()
    {
        TempProgramDir dir;
        // With the ENCRYPTED flag off, the register is written in the plain form, which starts
        // with "TPF0".
        IniWriteFlag("PtDataFile", "ENCRYPTED", false);
        {
            TDataModule1 dm;
            dm.startUp();
            addPatient(dm, "Smith", "Ann");
            dm.shutDown();
        }
        QVERIFY(readAll(dir.file("Patient.bin")).startsWith("TPF0"));
        IniWriteFlag("PtDataFile", "ENCRYPTED", true);
        TDataModule1 dm;
        dm.startUp();
        // Turning the flag on makes the next start rewrite the plain file in the "@LHC" form,
        // keeping Smith and without reporting a data failure.
        QVERIFY(readAll(dir.file("Patient.bin")).startsWith("@LHC"));
        QCOMPARE(dm.kbmTablePatient().text("LastName"), QString("Smith"));
        QVERIFY(!dm.patientDataFailed);
    }

    void firstRegisterIsWrittenCompressed()
    {
        TempProgramDir dir;
        TDataModule1 dm;
        dm.startUp();
        addPatient(dm, "Smith", "Ann");
        // Waits for any queued save, so the bytes read next are the ones this post produced.
        dm.finishSaves();
        QVERIFY(readAll(dir.file("Patient.bin")).startsWith("@LHC"));
    }

    void patientIdsAndChecks()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        TDataModule1 dm;
        dm.startUp();
        Table& p = dm.kbmTablePatient();
        addPatient(dm, "Brown", "Al");
        // IDs count from 1 on an empty register.
        QCOMPARE(p.value("ID").toInt(), 1);
        addPatient(dm, "Adams", "Bo");
        p.locate({"ID"}, {2});
        p.edit();
        p.setValue("ID", 7);
        p.post();
        addPatient(dm, "Clark", "Cy");
        // After Adams' ID is changed from 2 to 7, the next new patient gets 8, one past the
        // highest ID in the table.
        QCOMPARE(p.value("ID").toInt(), 8);
        QVERIFY(prompter.shown().isEmpty());

        const QByteArray saved = readAll(dir.file("Patient.bin"));
        QVERIFY(p.insert());
        p.setValue("LastName", "Doe");
        p.setValue("FirstName", "Jane");
        p.setValue("DateOfBirth", 31000.0);
        p.setValue("Reminders", "lost");
        // Doe has no Sex, so post() fails with the invalid-patient warning. The row stays in
        // Insert state with its entered values, but Reminders is cleared.
        QVERIFY(!p.post());
        QCOMPARE(prompter.texts(), QStringList({RecordRules::invalidPatientWarning()}));
        QCOMPARE(p.state(), TableState::Insert);
        QCOMPARE(p.text("LastName"), QString("Doe"));
        QCOMPARE(p.value("DateOfBirth").toDouble(), 31000.0);
        QVERIFY(p.isNull("Reminders"));
        // Still 9 after the failed post, and Patient.bin is byte for byte what it was.
        QCOMPARE(p.value("ID").toInt(), 9); // computed afresh: the discarded row never reached the table
        QCOMPARE(readAll(dir.file("Patient.bin")), saved);
        p.setValue("Sex", "Female");
        QVERIFY(p.post());
        dm.finishSaves();
        QVERIFY(readAll(dir.file("Patient.bin")) != saved);

        const QByteArray before = readAll(dir.file("Patient.bin"));
        // With visitStamp on, clearing Sex posts without a new warning, and the file read right
        // after still equals the one before this edit.
        dm.visitStamp = true;
        p.edit();
        p.setValue("Sex", QVariant());
        QVERIFY(p.post());
        dm.visitStamp = false;
        QCOMPARE(prompter.texts().size(), 1);
        QCOMPARE(readAll(dir.file("Patient.bin")), before);
    }

    void deleteTakesTheHistoryRow()
    {
        TempProgramDir dir;
        TDataModule1 dm;
        dm.startUp();
        addPatient(dm, "Able", "A");
        addPatient(dm, "Baker", "B");
        Table& h = dm.kbmTablePtHistory();
        h.insert();
        h.setValue("ID", 1);
        h.post();
        const QByteArray history = readAll(dir.file("PtHistory.bin"));
        Table& p = dm.kbmTablePatient();
        QVERIFY(p.locate({"ID"}, {2}));
        // "Ab" is the remembered patient that the cursor goes to after a delete; Baker's delete
        // lands on Able.
        dm.rememberedPatient = {"Ab", "", 30000.0, ""};
        QVERIFY(p.deleteRow());
        QCOMPARE(readAll(dir.file("PtHistory.bin")), history); // Baker had no history row
        QCOMPARE(p.text("LastName"), QString("Able"));         // moved to the remembered patient
        // Able, ID 1, owns the only history row, so this delete empties the history table, and
        // finishSaves() lets the plain file show zero rows.
        QVERIFY(p.deleteRow());
        QCOMPARE(h.totalRowCount(), 0);
        dm.finishSaves();
        Table back("h");
        back.loadFromFile(dir.file("PtHistory.bin"), FileForm::Plain);
        QCOMPARE(back.totalRowCount(), 0);
    }

    void familyFilter_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("passes");
        // Case and a trailing Sr., Jr, III or IV are set aside on both sides, so O'Neil Sr.
        // matches O'NEIL, o'neil jr and O'Neil IV, and Smith Jr matches Smith III and Smith Sr.
        QTest::newRow("upper") << "O'Neil Sr." << "O'NEIL" << true;
        QTest::newRow("jr lower") << "O'Neil Sr." << "o'neil jr" << true;
        QTest::newRow("IV") << "O'Neil Sr." << "O'Neil IV" << true;
        // A longer family name fails: O'Neill against O'Neil, Smithers against Smith.
        QTest::newRow("longer name") << "O'Neil Sr." << "O'Neill" << false;
        QTest::newRow("Smith Jr / III") << "Smith Jr" << "Smith III" << true;
        QTest::newRow("Smith Jr / Sr.") << "Smith Jr" << "Smith Sr." << true;
        QTest::newRow("Smithers") << "Smith" << "Smithers" << false;
    }
    void familyFilter()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, row);
        QFETCH(bool, passes);
        QCOMPARE(RecordRules::familyMatches(row, remembered), passes);
    }

    void filterAndFirstNameFlag()
    {
        TempProgramDir dir;
        TDataModule1 dm;
        dm.startUp();
        addPatient(dm, "O'Neil", "Pat");
        addPatient(dm, "o'neil jr", "Sam");
        addPatient(dm, "O'Neill", "Pat");
        Table& p = dm.kbmTablePatient();
        dm.rememberedPatient.lastName = "O'Neil Sr.";
        dm.rememberedPatient.firstName = "pat";
        // Remembered "O'Neil Sr." keeps O'Neil and o'neil jr but not O'Neill, giving 2 rows.
        p.setFiltered(true);
        QCOMPARE(p.rowCount(), 2);
        dm.firstNameFilter = true;
        // The first-name flag takes effect only on refresh(); "pat" then leaves one of the two, so
        // first names are compared regardless of case.
        p.refresh();
        QCOMPARE(p.rowCount(), 1);
        addPatient(dm, "Zed", "Z"); // inserting clears the filter
        QVERIFY(!p.filtered());
    }

    void dxRules()
    {
        TempProgramDir dir;
        TDataModule1 dm;
        dm.startUp();
        QSignalSpy caption(&dm, &TDataModule1::diagnosisChanged);
        addDx(dm, "Gamma", "Heart", "text");
        addDx(dm, "Beta", "heart");
        const QByteArray saved = readAll(dir.file("Dx.dxm"));
        Table& dx = dm.kbmTableDx();
        QVERIFY(dx.insert());
        // A Dx row with Dx, Category and Macro all empty is dropped by post(), and Dx.dxm is not
        // rewritten.
        QVERIFY(!dx.post()); // all three empty: discarded
        QCOMPARE(dx.totalRowCount(), 2);
        QCOMPARE(readAll(dir.file("Dx.dxm")), saved);
        addDx(dm, "alpha", "Heart");
        QStringList order;
        for (int i = 0; i < dx.rowCount(); ++i)
            order << dx.valueAt(i, 0).toString();
        // Rows sort regardless of case (alpha, Beta, Gamma), and after a post the cursor is on the
        // new row.
        QCOMPARE(order, QStringList({"alpha", "Beta", "Gamma"}));
        QCOMPARE(dx.text("Dx"), QString("alpha"));
        dx.last();
        // The caption follows the current row: Gamma has a macro, so "Edit Macro"; alpha has none,
        // so "Create Macro".
        QCOMPARE(caption.last().at(0).toString(), QString("Edit Macro"));
        dx.first();
        QCOMPARE(caption.last().at(0).toString(), QString("Create Macro"));

        Table& cat = dm.kbmTableCategory();
        cat.insert();
        cat.setValue("CATEGORY", "Heart");
        cat.post();
        dx.setFiltered(true);
        // With only "Heart" in the category table, the filter matches categories with case
        // exactly.
        QCOMPARE(dx.rowCount(), 2); // Beta's "heart" is hidden
    }

    // With the background threshold at zero every patient save goes through the worker; the
    // threshold decides whether a failure comes back from post() or later, as a message.
    void patientSavesReachTheFile_data() { backgroundOrNot(); }
    void patientSavesReachTheFile()
    {
        QFETCH(bool, background);
        SavePathFixture f(background);
        auto& [dir, prompter, dm] = f;
        addPatient(dm, "Brown", "Al");
        addPatient(dm, "Adams", "Bo");
        Table& p = dm.kbmTablePatient();
        // Thirty edits alternate between rows 0 and 1, so each row is saved many times. Only the
        // final state must reach the file, with no message either way.
        for (int i = 0; i < 30; ++i) {
            p.moveTo(i % 2);
            p.edit();
            p.setValue("Reminders", QString("call %1").arg(i));
            QVERIFY(p.post());
        }
        dm.finishSaves();
        QCOMPARE(savedPatients(dir.file("Patient.bin"))->plainStream(), p.plainStream());
        QVERIFY(prompter.shown().isEmpty());
    }

    // A save that cannot write the file: a small table's failure comes back from post(); a large
    // table's post is in its journal, and the file's failure is shown once events run.
    void failedPatientSaveReachesTheUser_data() { backgroundOrNot(); }
    void failedPatientSaveReachesTheUser()
    {
        QFETCH(bool, background);
        SavePathFixture f(background);
        auto& [dir, prompter, dm] = f;
        addPatient(dm, "Brown", "Al");
        dm.finishSaves();
        const QByteArray before = readAll(dir.file("Patient.bin"));
        // A folder in the temporary file's place: no save can write it, whatever the user's rights.
        QVERIFY(QDir().mkdir(dir.file("Patient.$$$")));
        Table& p = dm.kbmTablePatient();
        auto change = [&p](const QString& text) {
            p.edit();
            p.setValue("Reminders", text);
            return p.post();
        };
        // The file named in the failure is Patient.bin, even though the directory blocks
        // Patient.$$$.
        const QString failure = QString("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(dir.file("Patient.bin")));
        if (!background) {
            try {
                // With saves finished before post() returns, the failure is thrown straight out of
                // post() and nothing is shown.
                change("a");
                QFAIL("the failed save was not raised");
            } catch (const MedrovaError& e) {
                QCOMPARE(e.text(), failure);
            }
            QVERIFY(prompter.shown().isEmpty());
        } else {
            // Shown once, on this thread, when events run.
            QVERIFY(change("a"));
            QTRY_COMPARE(prompter.texts(), QStringList{failure});
            QCOMPARE(prompter.shown().front().type, MessageType::Error);
            dm.finishSaves();
            // Not shown yet when shutdown (or anyone) waits for it: raised there instead.
            QVERIFY(change("b"));
            try {
                // A failure not yet shown is thrown by finishSaves() instead, and processing
                // events afterwards does not show it a second time.
                dm.finishSaves();
                QFAIL("the failed save was not raised");
            } catch (const MedrovaError& e) {
                QCOMPARE(e.text(), failure);
            }
            QCoreApplication::processEvents();
            QCOMPARE(prompter.shown().size(), 1);
            QVERIFY(QFile::exists(dir.file("Patient.journal")));
            // A crash now: the next start finds both posts in the journal.
            const QString crashed = dir.file("crashed");
            // The copy leaves out the Patient.$$$ directory, so the start on the copy can rewrite
            // the file. It must replay both journaled posts, ending with "b", and remove the
            // journal.
            copyFolder(dir.path(), crashed);
            ProgramDir::set(crashed);
            {
                TDataModule1 again;
                again.startUp();
                QCOMPARE(again.kbmTablePatient().text("Reminders"), QString("b"));
                QVERIFY(!QFile::exists(crashed + "/Patient.journal"));
                again.shutDown();
            }
            ProgramDir::set(dir.path());
        }
        // Whichever way the save went, a blocked rewrite leaves the old Patient.bin in place.
        QCOMPARE(readAll(dir.file("Patient.bin")), before);
        // The next save after the cause is gone writes every change.
        QVERIFY(QDir().rmdir(dir.file("Patient.$$$")));
        QVERIFY(change("c"));
        dm.finishSaves();
        // Once the block is gone, one more save carries all of a, b and c to the file and removes
        // the journal.
        QCOMPARE(savedPatients(dir.file("Patient.bin"))->plainStream(), p.plainStream());
        QVERIFY(!QFile::exists(dir.file("Patient.journal")));
    }

    void failedJournalWriteComesBackFromPost()
    {
        SavePathFixture f(true);
        auto& [dir, prompter, dm] = f;
        addPatient(dm, "Brown", "Al");
        dm.finishSaves();
        // A directory at the journal's path makes the journal write fail. That failure is thrown
        // from post() even in the background, and the table keeps Cole.
        QVERIFY(QDir().mkdir(dir.file("Patient.journal")));
        try {
            addPatient(dm, "Cole", "Cy");
            QFAIL("the failed journal write was not raised");
        } catch (const MedrovaError& e) {
            QVERIFY2(e.text().startsWith(QString("Cannot write file \"%1\".")
                                             .arg(QDir::toNativeSeparators(dir.file("Patient.journal")))),
                     qPrintable(e.text()));
        }
        QCOMPARE(dm.kbmTablePatient().rowCount(), 2); // the table keeps the change
        QVERIFY(QDir().rmdir(dir.file("Patient.journal")));
        addPatient(dm, "Dunn", "Di");
        dm.finishSaves();
        // Cole, whose journal write failed, still reaches the file with the next save after the
        // directory is removed.
        QCOMPARE(names(*savedPatients(dir.file("Patient.bin"))), QStringList({"Brown", "Cole", "Dunn"}));
    }

    // What a crash leaves: the journal's last record cut short, or a journal that belongs to
    // another version of the file.
    void journalAfterAnUncleanEnd_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("torn last record") << "torn";
        QTest::newRow("file from elsewhere") << "other file";
    }
    void journalAfterAnUncleanEnd()
    {
        QFETCH(QString, damage);
        FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 5)));
        Clock::install(&clock);
        QTemporaryDir crashed; // the folder as the crash left it
        {
            SavePathFixture f(true);
            auto& [dir, prompter, dm] = f;
            // With rewrites blocked, the two inserts and the delete of Brown exist only in the
            // journal. QTRY_VERIFY waits for the background failure before the folder is copied.
            QVERIFY(QDir().mkdir(dir.file("Patient.$$$"))); // the file is never rewritten
            addPatient(dm, "Brown", "Al");
            addPatient(dm, "Cole", "Cy");
            dm.kbmTablePatient().first();
            dm.kbmTablePatient().deleteRow();
            QTRY_VERIFY(!prompter.shown().isEmpty());
            copyFolder(dir.path(), crashed.path());
            QDir().rmdir(dir.file("Patient.$$$"));
            // The failure finishSaves() may still throw is swallowed, so the fixture can be
            // destroyed.
            try {
                dm.finishSaves();
            } catch (const MedrovaError&) {
            }
        }
        TempProgramDir dir;
        copyFolder(crashed.path(), dir.path());
        if (damage == "torn") {
            QFile j(dir.file("Patient.journal"));
            QVERIFY(j.open(QIODevice::Append));
            // Six bytes are appended as a partial record. Start-up must replay the complete
            // records (leaving Cole), drop the tail silently, and write the result.
            j.write(QByteArray("\x40\x00\x00\x00\x12\x34", 6)); // an append cut short
        } else {
            // A register with different content replaces the file the journal was written against.
            QFile::remove(dir.file("Patient.bin"));
            Table t("other");
            t.setFieldDefs(TDataModule1::patientFields());
            t.createTable();
            t.insert();
            t.setValue("LastName", "Else");
            t.setValue("ID", 5);
            t.post();
            t.saveToFile(dir.file("Patient.bin"), FileForm::Compressed);
        }
        ScriptedPrompter prompter;
        TDataModule1 dm;
        dm.startUp();
        if (damage == "torn") {
            QCOMPARE(names(dm.kbmTablePatient()), QStringList{"Cole"});
            QVERIFY(prompter.shown().isEmpty());
            QVERIFY(!QFile::exists(dir.file("Patient.journal")));
            QCOMPARE(names(*savedPatients(dir.file("Patient.bin"))), QStringList{"Cole"});
        } else {
            // Start-up keeps Else, sets the journal aside under a timestamped .unapplied name, and
            // says so in one message.
            QCOMPARE(names(dm.kbmTablePatient()), QStringList{"Else"});
            const QString aside = dir.file("Patient.unapplied-20261212-093005.journal");
            QVERIFY(QFile::exists(aside));
            QCOMPARE(
                prompter.texts(),
                QStringList{
                    QString("The changes journaled in \"%1\" belong to another version of \"%2\" and were "
                            "not applied; they were kept as \"%3\".")
                        .arg(QDir::toNativeSeparators(dir.file("Patient.journal")),
                             QDir::toNativeSeparators(dir.file("Patient.bin")),
                             QDir::toNativeSeparators(aside))});
        }
        Clock::install(nullptr);
        dm.shutDown();
    }

    // Closing writes the register as it stands: a pending edit is kept without the patient
    // checks, and the folder holds the table files alone.
    void shutdownWritesWithoutChecks()
    {
        SavePathFixture f(true);
        auto& [dir, prompter, dm] = f;
        addPatient(dm, "Brown", "Al");
        Table& p = dm.kbmTablePatient();
        p.edit();
        p.setValue("FirstName", "Alan");
        // An edit still pending, with Sex cleared, is written by shutDown() without the patient
        // checks and without any message; no .journal or .$$$ file remains.
        p.setValue("Sex", QVariant()); // the checks would refuse this
        dm.shutDown();
        QVERIFY(prompter.shown().isEmpty());
        const QStringList left = QDir(dir.path()).entryList({"*.journal", "*.$$$"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        auto saved = savedPatients(dir.file("Patient.bin"));
        QCOMPARE(saved->text("FirstName"), QString("Alan"));
    }

    void shutdownDropsBlankFirstRows()
    {
        TempProgramDir dir;
        {
            TDataModule1 dm;
            dm.startUp();
            addPatient(dm, "Kept", "K");
            dm.visitStamp = true; // lets incomplete rows through, as the visit stamp does
            // Two patient rows holding only a first name, plus a Dx row holding only a category,
            // are posted before closing.
            for (int i = 0; i < 2; ++i) {
                dm.kbmTablePatient().insert();
                dm.kbmTablePatient().setValue("FirstName", "blank");
                dm.kbmTablePatient().post();
            }
            dm.visitStamp = false;
            addDx(dm, "Real");
            dm.kbmTableDx().insert();
            dm.kbmTableDx().setValue("Category", "x");
            dm.kbmTableDx().post();
            dm.shutDown();
        }
        TDataModule1 dm;
        dm.startUp();
        QCOMPARE(dm.kbmTablePatient().rowCount(), 2); // one blank row stays
        // After the restart the Dx table shows only Real; the category-only row is gone.
        QCOMPARE(dm.kbmTableDx().rowCount(), 1);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestDataModule)
#include "test_data_module.moc"
