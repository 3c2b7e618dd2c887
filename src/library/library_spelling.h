#pragma once
// LibrarySpelling: where the spell checker plugs into the macro library's windows. The editing
// areas (macro editor, Insert menu editor, import window) and the search boxes register here;
// a checker that installs itself marks them live and serves "Spell Check". Until one is
// installed, nothing is marked and "Spell Check" says that no checker is available.

#include "library/macro_highlighter.h"

#include <functional>

class MacroTextEdit;
class QLineEdit;
class QPlainTextEdit;

struct SpellingChecker {
    // Live marks of one line of prose.
    MacroHighlighter::SpellingMarker marker;
    // Live marks in a one-line box (the find boxes).
    std::function<void(QLineEdit&)> attachLine;
    // The interactive check of an editing area: the selection first when there is one, then
    // from the insertion point on, wrapping round to the start.
    std::function<void(QPlainTextEdit&)> check;
};

namespace LibrarySpelling
{
// Installs the checker (an empty one removes it) and marks the fields registered so far.
void install(SpellingChecker checker);
void attach(MacroTextEdit& editor);
void attach(QLineEdit& box);
// Runs the interactive check; tells the user when no checker is installed.
void check(QPlainTextEdit& editor);
QString unavailableMessage();
} // namespace LibrarySpelling
