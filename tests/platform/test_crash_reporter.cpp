/*
 * Runs a helper program at CRASH_CHILD_PATH that fails on purpose in one of three ways, then
 * checks the report it leaves. There must be a single crash-*.txt in the given directory that
 * names the program version, the failure, a call stack and the crashing function. A later
 * CrashReporter::install on that directory must hand out the report's path once through
 * takePendingReport, and an empty string after that.
 */
#include "support/test_case.h"
#include "platform/crash_reporter.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCrashReporter : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Each row names how the child fails and the text its report must hold. That text is the
    // signal name for a segmentation fault or an abort, and the exception's message for terminate.
    void childCrashWritesReport_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("failure");
        QTest::newRow("segv") << "segv" << "SIGSEGV";
        QTest::newRow("abort") << "abort" << "SIGABRT";
        QTest::newRow("terminate") << "terminate" << "thrown on purpose";
    }
    void childCrashWritesReport()
    {
        QFETCH(QString, how);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The sanitizers would otherwise take the signals first.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"));
        child.setProcessEnvironment(env);
        // The child gets the report directory and the way to fail as its two arguments.
        child.start(QStringLiteral(CRASH_CHILD_PATH), {dir.path(), how});
        // Waits up to 30 seconds; a child that exits normally fails the CrashExit check.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Exactly one file in the directory may match the report pattern.
        const QStringList reports = QDir(dir.path()).entryList({QStringLiteral("crash-*.txt")});
        QCOMPARE(reports.size(), 1);
        QFile f(dir.filePath(reports.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Each check prints the whole report when it fails.
        QVERIFY2(text.contains(QLatin1String("Program version: test-version")), qPrintable(text));
        QVERIFY2(text.contains(failure), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Call stack:")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("crashOnPurpose")), qPrintable(text));

        // The next start is told about the report once.
        CrashReporter::install(dir.path(), QStringLiteral("x"));
        QCOMPARE(CrashReporter::takePendingReport(), dir.filePath(reports.first()));
        QCOMPARE(CrashReporter::takePendingReport(), QString());
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestCrashReporter)
#include "test_crash_reporter.moc"
