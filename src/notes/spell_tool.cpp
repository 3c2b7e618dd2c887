// medrova-tool spell: the spelling check of text and note files with the program's
// dictionaries, the program directory's custom dictionary and the same skipping rules.

#include "notes/note_codec.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/rich_text_reader.h"
#include "platform/spell_checker.h"
#include "tool/tool_command.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

namespace
{

// The text of a note or text file, one line per paragraph.
QString textOf(const QString& path)
{
    // The suffix is compared in lower case, so "NOTE.RTF" is read as a note through the note codec
    // and the rich-text reader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf") || suffix == QLatin1String("rte")) {
        QTextDocument doc;
        RtfReader::read(NoteCodec::readNoteBytes(path), &doc);
        QString text = doc.toPlainText();
        // Soft line breaks become newlines, so their text is reported on lines of its own.
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    QFile f(path);
    // A missing file gets its own message, separate from an unreadable one.
    if (!f.exists())
        throw MedrovaError(QStringLiteral("The file %1 does not exist.").arg(path));
    // A file over the note size limit is reported as unreadable and is not read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > NoteCodec::kMaxNoteSize)
        throw MedrovaError(QStringLiteral("The file %1 cannot be read.").arg(path));
    const QByteArray bytes = f.readAll();
    // Any invalid UTF-8 sequence makes the whole file fall back to Latin-1, which turns each byte
    // into one character.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // CRLF is replaced first so that it counts as one line; lone CRs follow.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int runSpell(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // No files, or an option where a file should be, prints usage and exits with status 2.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        err << "Usage: medrova-tool [--dir DIR] spell FILE...\n"
               "Prints each misspelt word as FILE:LINE:COLUMN: WORD; exit status 1 when any is found.\n";
        return 2;
    }
    QStringList missing;
    const SpellChecker::Dictionaries dictionaries = SpellChecker::findDictionaries(&missing);
    // Without the main dictionary nothing can be checked; dictionaries listed in `missing` only
    // bring warnings.
    if (dictionaries.words.isEmpty()) {
        err << "The US English dictionary (en_US.aff, en_US.dic) is not installed.\n";
        return 2;
    }
    for (const QString& name : missing)
        err << "Warning: the dictionary " << name << " is not installed.\n";
    SpellChecker checker(dictionaries, ProgramDir::file(SpellChecker::customFileName()));
    // A problem with the custom dictionary is only a warning; checking goes on.
    if (!checker.customFileError().isEmpty())
        err << "Warning: " << checker.customFileError() << "\n";

    bool any = false;
    int failed = 0;
    for (const QString& path : args) {
        QString text;
        // A file that cannot be read is reported and counted, and the remaining files are still
        // checked.
        try {
            text = textOf(path);
        } catch (const MedrovaError& e) {
            err << e.text() << "\n";
            ++failed;
            continue;
        }
        const auto lines = QStringView(text).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            for (const SpellChecker::Range& r : checker.misspelt(lines[n])) {
                // Line and column are 1-based; the column is the word's offset in UTF-16 code
                // units within its line.
                out << path << ':' << (n + 1) << ':' << (r.start + 1) << ": "
                    << lines[n].sliced(r.start, r.length) << "\n";
                any = true;
            }
        }
    }
    // A failed file decides the status, 2, even when misspellings were found in others.
    if (failed)
        return 2;
    return any ? 1 : 0;
}

// Registers the command during static initialization, before any command line is handled.
const ToolCommandRegistration registration(ToolCommand{
    QStringLiteral("spell"), QStringLiteral("prints the misspelt words of text and note files"), runSpell});

} // namespace
