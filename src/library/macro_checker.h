#pragma once
// MacroChecker: reads a macro text with the language's own lexical rules, without running it,
// and reports what would go wrong when it runs: braces that do not pair up, unknown commands,
// lists and conditionals where they cannot stand, conditionals that cannot be read, tests of
// list slots that nothing fills, and stray empty list items. It also names the spans the
// macro editor colours.

#include <QList>
#include <QString>

struct MacroProblem {
    int offset = 0; // in the checked text
    int length = 1;
    int line = 1;   // from 1
    int column = 1; // from 1, in characters
    QString message;
};

struct MacroSpan {
    enum Kind {
        Brace,       // "{" and "}" of a command
        Keyword,     // a command's name ("List", "Age", "IfMale")
        Conditional, // the head of a conditional ("IfAge<12", "IfListR1='x'")
        Separator,   // a comma between list items
        Argument,    // a command's own text (list items, the text of IfMale)
    };
    int offset = 0;
    int length = 0;
    Kind kind = Brace;
};

struct MacroAnalysis {
    QList<MacroProblem> problems; // in text order
    QList<MacroSpan> spans;       // in text order, never overlapping
};

namespace MacroChecker
{
MacroAnalysis analyse(const QString& macro);
inline QList<MacroProblem> check(const QString& macro)
{
    return analyse(macro).problems;
}
// "LINE:COLUMN: MESSAGE"
QString describe(const MacroProblem& problem);
// The warning after a macro with problems was saved: how many, and the first few of them.
QString savedWithProblems(const QList<MacroProblem>& problems);
} // namespace MacroChecker
