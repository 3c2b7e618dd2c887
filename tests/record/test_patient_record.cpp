// The rows the record forms edit: one history row per patient, found by ID whatever the tables'
// cursors do, posted and written to their files, a failed write kept for the next one, and the
// century rule of the date boxes.

#include "platform/dates.h"
#include "platform/errors.h"
#include "record/patient_record.h"
#include "record/record_form_rules.h"
#include "store/table.h"
#include "support/fail_device.h"
#include "support/register_fixture.h"
#include "support/test_case.h"

#include <QFile>
#include <QTest>

namespace
{
// The history rows as the file on disk holds them: ID and the value of one field.
QList<QPair<int, QVariant>> historyFile(const QString& path, const QString& field)
{
    // A fresh table with the history field definitions reads the file as stored. The pairs
    // therefore reflect the disk, in the file's row order.
    Table t(QStringLiteral("check"));
    t.setFieldDefs(TDataModule1::historyFields());
    t.createTable();
    t.loadFromFile(path, FileForm::Plain);
    QList<QPair<int, QVariant>> rows;
    for (int i = 0; i < t.rowCount(); ++i)
        rows.append({t.valueAt(i, t.fieldIndex("ID")).toInt(), t.valueAt(i, t.fieldIndex(field))});
    return rows;
}
} // namespace

