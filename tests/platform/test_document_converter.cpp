/*
 * Tests DocumentConverter, which fills a QTextDocument from a file of a known type, either itself
 * or through an external converter such as pandoc or an office suite's program. converted()
 * follows a caller's path: types() lists the types, typeOfFile picks one by file name, and convert
 * fills the document or throws an error whose text the tests compare. Files are written into a
 * per-object temporary directory. When a row brings no content, pandocMade builds the
 * word-processor file from Markdown.
 */
#include "support/test_case.h"
#include "platform/document_converter.h"
#include "platform/errors.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {
// A failed open records a test failure and returns from this helper only, while the caller runs
// on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What converting the file gives: its text, or the error.
QString converted(const QString& path)
{
    const QList<DocumentType> types = DocumentConverter::types();
    const auto type = DocumentConverter::typeOfFile(types, path);
    // A file name that matches no listed type gives "no type".
    if (!type)
        return QStringLiteral("no type");
    QTextDocument doc;
    try {
        DocumentConverter::convert(path, *type, &doc);
    } catch (const MedrovaError& e) {
        // Errors come back as "error: " plus their text, so one expected string per row covers
        // both outcomes.
        return QStringLiteral("error: ") + e.text();
    }
    // simplified() collapses whitespace and line breaks to single spaces, so a heading and a
    // paragraph read as one line.
    return doc.toPlainText().simplified();
}
} // namespace

class TestDocumentConverter : public MedrovaTestCase {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    // A word-processor document made by pandoc from Markdown.
    QString pandocMade(const QString& name)
    {
        const QString md = file(name + QStringLiteral(".md"));
        writeAll(md, "# Progress note\n\nChest pain **resolved**, follow up in 2 weeks.\n");
        const QString out = file(name);
        // An empty string on a non-zero pandoc exit, which the caller's isEmpty check catches.
        if (QProcess::execute(QStringLiteral("pandoc"), {md, QStringLiteral("-o"), out}) != 0)
            return QString();
        return out;
    }

private Q_SLOTS:
    // Fails the whole test case at once when pandoc is not on the path, instead of each pandoc row
    // failing on its own.
    void initTestCase()
    {
        // scripts/deps installs pandoc so that the external path runs here.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty(), "pandoc is not installed");
    }
    // Restores the time limit after every test, since converterPastItsTimeLimitIsStopped lowers it
    // to 1.
    void cleanup() { DocumentConverter::setTimeLimit(60000); }

    void typesBeginWithTheNoteFormats()
    {
        const QList<DocumentType> types = DocumentConverter::types();
        // The three note formats plus the pandoc types make at least five.
        QVERIFY(types.size() >= 5);
        // The first three types form the file filter in this order, with entries joined by ";;".
        QCOMPARE(DocumentConverter::filter(types.mid(0, 3)),
                 QString("Rich Text Encrypted (*.rte);;Rich Text Format (*.rtf);;Text Document (*.txt)"));
        // pandoc is here, so its formats are offered; each entry maps back to its type.
        for (const char* ext : {"x.docx", "x.odt", "x.html", "x.md", "X.HTM"})
            QVERIFY2(DocumentConverter::typeOfFile(types, ext).has_value(), ext);
        // "X.HTM" in the loop shows the extension match ignores case. A type's filter entry must
        // lead back to the same type by name.
        const DocumentType html = *DocumentConverter::typeOfFile(types, "a.html");
        QCOMPARE(DocumentConverter::typeOfFilterEntry(types, html.filterEntry())->name, html.name);
    }

