// medrova-tool note print: a note file rendered as Print would render it for a user and a
// patient, into a PDF on Letter paper.

#include "macro/program_dir_rows.h"
#include "notes/note_codec.h"
#include "notes/print_renderer.h"
#include "notes/print_setup.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/rich_text_reader.h"
#include "tool/tool_command.h"
#include "users/user_list.h"
#include "users/user_options.h"

#include <QFileInfo>
#include <QTextDocument>
#include <optional>

namespace
{

// Printed for --help and after every argument error.
const char* const kUsage =
    "Usage: medrova-tool [--dir DIR] note print NOTE.rtf|NOTE.rte --pdf OUT.pdf [--user NAME]\n"
    "                    [--patient ID] [--date YYYY-MM-DD]\n"
    "Renders the note with the user's margins, header and footer (the patient's name and date of\n"
    "birth from the register) into a PDF on Letter paper. The user defaults to the last one\n"
    "selected, the date of printing to today.\n";

// Returns 0 on success or after --help, and 2 on a usage error. A missing note, an unknown patient
// or a bad date is thrown as MedrovaError instead. Options may come in any order. The first
// argument without "--" is the note; a second one is reported as unknown.
int runNotePrint(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString note;
    QString pdf;
    std::optional<QString> user;
    std::optional<int> patientId;
    // Replaced only by a valid --date. The same date goes both to the page setup and to the
    // printing.
    QDate date = Clock::current().today();
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--pdf")) {
            pdf = optionValue(args, i);
        } else if (a == QLatin1String("--user")) {
            user = optionValue(args, i);
        } else if (a == QLatin1String("--patient")) {
            patientId = patientOption(args, i);
        } else if (a == QLatin1String("--date")) {
            const QString v = optionValue(args, i);
            // Only the ISO form YYYY-MM-DD is accepted. Anything else throws rather than printing
            // with a wrong date.
            date = QDate::fromString(v, Qt::ISODate);
            if (!date.isValid())
                throw MedrovaError(QStringLiteral("--date needs a date as YYYY-MM-DD: %1").arg(v));
        } else if (a == QLatin1String("--help")) {
            out << kUsage;
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && note.isEmpty()) {
            note = a;
        } else {
            err << "Unknown option: " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Both the note and --pdf are required; a missing one prints the usage.
    if (note.isEmpty() || pdf.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // Checked before the user or the register is read, so a wrong path fails first with this
    // message.
    if (!QFileInfo::exists(note))
        throw MedrovaError(QStringLiteral("The file cannot be opened as it does not exist."));
    if (!user)
        user = Users::load().value(Users::lastUser());
    // The user's options supply the page setup and, just below, the note's default font.
    const UserOptions options = UserOptions::read(*user);

    QString last, first, dob;
    // Without --patient, the header's name and date of birth stay empty.
    if (patientId) {
        const auto row = openProgramDirRows()->patient(*patientId);
        if (!row)
            throw MedrovaError(QStringLiteral("No patient with ID %1").arg(*patientId));
        last = row->text(QStringLiteral("LastName"));
        first = row->text(QStringLiteral("FirstName"));
        // The date of birth is printed in the short date form.
        dob = Dates::shortDate(row->date(QStringLiteral("DateOfBirth")));
    }

    QTextDocument doc;
    // Text without a font of its own takes the user's note font, as in the editor.
    doc.setDefaultFont(QFont(options.fontName, options.fontSize));
    // The default font is set before this read so that it takes effect for text that has no font
    // of its own.
    RtfReader::read(NoteCodec::readNoteBytes(note), &doc);
    PdfFileOutput output(pdf, QFileInfo(note).completeBaseName());
    // The same `date` is passed both into the header's page setup and as the print date.
    printDocument(doc, PageSetup::forNote(options, last, first, dob, date), date, output);
    return 0;
}

} // namespace

// "note print" is a form of the note command; the note command hands it over.
int runNotePrintCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runNotePrint(args, out, err);
}