class TestPatientRecord : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void openingGivesOneHistoryRow()
    {
        RegisterFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        Table& h = f.dm.kbmTablePtHistory();
        PatientRecord r(f.dm);
        r.open(ann);
        // Opening the same patient a second time still leaves one history row, empty except for
        // its ID. That row is written to the file, and nothing is left in editing.
        r.open(ann);
        QCOMPARE(h.rowCount(), 1);
        QVERIFY(h.locate({"ID"}, {ann}));
        for (const FieldDef& d : h.fieldDefs())
            QCOMPARE(h.isNull(d.name), d.name != "ID");
        QCOMPARE(historyFile(f.dir.file("PtHistory.bin"), "ID"), (QList<QPair<int, QVariant>>{{ann, ann}}));
        QVERIFY(!r.editing());
    }

    // Another part moves the cursors (a macro run reading another patient, a tab change): the
    // record's writes still go to its own patient, and what it had pending is posted, not lost.
    void rowsFoundByIdWhereverTheCursorsAre()
    {
        RegisterFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        const int bob = f.addPatient("Jones", "Bob");
        // Bob gets his own history row, so the cursor can be moved onto it.
        PatientRecord::ensureHistoryRow(f.dm, bob);
        PatientRecord r(f.dm);
        r.open(ann);
        QVERIFY(r.setValue("FHx", "gout"));
        // FHx goes to the history row and LastVisit to the patient row, so both rows are in
        // editing.
        QVERIFY(r.setValue("LastVisit", QDate(2024, 5, 1)));
        QVERIFY(r.editing(PatientRecord::Row::History));
        QVERIFY(r.editing(PatientRecord::Row::Patient));
        QCOMPARE(r.text("FHx"), QString("gout"));

        // Moving both tables' cursors to Bob posts the pending edits, yet the record still reads
        // Ann's values.
        QVERIFY(f.dm.kbmTablePtHistory().locate({"ID"}, {bob}));
        f.selectPatient(bob);
        QVERIFY(!r.editing());
        QCOMPARE(r.text("FHx"), QString("gout"));
        QCOMPARE(r.date("LastVisit"), QDate(2024, 5, 1));

        // A later write and post land in Ann's row only. Bob's Allergies and his LastVisit stay
        // null.
        r.setValue("Allergies", "NKDA. ");
        r.post();
        QCOMPARE(historyFile(f.dir.file("PtHistory.bin"), "Allergies"),
                 (QList<QPair<int, QVariant>>{{ann, "NKDA. "}, {bob, QVariant()}}));
        Table& p = f.dm.kbmTablePatient();
        QVERIFY(p.locate({"ID"}, {bob}));
        QVERIFY(p.isNull("LastVisit"));
    }

    void cancelDropsBothRows()
    {
        RegisterFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        PatientRecord r(f.dm);
        r.open(ann);
        r.setValue("Smoker", true);
        r.setValue("LastCPX", QDate(2024, 1, 2));
        // Cancel discards both pending values, so they read null again, as they did after opening.
        r.cancel();
        QVERIFY(!r.editing());
        QVERIFY(r.value("Smoker").isNull());
        QVERIFY(r.value("LastCPX").isNull());
    }

    // A post whose file write fails keeps the row in memory; the next post writes it.
    void failedWriteIsWrittenByTheNextPost()
    {
        RegisterFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        PatientRecord r(f.dm);
        r.open(ann);
        r.setValue("MedList", "aspirin\r\nmetformin");
        {
            FailingSaves failing(10);
            // The failing write throws MedrovaError. The row still leaves editing, and the file
            // keeps the old null.
            QVERIFY_THROWS_EXCEPTION(MedrovaError, r.post(PatientRecord::Row::History));
        }
        QVERIFY(!r.editing());
        QCOMPARE(historyFile(f.dir.file("PtHistory.bin"), "MedList"),
                 (QList<QPair<int, QVariant>>{{ann, QVariant()}}));
        // The next post writes the value kept in memory and returns true.
        QVERIFY(r.post(PatientRecord::Row::History));
        QCOMPARE(historyFile(f.dir.file("PtHistory.bin"), "MedList"),
                 (QList<QPair<int, QVariant>>{{ann, "aspirin\r\nmetformin"}}));
    }

    void saveHistoryFileWritesWithoutChange()
    {
        RegisterFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        PatientRecord r(f.dm);
        r.open(ann);
        QVERIFY(QFile::remove(f.dir.file("PtHistory.bin")));
        // saveHistoryFile writes the file even when nothing is pending, so the removed file is
        // created again.
        r.saveHistoryFile();
        QVERIFY(QFile::exists(f.dir.file("PtHistory.bin")));
    }

    void textCutToTheFieldSize()
    {
        RegisterFixture f;
        PatientRecord r(f.dm);
        r.open(f.addPatient("Smith", "Ann"));
        // A max length of 0, as for PMHx, means no cut: 300 characters are kept. SHx is cut to
        // 254, and its setValue returns false.
        QCOMPARE(r.maxLength("SHx"), 254);
        QCOMPARE(r.maxLength("PMHx"), 0);
        QVERIFY(!r.setValue("SHx", QString(300, 'x')));
        QCOMPARE(r.text("SHx").size(), 254);
        QVERIFY(r.setValue("PMHx", QString(300, 'x')));
        QCOMPARE(r.text("PMHx").size(), 300);
    }

    void enterDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QDate>("typed");
        QTest::addColumn<QDate>("stored");
        const QDate today(2024, 6, 1);
        // Today is 1 June 2024 except in the last row. A date up to 365 days ahead is kept; 366
        // days ahead goes back 100 years. In the last row, 29 February 2000 is more than a year
        // past 1 January 1998, and 1900 has no 29 February, so QDate::addYears gives 28 February
        // 1900.
        QTest::newRow("2 years ahead") << today << "PneumovaxDate" << QDate(2026, 6, 1) << QDate(1926, 6, 1);
        QTest::newRow("last visit 2 years ahead")
            << today << "LastVisit" << QDate(2026, 6, 1) << QDate(1926, 6, 1);
        QTest::newRow("200 days ahead") << today << "FluDate" << today.addDays(200) << today.addDays(200);
        QTest::newRow("365 days ahead") << today << "FluDate" << today.addDays(365) << today.addDays(365);
        QTest::newRow("366 days ahead")
            << today << "LastMam" << today.addDays(366) << today.addDays(366).addYears(-100);
        QTest::newRow("past") << today << "FFSDate" << QDate(1950, 1, 1) << QDate(1950, 1, 1);
        QTest::newRow("empty") << today << "FFSDate" << QDate() << QDate();
        QTest::newRow("29 February into a year without one")
            << QDate(1998, 1, 1) << "TetanusDate" << QDate(2000, 2, 29) << QDate(1900, 2, 28);
    }
    void enterDate()
    {
        QFETCH(QDate, today);
        QFETCH(QString, field);
        QFETCH(QDate, typed);
        QFETCH(QDate, stored);
        RegisterFixture f;
        PatientRecord r(f.dm);
        r.open(f.addPatient("Smith", "Ann"));
        // enterDate takes today as an argument, so each row uses its own today instead of the
        // clock.
        r.enterDate(field, typed, today);
        QCOMPARE(r.date(field), stored);
        // Leaving a box without a change puts nothing into editing.
        r.post();
        // Entering the value already stored, not the typed one, changes nothing, including for the
        // empty date.
        r.enterDate(field, stored, today);
        QVERIFY(!r.editing());
    }

    void textFieldRules()
    {
        // A size that is not a number gives 11, the same as a size above 11.
        QCOMPARE(RecordForm::textFieldFontSize("14"), 11);
        QCOMPARE(RecordForm::textFieldFontSize("10"), 10);
        QCOMPARE(RecordForm::textFieldFontSize("big"), 11);
        // Insertion into empty text gives "NKDA. ". Into non-empty text a space comes first, which
        // puts two spaces between the entries.
        QCOMPARE(RecordForm::withInsertion(RecordForm::withInsertion("", "NKDA"), "NKDA"),
                 QString("NKDA.  NKDA. "));
        // insertionText drops the quotes around a menu label, leaving "Remarkable for".
        QCOMPARE(RecordForm::withInsertion("Sulfa", RecordForm::insertionText("\"Remarkable for\"")),
                 QString("Sulfa Remarkable for. "));
        // Line ends become CR LF for storage and go back to LF for display, a lone CR included.
        QCOMPARE(RecordForm::storedText("a\nb"), QString("a\r\nb"));
        QCOMPARE(RecordForm::shownText("a\r\nb\rc"), QString("a\nb\nc"));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestPatientRecord)
#include "test_patient_record.moc"
