// medrova-tool macro check and macro grep: the macro checker and the record search of "Search
// Macros" over a macro file, for administrators and for the build's check of the starter library.

#include "app/settings_store.h"
#include "library/library_search.h"
#include "library/macro_checker.h"
#include "library/macro_import.h"
#include "platform/program_dir.h"
#include "store/table.h"

#include <QTextStream>

namespace
{
// Printed to `out` for --help, and to `err` with exit code 2 for arguments it cannot take.
const char* const CheckUsage =
    "Usage: medrova-tool [--dir DIR] macro check [FILE.dxm | --macro TEXT]\n"
    "Prints each problem as PRESENTATION:LINE:COLUMN: MESSAGE (\"-\" names a --macro\n"
    "text) and exits with 1 when there is any. Without a file it checks the current\n"
    "macro file of the program directory.\n";
const char* const GrepUsage =
    "Usage: medrova-tool [--dir DIR] macro grep TEXT [--match-case] [--whole-word]\n"
    "Lists the presentations of the current macro file whose macro contains TEXT,\n"
    "one a line; letter case is ignored unless --match-case. Exits with 1 when none.\n";

// The macro file the program opens for the last user, as the data module chooses it.
QString currentMacroFile()
{
    // The user whose settings section names the macro file; "Guest" when no last user is recorded.
    const QString user =
        IniReadText(QStringLiteral("User"), QStringLiteral("LastUserName"), QStringLiteral("Guest"));
    return ProgramDir::file(IniReadText(user, QStringLiteral("MacroFile"), QStringLiteral("Dx.dxm")));
}

int report(const QString& name, const QString& macro, QTextStream& out)
{
    // Each problem is written as the given name, a colon and the checker's description; the count
    // returned adds up into the exit code.
    const QList<MacroProblem> problems = MacroChecker::check(macro);
    for (const MacroProblem& p : problems)
        out << name << ':' << MacroChecker::describe(p) << '\n';
    return int(problems.size());
}
} // namespace

int macroCheckCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString file;
    std::optional<QString> text;
    // --macro takes the next argument as its text; a --macro with nothing after it, any other
    // option, or a second file falls to the usage error.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help")) {
            out << CheckUsage;
            return 0;
        }
        if (a == QLatin1String("--macro") && i + 1 < args.size()) {
            text = args.at(++i);
        } else if (!a.startsWith(QLatin1String("--")) && file.isEmpty() && !text) {
            file = a;
        } else {
            err << CheckUsage;
            return 2;
        }
    }
    // A file named before --macro is only caught here: "a.dxm --macro X" sets both and exits with
    // 2.
    if (text && !file.isEmpty()) {
        err << CheckUsage;
        return 2;
    }
    int problems = 0;
    if (text) {
        problems = report(QStringLiteral("-"), *text, out);
    } else {
        const std::unique_ptr<Table> t = readMacroFile(file.isEmpty() ? currentMacroFile() : file);
        const int dx = t->fieldIndex(QStringLiteral("Dx"));
        const int macro = t->fieldIndex(QStringLiteral("Macro"));
        // Each row is checked under its presentation name from the Dx field, with the text of its
        // Macro field.
        for (int i = 0; i < t->rowCount(); ++i)
            problems += report(t->valueAt(i, dx).toString(), t->valueAt(i, macro).toString(), out);
    }
    // Exit code 0 when clean, 1 when any problem was printed; usage errors returned 2 above.
    return problems > 0 ? 1 : 0;
}

int macroGrepCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    std::optional<QString> text;
    TextMatchOptions options;
    for (const QString& a : args) {
        if (a == QLatin1String("--help")) {
            out << GrepUsage;
            return 0;
        }
        if (a == QLatin1String("--match-case"))
            options.matchCase = true;
        else if (a == QLatin1String("--whole-word"))
            options.wholeWord = true;
        else if (!text && !(a.startsWith(QLatin1String("--")) && a.size() > 2))
            text = a;
        else {
            err << GrepUsage;
            return 2;
        }
    }
    // An empty search text is refused like a missing one, with exit code 2.
    if (!text || text->isEmpty()) {
        err << GrepUsage;
        return 2;
    }
    const std::unique_ptr<Table> t = readMacroFile(currentMacroFile());
    const QStringList names = LibrarySearch::findMacros(*t, *text, options);
    for (const QString& n : names)
        out << n << '\n';
    // Exit code 1 when no presentation matched, so a script can test the result.
    return names.isEmpty() ? 1 : 0;
}
