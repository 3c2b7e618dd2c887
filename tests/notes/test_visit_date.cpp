/*
 * Checks SaveVisitDate, which stamps today's day count into the register's current patient row
 * according to a category. Each test builds a RegisterFixture with one patient and, through setUp,
 * installs a clock fixed at one date and time. It then calls SaveVisitDate and reads LastVisit and
 * LastCPX back. Other tests check that the stamp leaves the table in Browse on the same row, that
 * visitStamp is false afterwards, that no prompt appears unless the register's own checks refuse a
 * post, and that a row being inserted is left as it is.
 */
#include "support/test_case.h"
#include "notes/visit_date.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "support/register_fixture.h"

#include <QtTest>

namespace {
// Fixed day the installed clock reports; an expected stamp is its day count.
const QDate Today(2026, 12, 8);
// Day count put into both date fields first, so a field still holding it was not stamped.
const double Earlier = Dates::toDayCount(QDate(2025, 1, 15));

// Reads a field of the table's current row by its Latin-1 name.
QVariant dateOf(Table& t, const char* field)
{
    return t.value(QString::fromLatin1(field));
}
} // namespace

class TestVisitDate : public MedrovaTestCase {
    Q_OBJECT
    FixedClock m_clock{QDateTime(Today, QTime(10, 30))};

protected:
    // Installs m_clock before each test body, so SaveVisitDate sees Today at 10:30.
    void setUp() override { Clock::install(&m_clock); }

private Q_SLOTS:
    // Passes nullptr to Clock::install after each test function, so m_clock is no longer installed
    // once the test ends.
    void cleanup() { Clock::install(nullptr); }

    // Each row gives a category and whether LastVisit and LastCPX become today. A presentation
    // category or an empty one stamps only the visit, Physical stamps both, and Other stamps
    // neither.
    void stampsByCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("visit");
        QTest::addColumn<bool>("cpx");
        QTest::newRow("a presentation") << QStringLiteral("Respiratory") << true << false;
        QTest::newRow("empty box") << QString() << true << false;
        QTest::newRow("Physical") << QStringLiteral("Physical") << true << true;
        QTest::newRow("Other") << QStringLiteral("Other") << false << false;
    }
    void stampsByCategory()
    {
        QFETCH(QString, category);
        QFETCH(bool, visit);
        QFETCH(bool, cpx);
        RegisterFixture f;
        const int ann = f.addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"));
        Table& p = f.dm.kbmTablePatient();
        QVERIFY(p.locate({QStringLiteral("ID")}, {ann}));
        // Both dates are set to Earlier and posted, so the row starts in Browse with known values.
        p.edit();
        p.setValue(QStringLiteral("LastVisit"), Earlier);
        p.setValue(QStringLiteral("LastCPX"), Earlier);
        QVERIFY(p.post());

        SaveVisitDate(f.dm, category);

        const double today = Dates::toDayCount(Today);
        // After the stamp the table must be back in Browse and still on Ann's row.
        QCOMPARE(p.state(), TableState::Browse);
        QCOMPARE(p.value(QStringLiteral("ID")).toInt(), ann);
        QCOMPARE(dateOf(p, "LastVisit").toDouble(), visit ? today : Earlier);
        QCOMPARE(dateOf(p, "LastCPX").toDouble(), cpx ? today : Earlier);
        // visitStamp is false once SaveVisitDate returns, and no prompt was shown.
        QVERIFY(!f.dm.visitStamp);
        QVERIFY(f.prompter.shown().isEmpty());
    }

    // The register skips its own save for a stamp; the visit must still reach the disk, so that
    // a program that never gets to its shutdown does not forget it.
    void stampIsOnDiskBeforeShutdown()
    {
        RegisterFixture f;
        const int ann = f.addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"));
        SaveVisitDate(f.dm, QStringLiteral("Physical"));

        TDataModule1 again; // what the next start finds
        // A fresh module's startUp loads the patient table, so matching dates mean the stamp was
        // stored without any shutDown of f.dm.
        again.startUp();
        Table& p = again.kbmTablePatient();
        QVERIFY(p.locate({QStringLiteral("ID")}, {ann}));
        QCOMPARE(dateOf(p, "LastVisit").toDouble(), Dates::toDayCount(Today));
        QCOMPARE(dateOf(p, "LastCPX").toDouble(), Dates::toDayCount(Today));
        again.shutDown();
    }

    // With the table in Insert on a half-filled new row, SaveVisitDate must neither post nor stamp
    // it. The state stays Insert, LastVisit stays null, and the row is cancelled afterwards.
    void rowBeingAddedIsLeftAlone()
    {
        RegisterFixture f;
        f.addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"));
        Table& p = f.dm.kbmTablePatient();
        p.insert();
        p.setValue(QStringLiteral("LastName"), QStringLiteral("Half"));
        SaveVisitDate(f.dm, QStringLiteral("Respiratory"));
        QCOMPARE(p.state(), TableState::Insert);
        QVERIFY(dateOf(p, "LastVisit").isNull());
        QVERIFY(!f.dm.visitStamp);
        p.cancel();
    }

    // Typing the user left in the row goes through the register's checks; a refused post
    // stamps nothing.
    void pendingEditThatFailsTheChecksIsNotStamped()
    {
        RegisterFixture f;
        const int ann = f.addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"));
        Table& p = f.dm.kbmTablePatient();
        QVERIFY(p.locate({QStringLiteral("ID")}, {ann}));
        p.edit();
        // Clearing Sex makes the pending edit fail the register's checks.
        p.setValue(QStringLiteral("Sex"), QVariant());
        SaveVisitDate(f.dm, QStringLiteral("Respiratory"));
        QVERIFY(!f.dm.visitStamp);
        QVERIFY(!f.prompter.shown().isEmpty()); // the register's own warning
        p.cancel();
        // After the cancel, the stored row still has a null LastVisit, because nothing was posted
        // for this patient.
        QVERIFY(p.locate({QStringLiteral("ID")}, {ann}));
        QVERIFY(dateOf(p, "LastVisit").isNull());
    }
};

MEDROVA_TEST_MAIN(TestVisitDate)
#include "test_visit_date.moc"
