// medrova-tool note: the plain text of a note, and packing and unpacking of ".rte" notes.

#include "notes/note_codec.h"
#include "notes/note_file_io.h"
#include "platform/errors.h"
#include "platform/rich_text_reader.h"
#include "platform/safe_save.h"
#include "tool/tool_command.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

// Declared here so that runNote can hand it every argument after "print" unchanged and return its
// exit status as its own.
int runNotePrintCommand(const QStringList& args, QTextStream& out, QTextStream& err);

namespace {

// Existence is checked first so a missing file gets its own message. A file that will not open, or
// whose size is above RtfReader::kMaxInputSize, is refused before readAll reads any byte.
QByteArray readFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw MedrovaError(QStringLiteral("The file cannot be opened as it does not exist."));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > RtfReader::kMaxInputSize)
        throw MedrovaError(QStringLiteral("The file %1 cannot be read.").arg(path));
    return f.readAll();
}

// A failed SafeSave::save ends the command with a MedrovaError instead of a return code.
void writeFile(const QString& path, const QByteArray& bytes)
{
    if (!SafeSave::save(path, bytes))
        throw MedrovaError(QStringLiteral("The file %1 cannot be written.").arg(path));
}

// Dispatches on the first argument, and each subcommand also requires its exact argument count.
// For example, "pack in.rtf" with no output file, or "text" with two files, falls through to the
// usage text and exit status 2. With {"pack", "in.rtf", "out.rte"} the size is 3, so in.rtf is
// read, compressed and written to out.rte, and the command returns 0.
int runNote(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string when there are no arguments, which matches no subcommand.
    const QString sub = args.value(0);
    if (sub == QLatin1String("print"))
        return runNotePrintCommand(args.mid(1), out, err);
    if (sub == QLatin1String("text") && args.size() == 2) {
        // Any note the program opens: ".rte" and rich or plain text as notes are, other
        // documents through the converter their extension names.
        QTextDocument doc;
        NoteFileIO::loadAnyDocument(args[1], &doc);
        out << doc.toPlainText() << "\n";
        return 0;
    }
    if (sub == QLatin1String("pack") && args.size() == 3) {
        // "pack" and "unpack" differ only in the codec direction. The input is read whole and
        // size-checked before anything is written.
        writeFile(args[2], NoteCodec::compress(readFile(args[1])));
        return 0;
    }
    if (sub == QLatin1String("unpack") && args.size() == 3) {
        writeFile(args[2], NoteCodec::decompress(readFile(args[1])));
        return 0;
    }
    err << "Usage: medrova-tool note text FILE (.rte, .rtf, .txt, .html, .md and what the converters open)\n"
           "       medrova-tool note pack IN.rtf OUT.rte\n"
           "       medrova-tool note unpack IN.rte OUT.rtf\n"
           "       medrova-tool note print NOTE --pdf OUT.pdf [--user NAME] [--patient ID] [--date YYYY-MM-DD]\n";
    return 2;
}

// Constructing this static object registers the "note" command. Being in the anonymous namespace
// keeps the object local to this file.
const ToolCommandRegistration registration(
    ToolCommand{QStringLiteral("note"), QStringLiteral("prints a note's text or renders it as a PDF; packs and unpacks .rte notes"), runNote});

} // namespace
