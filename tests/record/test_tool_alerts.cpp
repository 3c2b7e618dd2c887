// medrova-tool alerts: the warning text of a new note for a patient of a program directory,
// nothing when no alert is due, and its errors.

#include "support/test_case.h"
#include "support/tool_run.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each data row runs a separate tool process. All rows read the same Patient.bin and
// PtHistory.bin, which initTestCase builds once, so no row can change what another row sees.
class TestToolAlerts : public MedrovaTestCase
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A failed open makes QVERIFY return only from this helper, but the failure it records still
    // fails initTestCase.
    void write(const QString& name, const QByteArray& json)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Ann (7) is 45 with no mammogram and no physical on record; Bob (8), 30, has no history
        // row; Cy (9), 30, is up to date.
        write("p.json", R"({"fields":[{"name":"LastName","type":"String","size":30},
            {"name":"FirstName","type":"String","size":30},{"name":"DateOfBirth","type":"Date"},
            {"name":"Sex","type":"String","size":6},{"name":"LastCPX","type":"Date"},
            {"name":"LastMam","type":"Date"},{"name":"ID","type":"Integer"}],
            "rows":[{"LastName":"Smith","FirstName":"Ann","DateOfBirth":"1979-01-01","Sex":"F","ID":7},
                    {"LastName":"Jones","FirstName":"Bob","DateOfBirth":"1994-01-01","Sex":"M",
                     "LastCPX":"2024-01-01","ID":8},
                    {"LastName":"Lee","FirstName":"Cy","DateOfBirth":"1994-01-01","Sex":"M",
                     "LastCPX":"2024-01-01","ID":9}]})");
        // Patient 8 has no row in this table, which is the case the "no history row" data row
        // depends on.
        write("h.json", R"({"fields":[{"name":"ID","type":"Integer"},{"name":"TetanusDate","type":"Date"},
            {"name":"FluIndicated","type":"Boolean"}],
            "rows":[{"ID":7,"TetanusDate":"2020-01-01"},{"ID":9,"TetanusDate":"2020-01-01"}]})");
        // Both files are built with the tool's own table create command, the patient file
        // compressed and the history file plain. A nonzero exit fails initTestCase before any
        // alerts run.
        QCOMPARE(QProcess::execute(QStringLiteral(MEDROVA_TOOL_PATH),
                                   {"table", "create", m_dir.filePath("p.json"),
                                    m_dir.filePath("Patient.bin"), "--compressed"}),
                 0);
        QCOMPARE(
            QProcess::execute(QStringLiteral(MEDROVA_TOOL_PATH),
                              {"table", "create", m_dir.filePath("h.json"), m_dir.filePath("PtHistory.bin")}),
            0);
    }

    void alerts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // The output is compared exactly, so the space before each newline is part of what is
        // checked.
        QTest::newRow("due") << QStringList{"--patient", "7", "--date", "2024-06-15"}
                             << "Consider a physical. Consider a mammogram. \n";
        // Same patient and date as "due", but with --category PHYSICAL the physical alert is no
        // longer expected and only the mammogram one remains.
        QTest::newRow("physical presentation")
            << QStringList{"--patient", "7", "--date", "2024-06-15", "--category", "PHYSICAL"}
            << "Consider a mammogram. \n";
        QTest::newRow("no history row")
            << QStringList{"--patient", "8", "--date", "2024-06-15"} << "Consider a dT.\n";
        // The empty string means the tool must print nothing at all, not even a newline.
        QTest::newRow("nothing due") << QStringList{"--patient", "9", "--date", "2024-06-15"} << "";
        // This is the "nothing due" patient, moved twenty years on and given --dx ffs, for which
        // the physical and dT alerts are expected.
        QTest::newRow("dx FFS") << QStringList{"--patient", "9", "--date", "2044-06-15", "--dx", "ffs"}
                                << "Consider a physical. Consider a dT.\n";
    }
    void alerts()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        // The --dir and alerts arguments are put in front here, so the data rows hold only the
        // command's own options.
        const ToolRun r = tool(QStringList{"--dir", m_dir.path(), "alerts"} + args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, out);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown patient")
            << QStringList{"--patient", "70", "--date", "2024-06-15"} << 1 << "No patient with ID 70\n";
        QTest::newRow("bad date") << QStringList{"--patient", "7", "--date", "06/15/2024"} << 1
                                  << "Not a date: 06/15/2024\n";
        // A missing --date gives exit code 2. The empty err column makes the check below skip the
        // stderr comparison for this row.
        QTest::newRow("no date") << QStringList{"--patient", "7"} << 2 << "";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const ToolRun r = tool(QStringList{"--dir", m_dir.path(), "alerts"} + args);
        QCOMPARE(r.exitCode, exitCode);
        // Every error case must leave stdout empty, whatever it writes to stderr.
        QCOMPARE(r.out, QString());
        if (!err.isEmpty())
            QCOMPARE(r.err, err);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestToolAlerts)
#include "test_tool_alerts.moc"
