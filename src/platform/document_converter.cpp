/*
 * Loads documents of several formats into a QTextDocument. types() lists the readable formats,
 * adding word-processor formats only when an office suite or pandoc can be found on the executable
 * path. filter, typeOfFilterEntry and typeOfFile map that list to file-dialog filter text and file
 * names. convert dispatches on a type's Via: RTF and text go to the rich-text reader, HTML and
 * Markdown go through Qt with relative heading sizes fixed, and other formats go to an external
 * converter run in a temporary folder under a time limit. Conversion failures raise MedrovaError
 * with the not-correct-format text and a reason.
 */
#include "platform/document_converter.h"

#include "platform/errors.h"
#include "platform/rich_text_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {
// Milliseconds each external converter may run; shared by every conversion and changed through
// setTimeLimit.
int g_timeLimit = 60000;
// Documents larger than this are not converted (a note is a few pages).
constexpr qint64 kMaxDocument = 64LL * 1024 * 1024;

using Via = DocumentType::Via;

// The first of "soffice" and "libreoffice" found on the path; empty when neither is.
QString officeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString pandocProgram() { return QStandardPaths::findExecutable(QStringLiteral("pandoc")); }

// The reason is trimmed and added on a new line; a blank reason leaves just the format message.
[[noreturn]] void fail(const QString& reason = QString())
{
    QString text = DocumentConverter::notCorrectFormat();
    if (!reason.trimmed().isEmpty())
        text += QStringLiteral("\r\n") + reason.trimmed();
    throw MedrovaError(text);
}

// HTML and Markdown headings carry sizes relative to the text; a note keeps point sizes only,
// so they are fixed to the size they show at.
void fixRelativeSizes(QTextDocument* document)
{
    // Every fragment of every block is checked; only those carrying a size adjustment are
    // rewritten.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (!f.hasProperty(QTextFormat::FontSizeAdjustment))
                continue;
            // The scale the rich-text layout gives the steps of an HTML font size.
            static const qreal scale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
            // Adjustments -2 to 4 map to indexes 0 to 6, clamped at both ends; an adjustment of 1
            // gives step 3, so a 12 point base becomes 14.4 points.
            const int step = qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6);
            qreal base = f.fontPointSize();
            // The fragment's own size if set, else the document's default font size, else 12
            // points.
            if (base <= 0)
                base = document->defaultFont().pointSizeF() > 0 ? document->defaultFont().pointSizeF() : 12.0;
            // The new format is the old one with the adjustment removed and an absolute size, so
            // the fragment's other formatting is kept.
            QTextCharFormat fixed = f;
            fixed.clearProperty(QTextFormat::FontSizeAdjustment);
            fixed.setFontPointSize(base * scale[step]);
            // The cursor selects exactly this fragment, so only its text gets the new format.
            QTextCursor c(document);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(fixed);
        }
    }
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw MedrovaError(QStringLiteral("The file %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
    // The size is checked before reading, and the read is capped at one byte over the limit.
    if (f.size() > kMaxDocument)
        fail(QStringLiteral("The document is too large."));
    return f.read(kMaxDocument + 1);
}

// Text formats hold no NUL bytes; a file with them is something else under a text name.
QByteArray readText(const QString& path)
{
    const QByteArray bytes = readBytes(path);
    // NUL bytes fail with no reason beyond the format message.
    if (bytes.contains('\0'))
        fail();
    return bytes;
}

// Runs a converter in `folder`, killing it at the time limit; its error output is the reason.
void run(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard input is the null device, so a converter that reads input gets end of file instead
    // of waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // Ten seconds to start, apart from the conversion time limit.
    if (!p.waitForStarted(10000))
        fail(QStringLiteral("%1 could not be started.").arg(QFileInfo(program).fileName()));
    if (!p.waitForFinished(g_timeLimit)) {
        // After the limit the process is killed and given up to five seconds to end before the
        // failure is raised.
        p.kill();
        p.waitForFinished(5000);
        fail(QStringLiteral("The conversion took too long and was stopped."));
    }
    // A crash or a nonzero exit code fails with at most 500 characters of the converter's error
    // output as the reason.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QString::fromLocal8Bit(p.readAllStandardError()).left(500));
}

void viaPandoc(const QString& path, const DocumentType& type, QTextDocument* document)
{
    const QString pandoc = pandocProgram();
    if (pandoc.isEmpty())
        fail(QStringLiteral("pandoc is not installed."));
    // The temporary folder and everything in it are removed when `work` goes out of scope, on
    // success and when an exception is thrown.
    QTemporaryDir work;
    if (!work.isValid())
        fail(work.errorString());
    const QString out = work.filePath(QStringLiteral("note.html"));
    // --sandbox: a document cannot make the converter read other files or the network.
    run(pandoc,
        {QStringLiteral("--sandbox"), QStringLiteral("--from=") + type.pandocFormat, QStringLiteral("--to=html"),
         QStringLiteral("--output=") + out, QFileInfo(path).absoluteFilePath()},
        work.path());
    // The HTML pandoc wrote passes the same size and NUL checks as a user's file and is read as
    // UTF-8.
    const QByteArray html = readText(out);
    document->setHtml(QString::fromUtf8(html));
    fixRelativeSizes(document);
}

void viaOffice(const QString& path, QTextDocument* document)
{
    const QString office = officeProgram();
    if (office.isEmpty())
        fail(QStringLiteral("The office suite's converter is not installed."));
    QTemporaryDir work;
    if (!work.isValid())
        fail(work.errorString());
    // A profile of its own, so that a running office suite neither takes the job nor blocks it.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    run(office,
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
         QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), outDir,
         QFileInfo(path).absoluteFilePath()},
        work.path());
    // The office suite names its output after the input's base name, so "visit.v2.docx" becomes
    // "visit.v2.rtf"; no such file means the conversion failed.
    const QString rtf = QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".rtf"));
    if (!QFileInfo::exists(rtf))
        fail();
    RtfReader::read(readBytes(rtf), document);
}
} // namespace

