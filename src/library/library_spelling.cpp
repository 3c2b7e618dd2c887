#include "library/library_spelling.h"

#include "library/macro_text_edit.h"
#include "platform/prompter.h"

#include <QLineEdit>
#include <QPointer>

namespace
{
SpellingChecker& current()
{
    static SpellingChecker checker;
    return checker;
}
QList<QPointer<MacroTextEdit>>& editors()
{
    static QList<QPointer<MacroTextEdit>> list;
    return list;
}
QList<QPointer<QLineEdit>>& boxes()
{
    static QList<QPointer<QLineEdit>> list;
    return list;
}

void mark(MacroTextEdit& editor)
{
    editor.highlighter()->setSpellingMarker(current().marker);
}
} // namespace

namespace LibrarySpelling
{
void install(SpellingChecker checker)
{
    current() = std::move(checker);
    editors().removeAll(nullptr);
    boxes().removeAll(nullptr);
    for (const QPointer<MacroTextEdit>& e : editors())
        mark(*e);
    if (current().attachLine)
        for (const QPointer<QLineEdit>& b : boxes())
            current().attachLine(*b);
}

void attach(MacroTextEdit& editor)
{
    editors() << &editor;
    if (current().marker)
        mark(editor);
}

void attach(QLineEdit& box)
{
    boxes() << &box;
    if (current().attachLine)
        current().attachLine(box);
}

QString unavailableMessage()
{
    return QStringLiteral("No spelling checker is installed.");
}

void check(QPlainTextEdit& editor)
{
    if (!current().check) {
        Prompter::current().information(unavailableMessage());
        return;
    }
    current().check(editor);
}
} // namespace LibrarySpelling
