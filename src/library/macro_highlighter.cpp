/*
 * Colours a macro document from one cached analysis of its whole text, which refresh() recomputes
 * only when the plain text differs from the text it last analysed. highlightBlock() cuts each span
 * and problem down to the current block. It then paints three layers: span colours, spelling
 * underlines on prose characters, and wavy problem underlines that carry the message as a tooltip.
 * Each layer starts from the format the previous layer set. documentChanged() rehighlights the
 * whole document after an edit and is guarded against re-entry while it does so.
 */
#include "library/macro_highlighter.h"

#include <QTextDocument>

namespace
{
QTextCharFormat formatOf(MacroSpan::Kind kind)
{
    QTextCharFormat f;
    switch (kind) {
    case MacroSpan::Brace:
    case MacroSpan::Keyword:
        // Braces and command names share one format.
        f.setForeground(QColor(0x1a, 0x5f, 0xb4));
        f.setFontWeight(QFont::Bold);
        break;
    case MacroSpan::Conditional:
        f.setForeground(QColor(0x81, 0x3d, 0x9c));
        f.setFontWeight(QFont::Bold);
        break;
    case MacroSpan::Separator:
        f.setForeground(QColor(0xc6, 0x46, 0x00));
        f.setFontWeight(QFont::Bold);
        break;
    // Argument text gets colour only, without bold.
    case MacroSpan::Argument:
        f.setForeground(QColor(0x26, 0x70, 0x3a));
        break;
    }
    return f;
}

bool isProse(int kind)
{
    // A character outside every span (-1) or inside an Argument counts as prose. Because a
    // spelling mark needs the whole word to be prose, a word touching a brace, keyword,
    // conditional or separator gets no mark.
    return kind < 0 || kind == MacroSpan::Argument;
}
} // namespace

MacroHighlighter::MacroHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    connect(document, &QTextDocument::contentsChanged, this, &MacroHighlighter::documentChanged);
}

QColor MacroHighlighter::problemColour()
{
    return QColor(0xe6, 0x61, 0x00);
}

void MacroHighlighter::refresh()
{
    // A highlighter without a document analyses the empty text.
    const QString text = document() ? document()->toPlainText() : QString();
    // m_fresh is needed on the first call: m_text starts empty, so an empty document would
    // otherwise match it and never be analysed.
    if (m_fresh && text == m_text)
        return;
    m_text = text;
    m_analysis = MacroChecker::analyse(text);
    m_fresh = true;
}

const MacroAnalysis& MacroHighlighter::analysis()
{
    refresh();
    return m_analysis;
}

const MacroProblem* MacroHighlighter::problemAt(int position)
{
    refresh();
    // Returns the first problem in text order that covers the position, with the end excluded:
    // offset 10 and length 3 cover 10 to 12. The pointer points into m_analysis and lasts only
    // until a changed text is analysed again.
    for (const MacroProblem& p : m_analysis.problems)
        if (position >= p.offset && position < p.offset + p.length)
            return &p;
    return nullptr;
}

void MacroHighlighter::setSpellingMarker(SpellingMarker marker)
{
    m_spelling = std::move(marker);
    // Rehighlights so that lines already shown get marks from the new marker.
    rehighlight();
}

// A change in one line can change how every later line reads (an opened brace, a filled slot),
// so the whole text is marked afresh; macros are short.
void MacroHighlighter::documentChanged()
{
    if (m_rehighlighting)
        return;
    const QString before = m_text;
    refresh();
    // A change signal that leaves the plain text the same causes no repaint.
    if (m_text == before)
        return;
    m_rehighlighting = true;
    rehighlight();
    m_rehighlighting = false;
}

void MacroHighlighter::highlightBlock(const QString& text)
{
    refresh();
    // Spans and problems use document offsets, so they are shifted by the block's start. For a
    // block at 40 with 10 characters and a span at 38 of length 5, from is 40 and to is 43, giving
    // setFormat(0, 3).
    const int start = currentBlock().position();
    const int end = start + int(text.size());
    std::vector<int> kinds(size_t(text.size()), -1);
    for (const MacroSpan& s : m_analysis.spans) {
        if (s.offset >= end || s.offset + s.length <= start)
            continue;
        const int from = std::max(s.offset, start);
        const int to = std::min(s.offset + s.length, end);
        setFormat(from - start, to - from, formatOf(s.kind));
        for (int i = from; i < to; ++i)
            kinds[size_t(i - start)] = s.kind;
    }
    if (m_spelling) {
        for (const auto& [wordStart, length] : m_spelling(text)) {
            // Pairs the marker returns that fall outside this line are ignored.
            if (wordStart < 0 || length <= 0 || wordStart + length > text.size())
                continue;
            if (!std::all_of(kinds.begin() + wordStart, kinds.begin() + wordStart + length, isProse))
                continue;
            for (int i = wordStart; i < wordStart + length; ++i) {
                // format(i) returns the colour already set, so the underline is added to it.
                QTextCharFormat f = format(i);
                f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                f.setUnderlineColor(Qt::red);
                setFormat(i, 1, f);
            }
        }
    }
    for (const MacroProblem& p : m_analysis.problems) {
        if (p.offset >= end || p.offset + p.length <= start)
            continue;
        const int from = std::max(p.offset, start);
        const int to = std::min(p.offset + p.length, end);
        for (int i = from; i < to; ++i) {
            // Problems come last, so their wave underline and tooltip replace any spelling
            // underline on the same characters.
            QTextCharFormat f = format(i - start);
            f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            f.setUnderlineColor(problemColour());
            f.setToolTip(p.message);
            setFormat(i - start, 1, f);
        }
    }
}
