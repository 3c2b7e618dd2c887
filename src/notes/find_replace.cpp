/*
 * Finds and replaces text in a note through the Target interface, which supplies the document and
 * selection, selects, pastes and signals a hit. find runs one QTextDocument search from a
 * position, optionally bounded by an end. searchWithWrap searches after the selection and then
 * from the top; findNext and replace build on it. replaceAll loops from the start of the note
 * until no match is left. Misses and completion are reported through Prompter.
 */
#include "notes/find_replace.h"

#include "platform/prompter.h"

#include <QTextCursor>
#include <QTextDocument>

QString NoteFindReplace::notFoundMessage(const QString& text)
{
    return QStringLiteral("Could not find \"%1\" in the note.").arg(text);
}

QString NoteFindReplace::noMoreMessage(const QString& text)
{
    return QStringLiteral("No more instances of \"%1\" found").arg(text);
}

std::optional<int> NoteFindReplace::find(const QTextDocument& document, const QString& text, int from, int to,
                                         Options options)
{
    // An empty search text never matches, so replaceAll with one ends at once with a count of 0.
    if (text.isEmpty())
        return std::nullopt;
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor c = document.find(text, qMax(0, from), flags);
    // A negative limit means no limit; otherwise a match that ends past the limit is rejected even
    // if it starts before it.
    if (c.isNull() || (to >= 0 && c.selectionEnd() > to))
        return std::nullopt;
    return c.selectionStart();
}

std::optional<int> NoteFindReplace::searchWithWrap(Target& target, const QString& text, Options options)
{
    const QTextDocument& doc = target.document();
    // Starting after the selection makes repeated Find Next move on. Example: a selection at 10 of
    // length 4 searches from 14, then within 0 to 13, so the match at 10 can only be found again
    // if it is the only one.
    const int start = target.selectionStart() + target.selectionLength();
    if (auto at = find(doc, text, start, -1, options))
        return at;
    // Before the start, but not the current selection again.
    if (start != 0)
        if (auto at = find(doc, text, 0, start - 1, options))
            return at;
    Prompter::current().error(notFoundMessage(text));
    // On a miss the caret collapses where the search began.
    target.select(start, 0);
    return std::nullopt;
}

bool NoteFindReplace::findNext(Target& target, const QString& text, Options options)
{
    const auto at = searchWithWrap(target, text, options);
    if (!at)
        return false;
    target.found();
    // The match is selected with the search text's length.
    target.select(*at, int(text.size()));
    return true;
}

bool NoteFindReplace::replace(Target& target, const QString& text, const QString& replacement,
                              Options options)
{
    const auto at = searchWithWrap(target, text, options);
    if (!at)
        return false;
    target.select(*at, int(text.size()));
    // The paste result is not checked: replace reports true once a match was selected.
    target.paste(replacement);
    return true;
}

int NoteFindReplace::replaceAll(Target& target, const QString& text, const QString& replacement,
                                Options options)
{
    int count = 0;
    // The loop always starts at the top of the note, wherever the caret was.
    target.select(0, 0);
    while (true) {
        const auto at = find(target.document(), text, target.selectionStart(), -1, options);
        if (!at)
            break;
        target.select(*at, int(text.size()));
        if (!target.paste(replacement))
            break; // the note refused the text; going on would find the same match forever
        ++count;
        // The search goes on after the inserted text, so a replacement holding the search
        // text is never found again.
        if (target.selectionStart() < *at + replacement.size())
            target.select(*at + int(replacement.size()), 0);
    }
    // The message appears once at the end, including when nothing was replaced.
    Prompter::current().message(MessageType::Plain, Buttons::Ok, noMoreMessage(text));
    return count;
}