    void convertsDocuments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: made by pandoc
        QTest::addColumn<QString>("expected");
        // Expected text after whitespace is collapsed, shared by every row made from the same
        // note.
        const QString note = QStringLiteral("Progress note Chest pain resolved, follow up in 2 weeks.");
        QTest::newRow("html") << "n.html"
                              << QByteArray("<html><body><h1>Progress note</h1><p>Chest pain <b>resolved</b>, "
                                            "follow up in 2 weeks.</p></body></html>")
                              << note;
        QTest::newRow("markdown") << "n.md"
                                  << QByteArray("# Progress note\n\nChest pain **resolved**, follow up in 2 weeks.\n")
                                  << note;
        // After simplified(), the CRLF becomes a single space.
        QTest::newRow("text") << "n.txt" << QByteArray("Progress note\r\nChest pain resolved.") << "Progress note Chest pain resolved.";
        // Empty content makes the test build the file with pandoc.
        QTest::newRow("docx by pandoc") << "n.docx" << QByteArray() << note;
        QTest::newRow("odt by pandoc") << "n.odt" << QByteArray() << note;
        // Bytes that start like the real format but are not must give the format error.
        QTest::newRow("broken docx") << "b.docx" << QByteArray("PK\x03\x04 not really a zip")
                                     << "error: Not the correct file format";
        // The explicit length 10 keeps the leading zero bytes, which would otherwise end the
        // literal.
        QTest::newRow("binary under html") << "b.html" << QByteArray("\x00\x01\x02<p>x</p>", 10)
                                           << "error: Not the correct file format";
    }
    void convertsDocuments()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QString path = file(name);
        // A failed pandoc run leaves path empty, which the next check catches.
        if (content.isEmpty())
            path = pandocMade(name);
        else
            writeAll(path, content);
        QVERIFY(!path.isEmpty());
        // For an error, only its first line is compared: got is cut at the first carriage return,
        // then at the first line feed.
        const QString got = converted(path);
        // A converter's own reason follows the message on a new line.
        QCOMPARE(got.startsWith("error: ") ? got.section(QLatin1Char('\r'), 0, 0).section('\n', 0, 0) : got, expected);
    }

    // A heading's size is relative in HTML; the note's rich text keeps it only as a point size.
    void headingSizeSurvivesSavingAsRichText()
    {
        const QString path = file(QStringLiteral("heading.html"));
        writeAll(path, "<h1>Plan</h1><p>Rest.</p>");
        QTextDocument doc;
        // A 10-point default gives the body a known size.
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        DocumentConverter::convert(path, *DocumentConverter::typeOfFile(DocumentConverter::types(), path), &doc);
        QTextDocument back;
        RtfReader::read(RtfWriter::write(doc), &back);
        // Point size of the first fragment of the first block (the heading) and of the last block
        // (the body).
        const qreal heading = back.begin().begin().fragment().charFormat().fontPointSize();
        const qreal text = back.lastBlock().begin().fragment().charFormat().fontPointSize();
        QCOMPARE(back.begin().text(), QString("Plan"));
        // An unset point size reads as 0, so qMax uses 10 in that case. A body of 10 points means
        // the heading must exceed 15.
        QVERIFY2(heading > 1.5 * qMax<qreal>(text, 10), qPrintable(QString("%1 vs %2").arg(heading).arg(text)));
    }

    // The office suite's converter, stood in for by a script with its command line: the types it
    // opens are offered, its RTF output becomes the note, and no output is a wrong format.
    void officeConverterWhenPresent()
    {
        // The script takes the file as its last argument and the directory after --outdir. It
        // writes an RTF named after the file only when the file contains "convertible", and it
        // exits 0 either way.
        QTemporaryDir bin;
        const QString script = bin.filePath(QStringLiteral("soffice"));
        writeAll(script, "#!/bin/sh\n"
                         "out=''; last=''\n"
                         "while [ $# -gt 0 ]; do\n"
                         "  case \"$1\" in --outdir) out=\"$2\"; shift;; *) last=\"$1\";; esac; shift\n"
                         "done\n"
                         "base=$(basename \"$last\"); base=\"${base%.*}\"\n"
                         "grep -q convertible \"$last\" && printf '{\\\\rtf1\\\\ansi Converted by the office suite.}' "
                         "> \"$out/$base.rtf\"\n"
                         "exit 0\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Putting bin first on PATH makes the converter find this script. The scope guard puts
        // PATH back when the test returns, even from a failed check.
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        const QList<DocumentType> types = DocumentConverter::types();
        for (const char* name : {"a.doc", "a.docx", "a.odt", "a.wpd"})
            QCOMPARE(DocumentConverter::typeOfFile(types, name)->via, DocumentType::Via::Office);
        writeAll(file("good.doc"), "convertible");
        QCOMPARE(converted(file("good.doc")), QString("Converted by the office suite."));
        writeAll(file("bad.doc"), "junk");
        // The script writes nothing for "junk", and the missing output is reported as the format
        // error.
        QCOMPARE(converted(file("bad.doc")), QString("error: Not the correct file format"));
    }

    void converterPastItsTimeLimitIsStopped()
    {
        const QString docx = pandocMade(QStringLiteral("slow.docx"));
        // A limit of 1 cannot be met by the pandoc run, so the conversion is stopped and its error
        // says it took too long.
        DocumentConverter::setTimeLimit(1);
        const QString got = converted(docx);
        QVERIFY2(got.startsWith("error: Not the correct file format") && got.contains("took too long"), qPrintable(got));
    }

    void toolPrintsTextOrFails()
    {
        const QString docx = pandocMade(QStringLiteral("tool.docx"));
        QProcess tool;
        // Runs the command-line tool with "note text" on a file; it must print the note's text and
        // exit 0.
        tool.start(QStringLiteral(MEDROVA_TOOL_PATH), {"note", "text", docx});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tool.readAllStandardOutput()).contains("Chest pain resolved, follow up"));

        const QString broken = file(QStringLiteral("broken.odt"));
        writeAll(broken, "nonsense");
        tool.start(QStringLiteral(MEDROVA_TOOL_PATH), {"note", "text", broken});
        QVERIFY(tool.waitForFinished(60000));
        // A file that does not convert gives a non-zero exit and the format error on standard
        // error.
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).startsWith("Not the correct file format"));

        // A kind of document nothing here reads is not printed as a screen of bytes.
        const QString binary = file(QStringLiteral("old.wps"));
        // The explicit length 12 keeps the zero bytes inside the literal.
        writeAll(binary, QByteArray("\xD0\xCF\x11\xE0\x00\x00binary", 12));
        tool.start(QStringLiteral(MEDROVA_TOOL_PATH), {"note", "text", binary});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).startsWith("Not the correct file format"));
        // Nothing reaches standard output for such a file.
        QVERIFY(tool.readAllStandardOutput().isEmpty());
    }
};

MEDROVA_TEST_MAIN(TestDocumentConverter)
#include "test_document_converter.moc"
