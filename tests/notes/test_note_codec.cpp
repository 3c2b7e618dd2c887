/*
 * Checks the compressed note format: a note is stored as RTF compressed into one zlib stream, byte
 * for byte what zlib's level-1 compress2 gives. Loading must read it back, including plain text
 * that is not RTF inside the stream. It also checks the error text for damaged, truncated or
 * oversized input and for missing files, and drives the external command-line tool through its
 * pack, unpack and text commands. Failures surface as MedrovaError, and errorOf turns them into
 * comparable strings.
 */
#include "support/test_case.h"
#include "notes/note_codec.h"
#include "platform/errors.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <zlib.h>

namespace {
// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY returns from this void helper on failure, so a file that cannot be opened is
    // reported and nothing is written.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Returns the text of the MedrovaError that fn throws, or an empty string when it returns
// normally. Other exceptions pass through.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const MedrovaError& e) {
        return e.text();
    }
    return QString();
}
} // namespace

class TestNoteCodec : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void savedNoteIsOneZlibStreamOfRtf()
    {
        QTemporaryDir dir;
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Visit Date: 12/8/2026 \u00a7 "));
        c.insertText(QStringLiteral("bold"), bold);
        // The file name has commas and a double space like a real note name.
        const QString path = dir.filePath(QStringLiteral("Doe, Mary  DOB 01-02-50.RTE"));
        NoteCodec::saveCompressed(doc, path);
        const QByteArray file = readAll(path);
        // The file's first two bytes must match the fixed stream header that compress2 writes at
        // level 1.
        QCOMPARE(file.left(2), QByteArray("\x78\x01"));
        const QByteArray rtf = NoteCodec::decompress(file);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
        // Byte for byte what zlib's own level-1 compression of the RTF gives.
        QByteArray expected(qsizetype(compressBound(uLong(rtf.size()))), '\0');
        uLongf len = uLongf(expected.size());
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(expected.data()), &len,
                           reinterpret_cast<const Bytef*>(rtf.constData()), uLong(rtf.size()), 1),
                 Z_OK);
        expected.resize(qsizetype(len));
        QCOMPARE(file, expected);

        QTextDocument back;
        NoteCodec::loadCompressed(path, &back);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
        // The comparison uses >= so that a heavier weight read back from the RTF still passes.
        QVERIFY(back.find(QStringLiteral("bold")).charFormat().fontWeight() >= QFont::Bold);
    }

    void plainTextInside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.rte"));
        // A stream holding text that is not RTF loads as plain text, and CRLF becomes a single
        // line break.
        writeAll(path, NoteCodec::compress("just text\r\nline two"));
        QTextDocument doc;
        NoteCodec::loadCompressed(path, &doc);
        QCOMPARE(doc.toPlainText(), QStringLiteral("just text\nline two"));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("error");
        const QByteArray good = NoteCodec::compress("{\\rtf1 hello}");
        const QString damaged = QStringLiteral("The file is not a valid compressed note.");
        QTest::newRow("empty") << QByteArray() << NoteCodec::kMaxNoteSize << damaged;
        // Dropping the last five bytes cuts into the stream's end.
        QTest::newRow("truncated") << good.left(good.size() - 5) << NoteCodec::kMaxNoteSize << damaged;
        QTest::newRow("not zlib") << QByteArray("{\\rtf1 plain}") << NoteCodec::kMaxNoteSize << damaged;
        QByteArray badSum = good;
        // Flipping the lowest bit of the final byte corrupts the checksum while the compressed
        // data stays whole.
        badSum[badSum.size() - 1] = char(badSum.at(badSum.size() - 1) ^ 1);
        QTest::newRow("adler mismatch") << badSum << NoteCodec::kMaxNoteSize << damaged;
        // Ten megabytes of zeros compress to a few kilobytes: the limit stops them.
        QTest::newRow("beyond the limit") << NoteCodec::compress(QByteArray(10 * 1024 * 1024, '\0'))
                                          << qsizetype(1024 * 1024)
                                          << QStringLiteral("The compressed note is too large to open.");
        // Exactly 1 MiB out against a 1 MiB limit must succeed, so the limit is inclusive.
        QTest::newRow("at the limit") << NoteCodec::compress(QByteArray(1024 * 1024, 'x')) << qsizetype(1024 * 1024)
                                      << QString();
    }
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, limit);
        QFETCH(QString, error);
        QCOMPARE(errorOf([&] { NoteCodec::decompress(bytes, limit); }), error);
    }

    void missingFile()
    {
        QTemporaryDir dir;
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("kept"));
        QCOMPARE(errorOf([&] { NoteCodec::loadCompressed(dir.filePath(QStringLiteral("gone.rte")), &doc); }),
                 QStringLiteral("The file cannot be opened as it does not exist."));
        // A failed load leaves the target document's text as it was.
        QCOMPARE(doc.toPlainText(), QStringLiteral("kept"));
    }

    void toolPackUnpackText()
    {
        QTemporaryDir dir;
        const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\b Chest\\b0  pain \\'a7 3\\par second}");
        writeAll(dir.filePath("n.rtf"), rtf);
        // Runs the tool's "note" command with the given arguments, waits at most 60 seconds, and
        // returns its exit code. The output and error streams are captured only when a pointer is
        // passed.
        const auto tool = [&](const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
            QProcess p;
            p.start(QStringLiteral(MEDROVA_TOOL_PATH), QStringList{QStringLiteral("note")} + args);
            p.waitForFinished(60000);
            if (out)
                *out = p.readAllStandardOutput();
            if (err)
                *err = p.readAllStandardError();
            return p.exitCode();
        };
        QCOMPARE(tool({"pack", dir.filePath("n.rtf"), dir.filePath("n.rte")}), 0);
        QCOMPARE(readAll(dir.filePath("n.rte")).left(2), QByteArray("\x78\x01"));
        QCOMPARE(tool({"unpack", dir.filePath("n.rte"), dir.filePath("back.rtf")}), 0);
        // Unpacking must give back the exact RTF bytes that were packed.
        QCOMPARE(readAll(dir.filePath("back.rtf")), rtf);
        QByteArray out;
        QCOMPARE(tool({"text", dir.filePath("n.rte")}, &out), 0);
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("Chest pain \u00a7 3\nsecond\n"));
        // The text command reads plain .rtf as well as compressed .rte and prints the same text,
        // with one line per paragraph.
        QCOMPARE(tool({"text", dir.filePath("n.rtf")}, &out), 0);
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("Chest pain \u00a7 3\nsecond\n"));
        QByteArray err;
        QCOMPARE(tool({"text", dir.filePath("none.rte")}, nullptr, &err), 1);
        QCOMPARE(err, QByteArray("The file cannot be opened as it does not exist.\n"));
        QCOMPARE(tool({"unpack", dir.filePath("n.rtf"), dir.filePath("x.rtf")}, nullptr, &err), 1);
        QCOMPARE(err, QByteArray("The file is not a valid compressed note.\n"));
        // A failed unpack leaves no output file behind.
        QVERIFY(!QFile::exists(dir.filePath("x.rtf")));
        // An unknown command exits with 2, apart from the exit code 1 used for file errors.
        QCOMPARE(tool({"frobnicate"}), 2);
    }
};

MEDROVA_TEST_MAIN(TestNoteCodec)
#include "test_note_codec.moc"
