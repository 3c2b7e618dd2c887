/*
 * Walks a QTextDocument from m_pos toward an end position and stops at each misspelt word the
 * SpellChecker reports in a block's text. next() finds the next such word at or after m_pos. Each
 * action (change, changeAll, ignore, ignoreAll, addToDictionary) applies to that word and moves
 * m_pos past it, so the caller alternates next() with one action. The end is either the document's
 * last position, read again on each search, or a cursor that moves with edits made before it.
 * Words recorded by changeAll are replaced inside next() without stopping.
 */
#include "platform/spell_session.h"

#include "platform/spell_checker.h"

#include <QTextBlock>
#include <QTextDocument>

SpellSession::SpellSession(SpellChecker& checker, QTextDocument& document, int from, int to)
    : m_checker(checker), m_doc(document), m_end(&document), m_toEnd(to < 0), m_pos(qMax(0, from))
{
    // characterCount includes the final paragraph separator, so for "abc" it is 4 and the last
    // cursor position is 3; a `to` beyond that is clamped to it.
    const int last = document.characterCount() - 1;
    m_end.setPosition(m_toEnd ? last : qBound(0, to, last));
}

QString SpellSession::word() const
{
    if (!atWord())
        return QString();
    QTextCursor c(&m_doc);
    c.setPosition(m_start);
    c.setPosition(m_start + m_length, QTextCursor::KeepAnchor);
    return c.selectedText();
}

bool SpellSession::next()
{
    m_start = -1;
    m_length = 0;
    for (;;) {
        // The end is read again on each pass because replacements change the text's length.
        const int end = m_toEnd ? m_doc.characterCount() - 1 : m_end.position();
        bool found = false;
        for (QTextBlock b = m_doc.findBlock(m_pos); b.isValid() && b.position() < end && !found;
             b = b.next()) {
            const QString text = b.text();
            for (const SpellChecker::Range& r : m_checker.misspelt(text)) {
                const int start = b.position() + int(r.start);
                // Words earlier in the block than m_pos have already been dealt with.
                if (start < m_pos)
                    continue;
                // A word that runs past the end is not offered, and the search in this block stops
                // there.
                if (start + int(r.length) > end)
                    break;
                m_start = start;
                m_length = int(r.length);
                found = true;
                break;
            }
        }
        if (!found) {
            // With nothing left, m_pos is set to the end, so further calls return false at once.
            m_pos = end;
            return false;
        }
        // After Change All of "teh" to "the", each later "teh" is replaced here and the search
        // goes on, so next() only returns at a word not in the map.
        const auto it = m_changeAll.constFind(word());
        if (it == m_changeAll.cend())
            return true;
        replaceCurrent(*it);
    }
}

QString SpellSession::context(int radius, int* wordOffset) const
{
    if (!atWord()) {
        if (wordOffset)
            *wordOffset = 0;
        return QString();
    }
    const QTextBlock b = m_doc.findBlock(m_start);
    const QString text = b.text();
    const int inBlock = m_start - b.position();
    int from = qMax(0, inBlock - radius);
    int to = qMin(int(text.size()), inBlock + m_length + radius);
    // Whole words at the edges.
    while (from > 0 && !text[from - 1].isSpace() && inBlock - from < radius + 15)
        --from;
    while (to < text.size() && !text[to].isSpace() && to - inBlock - m_length < radius + 15)
        ++to;
    if (wordOffset)
        *wordOffset = inBlock - from;
    QString out = text.mid(from, to - from);
    // Soft line breaks inside the paragraph become spaces, so the context reads as one line.
    out.replace(QChar::LineSeparator, QLatin1Char(' '));
    return out;
}

QStringList SpellSession::suggestions() const
{
    return atWord() ? m_checker.suggestions(word()) : QStringList();
}

void SpellSession::replaceCurrent(const QString& replacement)
{
    QTextCursor c(&m_doc);
    c.setPosition(m_start);
    c.setPosition(m_start + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = c.charFormat(); // the word keeps the look of its first letter
    c.setPosition(m_start);
    c.setPosition(m_start + m_length, QTextCursor::KeepAnchor);
    c.insertText(replacement, format);
    // Every replacement is counted, including the silent Change All ones done inside next().
    ++m_changes;
    // The search resumes after the replacement, so the inserted text is never checked again.
    // Replacing "teh" at 40 with "the" sets m_pos to 43.
    m_pos = m_start + int(replacement.size());
    m_start = -1;
    m_length = 0;
}

void SpellSession::change(const QString& replacement)
{
    if (atWord())
        replaceCurrent(replacement);
}

void SpellSession::changeAll(const QString& replacement)
{
    if (!atWord())
        return;
    // The map is keyed by the word's exact text in the document, so only identical spellings are
    // replaced later.
    m_changeAll.insert(word(), replacement);
    replaceCurrent(replacement);
}

void SpellSession::ignore()
{
    if (!atWord())
        return;
    // Only this occurrence is skipped; the next search starts right after it.
    m_pos = m_start + m_length;
    m_start = -1;
    m_length = 0;
}

void SpellSession::ignoreAll()
{
    if (!atWord())
        return;
    // The checker records the word, and the session then moves past this occurrence.
    m_checker.ignoreAll(word());
    ignore();
}

bool SpellSession::addToDictionary()
{
    if (!atWord())
        return false;
    // If the word cannot be added, the session stays at it so another action can be chosen.
    if (!m_checker.addToCustom(word()))
        return false;
    ignore();
    return true;
}
