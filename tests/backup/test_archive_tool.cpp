/*
 * Runs the command-line archive tool at MEDROVA_TOOL_PATH as a child process over a temporary
 * folder and checks its exit code, output and error text. Each call goes through tool(), which
 * puts "--dir" and the folder ahead of the given arguments. One archive is taken through create,
 * list, restore, a no-overwrite restore, a changed-only create and a restore with a volume
 * deleted, and hand-built archives cover the error messages.
 */
#include "support/test_case.h"
#include "archive_bytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode;
    QString out;
    QString err;
};

// Waits up to 120000 ms, and a run that never finishes comes back with exit code -1 and "timed
// out", so the comparisons on err show why.
Run tool(const QString& programDir, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MEDROVA_TOOL_PATH), QStringList{"--dir", programDir} + args);
    if (!p.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first so nested paths such as data/Patient.bin can be written in a
    // fresh folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestArchiveTool : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void createListRestore()
    {
        QTemporaryDir dir;
        const QString d = QDir(dir.path()).absolutePath() + "/";
        QByteArray big(200000, Qt::Uninitialized);
        // Seed 3 gives the same bytes on every run, and size / 4 four-byte words fill all 200000.
        // Random bytes do not compress, so with --max-size 100000 the archive spills into x.002
        // and x.003.
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
        writeFile(d + "data/Patient.bin", big);
        writeFile(d + "data/Main.ini", "[User]\r\nLastUserName=Smith\r\n");

        Run r = tool(d, {"archive", "create", d + "x.bck", d + "data/*.* /s", "--title", "Medrova Test",
                         "--max-size", "100000"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("Archived 2 files, "));
        QVERIFY(QFile::exists(d + "x.002") && QFile::exists(d + "x.003"));

        r = tool(d, {"archive", "list", d + "x.bck"});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(0, 2), (QStringList{"Title: Medrova Test", "Files: 2"}));
        QVERIFY(lines[2].startsWith("Total: 2001")); // the files plus the file-ID list
        // There are five lines: title, file count, total, then one line per file.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[3].startsWith(d + "data/Main.ini\t"));
        // Each file line starts with its path and a tab, and Patient.bin's line ends with its
        // 200000-byte size.
        QVERIFY(lines[4].startsWith(d + "data/Patient.bin\t") && lines[4].endsWith("\t200000"));

        r = tool(d, {"archive", "restore", d + "x.bck", "--to", d + "out"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("Restored 2 files\n"));
        QVERIFY(readAll(d + "out/Patient.bin") == big);

        writeFile(d + "out/Main.ini", "local");
        // Both files already exist in out, so no-overwrite restores none and Main.ini keeps its
        // local text.
        r = tool(d, {"archive", "restore", d + "x.bck", "--to", d + "out", "--mode", "no-overwrite"});
        QCOMPARE(r.out, QString("Restored 0 files\n"));
        QCOMPARE(readAll(d + "out/Main.ini"), QByteArray("local"));

        // Only files changed since the last create.
        writeFile(d + "data/Main.ini", "[User]\r\nLastUserName=Jones\r\n");
        r = tool(d, {"archive", "create", d + "inc.bck", d + "data/*.* /s", "--changed-only"});
        QVERIFY(r.out.startsWith("Archived 1 files, "));

        // A missing volume ends the restore with a message.
        QFile::remove(d + "x.003");
        r = tool(d, {"archive", "restore", d + "x.bck", "--to", d + "out2"});
        // With part of Patient.bin in the deleted volume, that file is not written into out2.
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("Missing volume " + d + "x.003"));
        QVERIFY(!QFile::exists(d + "out2/Patient.bin"));
    }

    void errors()
    {
        using namespace ArchiveBytes;
        QTemporaryDir dir;
        const QString d = QDir(dir.path()).absolutePath() + "/";
        // No file-ID list is written into this archive, so list ends with the notice.
        writeFile(d + "plain.bck", header("No list", 1, 1) + entry("a.bin", 0, sequence(storedBlock("x"))) + endMark());
        Run r = tool(d, {"archive", "list", d + "plain.bck"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.endsWith("No extended file information in this archive\n"));

        // An entry whose absolute path lies outside the restore folder is refused with exit code
        // 1.
        writeFile(d + "evil.bck", header("T", 1, 1) + entry("/etc/evil.bin", 0, sequence(storedBlock("x"))) + endMark());
        r = tool(d, {"archive", "restore", d + "evil.bck"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QString("Refused to restore a file outside the restore folder: /etc/evil.bin\n"));

        writeFile(d + "junk.bck", "junk");
        r = tool(d, {"archive", "list", d + "junk.bck"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QString("Invalid archive type\n"));
        r = tool(d, {"archive", "restore", d + "junk.bck"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QString("Cannot read archive\n"));

        r = tool(d, {"archive", "restore", d + "x.bck", "--mode", "sometimes"});
        // An unknown --mode value gives exit code 2, apart from the 1 of the archive errors, even
        // though no x.bck exists in this folder.
        QCOMPARE(r.exitCode, 2);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestArchiveTool)
#include "test_archive_tool.moc"
