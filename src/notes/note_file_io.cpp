/*
 * Moves notes between files and a QTextDocument. writeNote picks compression from the save name,
 * saves through SafeSave, and on failure works out a reason from the state of the target folder.
 * The three loaders choose a reader by extension or by the type chosen in the dialog. loadOldNote
 * chains its tries through attempt, which keeps only the first error text, and falls back to the
 * compressed load and then to the editor's text load. noteFolder turns the stored folder name into
 * a local folder with a trailing slash, creating it when needed.
 */
#include "notes/note_file_io.h"

#include "notes/note_codec.h"
#include "notes/note_names.h"
#include "platform/document_converter.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <functional>

namespace NoteFileIO {

namespace {
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray readPlain(const QString& path)
{
    // The existence check comes first, so a missing file gets its own message instead of the
    // generic read failure.
    if (!QFileInfo::exists(path))
        throw MedrovaError(QStringLiteral("The file cannot be opened as it does not exist."));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw MedrovaError(QStringLiteral("The file %1 cannot be read.").arg(native(path)));
    // A file above the reader's size limit is refused before any byte is read, and the read itself
    // is capped at the same size.
    if (f.size() > RtfReader::kMaxInputSize)
        throw MedrovaError(QStringLiteral("The file %1 is too large to open.").arg(native(path)));
    return f.read(RtfReader::kMaxInputSize);
}

// The editor's own loading: rich text when the file is rich text, plain text otherwise.
void loadAsEditor(const QString& path, QTextDocument* document)
{
    RtfReader::read(readPlain(path), document);
}

// A compressed note is recognised by its name only, through NoteCodec, not by its content.
bool startsWithRte(const QString& path) { return NoteCodec::isCompressedName(path); }
bool isRtf(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
}
bool isNoteName(const QString& path)
{
    return startsWithRte(path) || isRtf(path)
        || QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

// The last resort for a file that is not a note: text is shown as text, but the bytes of a
// document no converter here reads are not passed off as the note.
void loadAsEditorIfText(const QString& path, QTextDocument* document)
{
    const QByteArray bytes = readPlain(path);
    // A NUL byte in a file whose name is not .rte, .rtf or .txt marks binary content and is
    // refused. Files with note names go to the reader even when they contain NUL bytes.
    if (!isNoteName(path) && bytes.contains('\0'))
        throw MedrovaError(DocumentConverter::notCorrectFormat());
    RtfReader::read(bytes, document);
}

// Every loader reads and decodes the whole file before it touches the document, so a failed
// attempt leaves the note as it was.
bool attempt(const std::function<void(QTextDocument*)>& load, QTextDocument* document, QString* firstError)
{
    try {
        load(document);
        return true;
    } catch (const MedrovaError& e) {
        // Only the first failure is kept, so when every fallback fails, the error raised comes
        // from the load chosen for the file's type.
        if (firstError->isEmpty())
            *firstError = e.text();
        return false;
    }
}
} // namespace

void writeNote(const QTextDocument& document, const QString& path)
{
    const QByteArray rtf = RtfWriter::write(document);
    // Saving decides compression with NoteNames::isCompressedSaveName, which is not the check that
    // loading uses.
    const QByteArray bytes = NoteNames::isCompressedSaveName(path) ? NoteCodec::compress(rtf) : rtf;
    if (SafeSave::save(path, bytes))
        return;
    // The reason is found only after the save failed, checked in this order: the folder is
    // missing, the folder cannot be written, a folder sits at the file's path, and otherwise the
    // disk is full or the file is in use.
    QString why;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        why = QStringLiteral("The folder %1 does not exist.").arg(native(folder.filePath()));
    else if (!folder.isWritable())
        why = QStringLiteral("The folder %1 cannot be written to.").arg(native(folder.filePath()));
    else if (QFileInfo(path).isDir())
        why = QStringLiteral("A folder of that name is in the way.");
    else
        why = QStringLiteral("The disk may be full or the file in use.");
    throw MedrovaError(QStringLiteral("The note could not be saved to %1.\r\n%2").arg(native(path), why));
}

void loadByExtension(const QString& path, QTextDocument* document)
{
    if (startsWithRte(path))
        NoteCodec::loadCompressed(path, document);
    else
        loadAsEditor(path, document);
}

void loadOldNote(const QString& path, const DocumentType& chosen, QTextDocument* document)
{
    using Via = DocumentType::Via;
    std::function<void(QTextDocument*)> first;
    if (startsWithRte(path)) {
        // These lambdas capture path by reference, which is sound only because they run inside
        // this function.
        first = [&](QTextDocument* d) { NoteCodec::loadCompressed(path, d); };
    } else if (isRtf(path) || chosen.name.contains(QLatin1String("Text Document"))) {
        first = [&](QTextDocument* d) { loadAsEditor(path, d); };
    } else {
        DocumentType type = chosen;
        // A name typed past the chosen type is read as what its extension says it is.
        if (!type.matches(path) || type.via == Via::Compressed) {
            if (const auto own = DocumentConverter::typeOfFile(DocumentConverter::types(), path))
                type = *own;
        }
        // type is captured by value because it is local to this else block, which ends before
        // first is called.
        first = [&path, type](QTextDocument* d) {
            if (type.via == Via::Compressed)
                NoteCodec::loadCompressed(path, d);
            else
                DocumentConverter::convert(path, type, d);
        };
    }
    QString error;
    // Each fallback runs only when every earlier try raised. The document is whatever the first
    // successful load left.
    if (attempt(first, document, &error))
        return;
    if (attempt([&](QTextDocument* d) { NoteCodec::loadCompressed(path, d); }, document, &error))
        return;
    if (attempt([&](QTextDocument* d) { loadAsEditorIfText(path, d); }, document, &error))
        return;
    throw MedrovaError(error);
}

void loadAnyDocument(const QString& path, QTextDocument* document)
{
    using Via = DocumentType::Via;
    const auto type = DocumentConverter::typeOfFile(DocumentConverter::types(), path);
    // Compressed, rich text and plain text types are left to the branches below. Every other type
    // of the file's extension goes through its converter.
    if (type && type->via != Via::Compressed && type->via != Via::RichText && type->via != Via::Text) {
        DocumentConverter::convert(path, *type, document);
        return;
    }
    // With no converter type, a compressed name loads compressed, and anything else passes the
    // binary-content check before it is read as text.
    if (startsWithRte(path))
        NoteCodec::loadCompressed(path, document);
    else
        loadAsEditorIfText(path, document);
}

void loadPreview(const QString& path, QTextDocument* document)
{
    using Via = DocumentType::Via;
    if (startsWithRte(path)) {
        NoteCodec::loadCompressed(path, document);
        return;
    }
    const auto type = DocumentConverter::typeOfFile(DocumentConverter::types(), path);
    // HTML and Markdown files are converted for the preview.
    if (type && (type->via == Via::Html || type->via == Via::Markdown)) {
        DocumentConverter::convert(path, *type, document);
        return;
    }
    // A word-processor file would show as a screen of binary; it is converted only when opened.
    if (type && (type->via == Via::Pandoc || type->via == Via::Office)) {
        // The preview is cleared rather than left showing the previous file.
        document->clear();
        return;
    }
    loadAsEditor(path, document);
}

QString noteFolder(const QString& stored)
{
    const std::optional<QString> local = Paths::toLocal(stored);
    // A folder with no mapping and a mapping to an empty name are both reported as a drive with no
    // disk.
    if (!local || local->isEmpty())
        throw MedrovaError(QStringLiteral("The note folder %1 is on a drive with no disk.").arg(stored));
    QString folder = *local;
    // mkpath also creates any missing parent folders; an existing folder skips it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw MedrovaError(
            QStringLiteral("The note folder %1 does not exist and could not be created.").arg(native(folder)));
    // The trailing slash lets callers append a file name directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace NoteFileIO
