/*
 * Runs the crash driver for six kills of the store crash child over a 4000-patient register, with
 * seed 15 and kill delays of up to 400 ms. No post the child saw return may be lost.
 */
#include "support/test_case.h"
#include "crash_driver.h"

#include <QtTest>

class TestCrashRecovery : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // A few kills here; the benchmark run makes 200.
    void everyReturnedPostSurvivesAKill()
    {
        const CrashDriver::Result r = CrashDriver::run(QStringLiteral(STORE_CRASH_CHILD), 6, 4000, 15, 400);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join('\n')));
        qInfo("%d kills, %d while the register file was being written, %lld posts checked", r.kills,
              r.killedDuringRewrite, r.postsChecked);
        QCOMPARE(r.kills, 6);
        QVERIFY(r.postsChecked > 0);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestCrashRecovery)
#include "test_crash_recovery.moc"
