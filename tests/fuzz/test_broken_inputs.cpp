// Every input that ever made a reader fail (tests/data/broken/<reader>/) and every fuzzing
// seed goes through its reader again: it must end in the format's own message or a clean
// read, with the harness's invariants intact.

#include "reader_harness.h"
#include "support/test_case.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestBrokenInputs : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ReaderHarness::initialize(); }

    void readsEndInTheFormatsOwnMessage_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("path");
        int broken = 0;
        for (const ReaderHarness::Reader& r : ReaderHarness::readers()) {
            const QString name = QString::fromLatin1(r.name);
            QVERIFY2(QDir(QStringLiteral(MEDROVA_FUZZ_CORPUS "/") + name).exists(), qPrintable(name));
            for (const QString& root :
                 {QStringLiteral(MEDROVA_BROKEN_DATA), QStringLiteral(MEDROVA_FUZZ_CORPUS)}) {
                const QDir dir(root + QLatin1Char('/') + name);
                for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
                    QTest::addRow("%s/%s", r.name, qPrintable(file)) << name << dir.filePath(file);
                    broken += root == QLatin1String(MEDROVA_BROKEN_DATA);
                }
            }
        }
        QVERIFY(broken > 0);
    }
    void readsEndInTheFormatsOwnMessage()
    {
        QFETCH(QString, reader);
        QFETCH(QString, path);
        const ReaderHarness::Reader* r = ReaderHarness::find(reader);
        QVERIFY(r);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString error = r->read(f.readAll());
        QVERIFY2(error.isEmpty() || ReaderHarness::isOwnError(*r, error), qPrintable(error));
    }
};

MEDROVA_TEST_MAIN(TestBrokenInputs)
#include "test_broken_inputs.moc"
