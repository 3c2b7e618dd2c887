/*
 * Connects the macro editing area to the program's spell checker in two ways: live marks drawn by
 * the highlighter, and an interactive check run stretch by stretch through spell sessions and a
 * dialog. Both ask usableChecker for the checker on every use. A checker that is missing or
 * invalid at that moment turns marking off and makes Spell Check say it is unavailable. The
 * highlighter's span analysis decides which words are skipped.
 */
#include "library/library_spelling.h"

#include "library/macro_highlighter.h"
#include "library/macro_text_edit.h"
#include "platform/prompter.h"
#include "platform/spell_checker.h"
#include "platform/spell_dialog.h"
#include "platform/spell_session.h"
#include "platform/spelling.h"

namespace
{
// Answers the current checker only when it is valid, so callers test a single null instead of two
// conditions.
SpellChecker* usableChecker()
{
    SpellChecker* c = SpellChecker::current();
    return c && c->isValid() ? c : nullptr;
}

// Runs one stretch of the check; false when the user cancelled it.
bool runSession(MacroTextEdit& editor, SpellChecker& checker, int from, int to)
{
    SpellSession session(checker, *editor.document(), from, to);
    // Command names and braces are not prose; the text of a list item is.
    session.setSkip([&editor](int start, int length) {
        // True when the word overlaps any span that is not an argument, such as a brace, command
        // name or separator; characters outside every span are plain note text and are still
        // checked.
        for (const MacroSpan& s : editor.highlighter()->analysis().spans)
            if (s.kind != MacroSpan::Argument && s.offset < start + length && start < s.offset + s.length)
                return true;
        return false;
    });
    // A stretch with nothing to stop on counts as finished, so the caller goes on to the next
    // stretch.
    if (!session.next())
        return true;
    TSpellDialog dialog(
        session,
        [&editor](int start, int length) {
            // Selects the word the dialog is asking about and scrolls to it, so the user sees it
            // in place.
            QTextCursor c(editor.document());
            c.setPosition(start);
            c.setPosition(start + length, QTextCursor::KeepAnchor);
            editor.setTextCursor(c);
            editor.ensureCursorVisible();
        },
        editor.window());
    dialog.showWord();
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

namespace LibrarySpelling
{
QString continueQuestion()
{
    return QStringLiteral("Do you want to continue checking the remainder of the macro?");
}

void attach(MacroTextEdit& editor)
{
    SpellChecker* checker = usableChecker();
    if (!checker)
        return;
    MacroHighlighter* h = editor.highlighter();
    // The marker looks up the checker again for each line it colours, so a checker that becomes
    // invalid later stops the marks without detaching anything.
    h->setSpellingMarker([](const QString& line) {
        QList<std::pair<int, int>> marks;
        if (SpellChecker* c = usableChecker())
            for (const SpellChecker::Range& r : c->misspelt(line))
                marks.append({int(r.start), int(r.length)});
        return marks;
    });
    // Recolours the whole document when the checker's word list changes, so a word just added
    // loses its mark.
    QObject::connect(checker, &SpellChecker::wordsChanged, h, &QSyntaxHighlighter::rehighlight);
}

void check(MacroTextEdit& editor)
{
    SpellChecker* checker = usableChecker();
    if (!checker) {
        Prompter::current().information(Spelling::unavailableMessage());
        return;
    }
    // Cursors follow the changes the check makes, so the stretches stay right.
    const QTextCursor at = editor.textCursor();
    QTextCursor start(editor.document()), end(editor.document());
    start.setPosition(at.selectionStart());
    end.setPosition(at.selectionEnd());
    bool done = true;
    if (at.hasSelection()) {
        // The && chains stop at the first cancelled stretch, which also suppresses the completion
        // message.
        done = runSession(editor, *checker, start.position(), end.position());
        if (done && Prompter::current().message(MessageType::Confirmation, Buttons::YesNo,
                                                continueQuestion()) == Answer::Yes)
            done = runSession(editor, *checker, end.position(), -1) &&
                   runSession(editor, *checker, 0, start.position());
    } else {
        // From the insertion point on, then wrapping to the start; an insertion point at 0 has
        // already covered everything, so the second stretch is skipped.
        done = runSession(editor, *checker, start.position(), -1) &&
               (start.position() == 0 || runSession(editor, *checker, 0, start.position()));
    }
    if (done)
        Prompter::current().information(Spelling::completeMessage());
}
} // namespace LibrarySpelling
