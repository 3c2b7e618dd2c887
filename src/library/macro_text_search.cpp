/*
 * Carries out Find Next, Replace and Replace All on the editor's QTextDocument, reading and moving
 * the cursor only through the Editor callbacks. Every lookup goes through search(), which turns
 * the options into find flags and drops a match that runs past a limit. findNext loops, asking
 * whether to search again or to start from the top, and replace edits matches in place inside one
 * edit block. The returned Outcome tells the caller whether the find dialog should close.
 */
#include "library/macro_text_search.h"

#include "platform/prompter.h"

#include <QTextDocument>

MacroTextSearch::MacroTextSearch(QTextDocument& document, Editor editor)
    : m_doc(document), m_editor(std::move(editor))
{
}

QString MacroTextSearch::couldNotFind(const QString& text)
{
    return QStringLiteral("Could not find \"") + text + QLatin1Char('"');
}

QString MacroTextSearch::noMoreInstances(const QString& text)
{
    return QStringLiteral("no more instances of \"") + text + QStringLiteral("\" found.");
}

QTextCursor MacroTextSearch::search(const TextSearchOptions& options, int from, int limit) const
{
    // An empty find text never matches, so every command then behaves as "not found".
    if (options.findText.isEmpty())
        return {};
    QTextDocument::FindFlags flags;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor found = m_doc.find(options.findText, from, flags);
    // A match that starts before the limit but ends after it is dropped: with a limit of 10, a
    // match over 8 to 12 counts as none.
    if (found.isNull() || found.selectionEnd() > limit)
        return {};
    return found;
}

MacroTextSearch::Outcome MacroTextSearch::findNext(const TextSearchOptions& options)
{
    Prompter& prompter = Prompter::current();
    // Excludes the document's closing paragraph separator, so `end` is the text length.
    const int end = m_doc.characterCount() - 1;
    const int origin = m_editor.cursor().position();
    bool wrapped = false;   // no offer to start again from the top
    bool restarted = false; // the search went back to the top: it now ends at the origin
    bool foundOnce = false;
    for (;;) {
        const QTextCursor current = m_editor.cursor();
        // Searching from the end of the selection keeps the match just shown from being found
        // again.
        const int from = current.hasSelection() ? current.selectionEnd() : current.position();
        if (current.position() == 0)
            wrapped = true;
        // After a restart the search is bounded by the original cursor position, so it stops where
        // it began instead of going round again.
        const QTextCursor match = search(options, from, restarted ? origin : end);
        if (match.isNull()) {
            if (!wrapped &&
                prompter.message(MessageType::Information, Buttons::YesNo,
                                 QStringLiteral("Do you want to search from the start?")) == Answer::Yes) {
                wrapped = restarted = true;
                QTextCursor top(&m_doc);
                m_editor.show(top);
                // The next pass reads the cursor again, now at 0.
                continue;
            }
            // "no more instances" once at least one match was shown, otherwise "Could not find".
            prompter.information(foundOnce ? noMoreInstances(options.findText)
                                           : couldNotFind(options.findText));
            return Outcome::CloseDialog;
        }
        m_editor.show(match);
        foundOnce = true;
        if (prompter.message(MessageType::Information, Buttons::YesNo,
                             QStringLiteral("Do you want to search again?")) != Answer::Yes)
            return Outcome::DialogStaysOpen;
    }
}

MacroTextSearch::Outcome MacroTextSearch::replace(const TextSearchOptions& options, bool all)
{
    const QTextCursor current = m_editor.cursor();
    // Replace All always starts at the top; a single Replace starts after the selection or at the
    // cursor.
    int from = all ? 0 : (current.hasSelection() ? current.selectionEnd() : current.position());
    QTextCursor last;
    QTextCursor edits(&m_doc);
    edits.beginEditBlock(); // Replace All is undone in one step
    for (;;) {
        QTextCursor match = search(options, from, m_doc.characterCount() - 1);
        if (match.isNull())
            break;
        match.insertText(options.replaceText);
        // After insertText the cursor stands at the end of the replacement, so a replacement that
        // contains the find text is not matched again.
        from = match.position();
        last = match;
        if (!all)
            break;
    }
    edits.endEditBlock();
    if (!last.isNull())
        m_editor.show(last);
    else if (all)
        m_editor.show(QTextCursor(&m_doc));
    // Replace All ends with the "Could not find" message once no match is left, even after
    // replacing; a single Replace shows it only when it replaced nothing.
    if (all || last.isNull())
        Prompter::current().information(couldNotFind(options.findText));
    return Outcome::DialogStaysOpen;
}