// For example "HTML Document (*.html *.htm)"; the same text builds the filter and is matched by
// typeOfFilterEntry.
QString DocumentType::filterEntry() const
{
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

bool DocumentType::matches(const QString& fileName) const
{
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& p : patterns) {
        // Each pattern becomes an anchored, case-insensitive match against the file name without
        // its folder, so "Note.RTF" matches "*.rtf".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

namespace DocumentConverter {

QList<DocumentType> types()
{
    // These five are always offered; the last field, the pandoc input format, is set only on
    // pandoc entries.
    QList<DocumentType> list{
        {QStringLiteral("Rich Text Encrypted"), {QStringLiteral("*.rte")}, Via::Compressed, {}},
        {QStringLiteral("Rich Text Format"), {QStringLiteral("*.rtf")}, Via::RichText, {}},
        {QStringLiteral("Text Document"), {QStringLiteral("*.txt")}, Via::Text, {}},
        {QStringLiteral("HTML Document"), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, Via::Html, {}},
        {QStringLiteral("Markdown Document"), {QStringLiteral("*.md"), QStringLiteral("*.markdown")}, Via::Markdown,
         {}},
    };
    // The converters are looked up on each call, so the list follows the executable path at the
    // time of the call.
    const bool office = !officeProgram().isEmpty();
    const bool pandoc = !pandocProgram().isEmpty();
    // The office suite reads word-processor files most faithfully; pandoc covers what it lacks.
    if (office) {
        list.append({QStringLiteral("Word Document"), {QStringLiteral("*.docx"), QStringLiteral("*.doc")},
                     Via::Office, {}});
        list.append({QStringLiteral("OpenDocument Text"), {QStringLiteral("*.odt")}, Via::Office, {}});
        list.append({QStringLiteral("WordPerfect Document"), {QStringLiteral("*.wpd")}, Via::Office, {}});
    } else if (pandoc) {
        list.append({QStringLiteral("Word Document"), {QStringLiteral("*.docx")}, Via::Pandoc,
                     QStringLiteral("docx")});
        list.append({QStringLiteral("OpenDocument Text"), {QStringLiteral("*.odt")}, Via::Pandoc,
                     QStringLiteral("odt")});
    }
    if (pandoc)
        list.append({QStringLiteral("EPUB Book"), {QStringLiteral("*.epub")}, Via::Pandoc, QStringLiteral("epub")});
    return list;
}

QString filter(const QList<DocumentType>& types)
{
    QStringList entries;
    for (const DocumentType& t : types)
        entries << t.filterEntry();
    // ";;" separates entries in a Qt file dialog filter.
    return entries.join(QStringLiteral(";;"));
}

std::optional<DocumentType> typeOfFilterEntry(const QList<DocumentType>& types, const QString& entry)
{
    // The first type whose entry is exactly this text.
    for (const DocumentType& t : types)
        if (t.filterEntry() == entry)
            return t;
    return std::nullopt;
}

std::optional<DocumentType> typeOfFile(const QList<DocumentType>& types, const QString& path)
{
    // The first match in list order wins if patterns overlap.
    for (const DocumentType& t : types)
        if (t.matches(path))
            return t;
    return std::nullopt;
}

QString notCorrectFormat() { return QStringLiteral("Not the correct file format"); }

void convert(const QString& path, const DocumentType& type, QTextDocument* document)
{
    // A missing file gets its own message rather than the format failure.
    if (!QFileInfo::exists(path))
        throw MedrovaError(QStringLiteral("The file cannot be opened as it does not exist."));
    switch (type.via) {
    // A compressed type always fails here.
    case Via::Compressed:
        // The compressed format is the note codec's; a converter never sees it.
        fail();
    case Via::RichText:
    case Via::Text:
        // RTF and plain text both go through the rich-text reader.
        RtfReader::read(readBytes(path), document);
        return;
    case Via::Html: {
        const QByteArray bytes = readText(path);
        // When no valid decoder comes back from the HTML sniffing, the bytes are read as UTF-8.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        document->setHtml(decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes));
        fixRelativeSizes(document);
        return;
    }
    case Via::Markdown:
        // Markdown is always read as UTF-8.
        document->setMarkdown(QString::fromUtf8(readText(path)));
        fixRelativeSizes(document);
        return;
    case Via::Pandoc:
        viaPandoc(path, type, document);
        return;
    case Via::Office:
        viaOffice(path, document);
        return;
    }
    // Reached only when `via` holds a value outside the listed cases.
    fail();
}

// The value is taken as given and applies to every later converter run.
void setTimeLimit(int milliseconds) { g_timeLimit = milliseconds; }

} // namespace DocumentConverter
