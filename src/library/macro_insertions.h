#pragma once
// The Insert menus of the macro editor and the Insert menu editor: which command texts and note
// templates they offer, and how each one changes the text being edited.

#include <QList>
#include <QString>

struct MacroInsertion {
    enum class Kind {
        Plain,      // the caption replaces the selection
        HeaderRule, // "{Header}" over a selection of more than 5 characters, else in front
        InFront,    // a template put before the whole text
        Append,     // a text put after the whole text
    };
    QString submenu; // "Note Sections", "Text Formatting", or empty for the menu itself
    QString caption; // shown exactly as stored; what a plain insertion inserts
    Kind kind = Kind::Plain;
    QString text; // the template or ending of InFront and Append
};

// One insertion as an edit of the text: `removed` characters at `position` give way to
// `inserted`, and the insertion point then goes to `cursor`.
struct InsertionEdit {
    int position = 0;
    int removed = 0;
    QString inserted;
    int cursor = 0;

    QString appliedTo(const QString& text) const
    {
        return text.left(position) + inserted + text.mid(position + removed);
    }
};

namespace MacroInsertions
{
// "Note Sections" and "Text Formatting" submenus, then the menu's own items, in menu order.
const QList<MacroInsertion>& macroEditorMenu();
const QList<MacroInsertion>& insertMenuEditorMenu();
QString noteSections();
QString textFormatting();
// The edit an insertion makes in a text of `length` characters whose selection runs from
// `selStart` to `selEnd` (either order). The insertion point follows what was inserted.
InsertionEdit edit(const MacroInsertion& insertion, int length, int selStart, int selEnd);
} // namespace MacroInsertions
