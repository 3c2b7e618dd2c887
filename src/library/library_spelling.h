#pragma once
// LibrarySpelling: the macro editing areas and the program's spell checker. The areas get live
// marks under their note text and list items, never under command names. "Spell Check" of the
// macro editor checks the selection and then, when the user wants, the rest; without a
// selection, from the insertion point on, wrapping round to the start. Without an installed
// checker nothing is marked.

class MacroTextEdit;
class QString;

namespace LibrarySpelling
{
void attach(MacroTextEdit& editor);
void check(MacroTextEdit& editor);
QString continueQuestion();
} // namespace LibrarySpelling
