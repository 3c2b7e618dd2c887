// medrova-tool macro run: dry-runs a macro for a patient with scripted picks and answers.

#include "macro/dry_run.h"
#include "macro/pick_script.h"
#include "macro/program_dir_rows.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "tool/tool_command.h"

#include <QFile>

// The checker and the library search (library/tool_macro_library.cpp).
int macroCheckCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int macroGrepCommand(const QStringList& args, QTextStream& out, QTextStream& err);

namespace {

// Printed for --help, after an unknown option, and when no macro was given.
const char* const kUsage =
    "Usage: medrova-tool [--dir DIR] macro run [--patient ID] [--date DATE] [--text-before TEXT]\n"
    "         [--pick ACTION]... [--answer yes|no]... [--field NAME=VALUE]... [--history NAME=VALUE]...\n"
    "         [--user NAME] (--macro TEXT | --macro-file FILE | TEXT)\n"
    "ACTION: an item number, last, line:1,3, perline:1,3, everyother:1,3, skip, cancel or close.\n"
    "Prints the note text the macro produced, then each message as [type] text.\n";

// Converts a command-line value to the type the field is read as. DateOfBirth is tried as a short
// date and then as an ISO date, and throws if neither parses. Smoker becomes true only for "true"
// in any case or "1". Every other field stays text.
QVariant fieldValue(const QString& name, const QString& value)
{
    if (name.compare(QLatin1String("DateOfBirth"), Qt::CaseInsensitive) == 0) {
        if (const auto d = Dates::parseShortDate(value))
            return *d;
        const QDate iso = QDate::fromString(value, Qt::ISODate);
        if (iso.isValid())
            return iso;
        throw MedrovaError(QStringLiteral("Not a date: %1").arg(value));
    }
    if (name.compare(QLatin1String("Smoker"), Qt::CaseInsensitive) == 0)
        return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
    return value;
}

// Splits at the first '=', so a value may itself contain '='. A missing '=' or an empty name
// throws. A repeated name overwrites the earlier value.
void setField(MacroRow& row, const QString& assignment)
{
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw MedrovaError(QStringLiteral("Expected NAME=VALUE: %1").arg(assignment));
    const QString name = assignment.left(eq);
    row.fields[name] = fieldValue(name, assignment.mid(eq + 1));
}

int runMacro(const QStringList& args, QTextStream& out, QTextStream& err)
{
    DryRunInput in;
    // The note date is today unless --date is given.
    in.noteDate = Clock::current().today();
    bool haveMacro = false;
    std::optional<int> patientId;
    MacroRow fields;
    MacroRow history;
    bool haveHistory = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const auto value = [&] { return optionValue(args, i); };
        if (a == QLatin1String("--patient")) {
            patientId = patientOption(args, i);
        } else if (a == QLatin1String("--date")) {
            const QString v = value();
            // --date reuses the DateOfBirth parsing, so it accepts the same two formats and throws
            // the same error.
            const QVariant d = fieldValue(QStringLiteral("DateOfBirth"), v);
            in.noteDate = d.toDate();
        } else if (a == QLatin1String("--text-before")) {
            in.textBefore = value();
        } else if (a == QLatin1String("--pick")) {
            const QString v = value();
            const auto action = parsePickScript(v);
            if (!action)
                throw MedrovaError(QStringLiteral("Not a pick action: %1").arg(v));
            // Picks and answers accumulate in the order given on the command line.
            in.picks << *action;
        } else if (a == QLatin1String("--answer")) {
            const QString v = value().toLower();
            if (v != QLatin1String("yes") && v != QLatin1String("no"))
                throw MedrovaError(QStringLiteral("--answer takes yes or no"));
            in.answers << (v == QLatin1String("yes") ? Answer::Yes : Answer::No);
        } else if (a == QLatin1String("--field")) {
            setField(fields, value());
        } else if (a == QLatin1String("--history")) {
            setField(history, value());
            haveHistory = true;
        } else if (a == QLatin1String("--user")) {
            in.userName = value();
        } else if (a == QLatin1String("--macro")) {
            in.macro = value();
            haveMacro = true;
        } else if (a == QLatin1String("--macro-file")) {
            QFile f(value());
            if (!f.open(QIODevice::ReadOnly))
                throw MedrovaError(QStringLiteral("Cannot read %1").arg(f.fileName()));
            // Macros are stored in the system's single-byte code page.
            in.macro = QString::fromLatin1(f.readAll());
            haveMacro = true;
        } else if (a == QLatin1String("--help")) {
            out << kUsage;
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && !haveMacro) {
            in.macro = a;
            haveMacro = true;
        } else {
            err << "Unknown option: " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!haveMacro) {
        err << kUsage;
        return 2;
    }
    // Patient rows are loaded only after every option is read, so --field and --history values
    // override loaded fields whatever their position.
    if (patientId) {
        auto rows = openProgramDirRows();
        const auto p = rows->patient(*patientId);
        if (!p)
            throw MedrovaError(QStringLiteral("No patient with ID %1").arg(*patientId));
        in.patient = *p;
        in.history = rows->history(*patientId);
    }
    for (auto it = fields.fields.cbegin(); it != fields.fields.cend(); ++it)
        in.patient.fields[it.key()] = it.value();
    if (haveHistory) {
        // --history values go onto the loaded history row, or onto a new empty row when none was
        // loaded.
        if (!in.history)
            in.history = MacroRow{};
        for (auto it = history.fields.cbegin(); it != history.fields.cend(); ++it)
            in.history->fields[it.key()] = it.value();
    } else if (!patientId) {
        in.history = MacroRow{}; // a patient given by fields has an empty history row
    }

    const DryRunResult r = dryRunMacro(in);
    out << r.note;
    // The note always ends in a newline, so the messages start on lines of their own.
    if (!r.note.endsWith(QLatin1Char('\n')))
        out << "\n";
    for (const QString& m : r.messages)
        out << m << "\n";
    // Unused picks are only warned about on the error stream; the exit code stays 0.
    if (r.picksLeft > 0)
        err << r.picksLeft << " scripted pick(s) were not used\n";
    return 0;
}

int macroCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Dispatches to run, check or grep with the subcommand removed; anything else prints the usage
    // and returns 2.
    const QString sub = args.isEmpty() ? QString() : args.first();
    if (sub == QLatin1String("run"))
        return runMacro(args.mid(1), out, err);
    if (sub == QLatin1String("check"))
        return macroCheckCommand(args.mid(1), out, err);
    if (sub == QLatin1String("grep"))
        return macroGrepCommand(args.mid(1), out, err);
    err << kUsage << "   or: medrova-tool macro check --help\n   or: medrova-tool macro grep --help\n";
    return 2;
}

// Registers the "macro" command with the tool's command list when this file's static objects are
// initialized.
const ToolCommandRegistration registration(
    {QStringLiteral("macro"),
     QStringLiteral("dry-runs, checks and searches macros (macro run|check|grep --help)"), macroCommand});

} // namespace
