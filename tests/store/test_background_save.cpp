/*
 * Exercises BackgroundSave, which takes whole byte streams for file paths and writes them off the
 * calling thread. When several streams are queued for one path, only the last of each path may end
 * up on disk, and no temporary file may stay behind. Destroying the saver must still write what
 * was queued. A failed write is sent once, through the failed signal on the owner's thread when
 * events run. finish() returns a failure only if that failure was not already sent.
 */
#include "support/test_case.h"
#include "store/background_save.h"
#include "store/lzh_container.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Large enough that writing it takes a while, so that later saves queue up behind it.
QByteArray stream(int n)
{
    QByteArray b;
    QRandomGenerator rng{quint32(n)};
    while (b.size() < 400000)
        b += QByteArray::number(rng.generate()) + ' ' + QByteArray::number(n) + '\n';
    return b;
}
} // namespace

class TestBackgroundSave : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void lastStreamOfEachFileWins()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.bin"), b = dir.filePath("b.bin");
        BackgroundSave saver;
        for (int i = 0; i < 12; ++i) {
            saver.save(a, stream(i), FileForm::Compressed);
            // b gets the streams for 100, 104 and 108 (i = 0, 4, 8), so 108 must be the one
            // written.
            if (i % 4 == 0)
                saver.save(b, stream(100 + i), FileForm::Plain);
        }
        QVERIFY(!saver.finish());
        QVERIFY(!saver.busy());
        // a was saved compressed, so it is read back through decompressTable before comparing with
        // the plain stream.
        QCOMPARE(LzhContainer::decompressTable(readAll(a)), stream(11));
        QCOMPARE(readAll(b), stream(108));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.bin", "b.bin"})); // no temporary left
    }

    void destructionWaitsForQueuedSaves()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.bin");
        {
            BackgroundSave saver;
            saver.save(a, stream(1), FileForm::Compressed);
            saver.save(a, stream(2), FileForm::Compressed);
        }
        QCOMPARE(LzhContainer::decompressTable(readAll(a)), stream(2));
    }

    void failureIsSentOnTheOwnersThread()
    {
        QTemporaryDir dir;
        // A directory in the target's place makes the write fail.
        QVERIFY(QDir().mkdir(dir.filePath("taken")));
        BackgroundSave saver;
        QThread* where = nullptr;
        QStringList texts;
        connect(&saver, &BackgroundSave::failed, this, [&](const QString& text) {
            where = QThread::currentThread();
            texts << text;
        });
        saver.save(dir.filePath("taken"), stream(1), FileForm::Compressed);
        saver.wait();
        // wait() has joined the write, but the signal only arrives through the event loop, which
        // QTRY_COMPARE then spins.
        QVERIFY(texts.isEmpty()); // only when events run
        QTRY_COMPARE(texts.size(), 1);
        QCOMPARE(where, QThread::currentThread());
        QVERIFY(texts.front().startsWith("Cannot create file"));
        QVERIFY(!saver.finish()); // already sent
        // This second failure has not been sent yet, so finish() hands it back, and processing
        // events afterwards must not show it again.
        saver.save(dir.filePath("taken"), stream(2), FileForm::Plain);
        const auto failure = saver.finish();
        QVERIFY(failure);
        QVERIFY(failure->text().startsWith("Cannot create file"));
        QCoreApplication::processEvents();
        QCOMPARE(texts.size(), 1);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestBackgroundSave)
#include "test_background_save.moc"
