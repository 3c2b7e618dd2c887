/*
 * Marks misspelt words in a QTextDocument through QSyntaxHighlighter formats, asking the
 * SpellChecker for ranges in each block's text. While marking is live, highlightBlock puts a red
 * spell-check underline on each reported range, and a wordsChanged signal from the checker
 * rehighlights the whole document. While it is off, highlightBlock only widens m_pending, a cursor
 * selection covering every block Qt asked to highlight in the meantime. setLive(true) then
 * rehighlights just that stretch.
 */
#include "platform/spell_highlighter.h"

#include "platform/spell_checker.h"

#include <QTextDocument>

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(document), m_checker(checker)
{
    setObjectName(QStringLiteral("SpellHighlighter"));
    // While marking is off, a change to the checker's words rehighlights nothing.
    connect(&checker, &SpellChecker::wordsChanged, this, [this] {
        if (m_live)
            rehighlight();
    });
}

SpellHighlighter* SpellHighlighter::of(const QTextDocument* document)
{
    // The constructor passes the document to QSyntaxHighlighter as its parent, so the highlighter
    // is found among the document's direct children; a null document gives null.
    return document ? document->findChild<SpellHighlighter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QTextCharFormat SpellHighlighter::markFormat()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    f.setUnderlineColor(Qt::red);
    return f;
}

void SpellHighlighter::setLive(bool on)
{
    if (m_live == on)
        return;
    m_live = on;
    if (!on || m_pending.isNull())
        return;
    // m_pending is cleared before the loop, so the next off period starts from an empty stretch.
    const QTextCursor pending = std::exchange(m_pending, QTextCursor());
    QTextDocument* doc = document();
    if (!doc)
        return;
    // Blocks are redone from the one holding the start through the one holding the end, both
    // included; isValid stops the loop at the end of the document.
    const QTextBlock last = doc->findBlock(pending.selectionEnd());
    for (QTextBlock b = doc->findBlock(pending.selectionStart()); b.isValid(); b = b.next()) {
        rehighlightBlock(b);
        if (b == last)
            break;
    }
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!m_live) {
        const QTextBlock b = currentBlock();
        const int from = b.position();
        // A block's length counts its paragraph separator, hence the minus one; a block at
        // position 10 holding "hello" has length 6, giving from 10 and to 15.
        const int to = b.position() + qMax(0, b.length() - 1);
        if (m_pending.isNull()) {
            m_pending = QTextCursor(document());
            m_pending.setPosition(from);
            m_pending.setPosition(to, QTextCursor::KeepAnchor);
        } else {
            // The pending stretch grows to the union of both ranges. Being a cursor, it also
            // shifts with edits made before it.
            const int start = qMin(from, m_pending.selectionStart());
            const int end = qMax(to, m_pending.selectionEnd());
            m_pending.setPosition(start);
            m_pending.setPosition(end, QTextCursor::KeepAnchor);
        }
        return;
    }
    const QTextCharFormat mark = markFormat();
    // Ranges index the block's own text, which is what setFormat expects.
    for (const SpellChecker::Range& r : m_checker.misspelt(text))
        setFormat(int(r.start), int(r.length), mark);
}
