#pragma once
// Spelling: how windows use the program's spell checker (SpellChecker::current()). Any text
// field can be attached to live marking, and any field's text checked interactively with the
// spell dialog. Without an installed checker every call does nothing and texts stay as typed.
//
//   Spelling::attach(editor);              // QTextEdit: red wavy marks while typing
//   Spelling::attach(lineEdit);            // QLineEdit: the same, painted over the field
//   Spelling::setLive(editor, false);      // marks off (a macro run around each paste)
//   Spelling::check(editor, Spelling::Report); // the selection, or everything when none

#include <QString>

class QLineEdit;
class QMenu;
class QPoint;
class QTextEdit;
class QWidget;

namespace Spelling
{

enum Completion {
    Silent, // no message at the end (a field checked on its way to being saved)
    Report, // "The spelling check is complete." at the end
};

void attach(QTextEdit* edit);
void attach(QLineEdit* edit);
bool isAttached(const QWidget* widget);
// Switches live marking of an attached field off and on; words changed meanwhile are checked
// when it comes back on.
void setLive(QWidget* widget, bool on);

// The interactive check of the selection, or of the whole text when nothing is selected.
// False when the user cancelled it; changes made before the cancel stay.
bool check(QTextEdit* edit, Completion completion);
bool check(QLineEdit* edit, Completion completion);

// For a context menu at `pos` (viewport coordinates) over a marked word: its suggestions,
// "Ignore All" and "Add to Dictionary" at the top of the menu. False when the word is not marked.
bool addSuggestions(QMenu* menu, QTextEdit* edit, const QPoint& pos);

QString completeMessage();
QString unavailableMessage();

} // namespace Spelling
