/*
 * Implements the MChangeCase conversions. converted() maps a string to another of the same length,
 * using ASCII-only letter tests and shifts. startsSentence() looks back in the note's plain text
 * for a sentence end. convert() runs both on the editor's selection and writes back only the
 * characters that changed. Because converted() never changes the length, index i of the result
 * always matches document position start + i.
 */
#include "notes/case_changer.h"

#include <QTextDocument>

namespace
{
bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isLetter(QChar c)
{
    return isUpper(c) || isLower(c);
}
QChar lower(QChar c)
{
    // Only A–Z and a–z change, by the 32 code points between the two ASCII ranges, so accented
    // letters and other scripts come back unchanged.
    return isUpper(c) ? QChar(c.unicode() + 32) : c;
}
QChar upper(QChar c)
{
    return isLower(c) ? QChar(c.unicode() - 32) : c;
}

// Tab, line ends (a paragraph or line break in the document) and the three closing marks.
bool isSentenceEnd(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('!') || c == QLatin1Char('.') || c == QLatin1Char('?') ||
           c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}
} // namespace

bool MChangeCase::startsSentence(const QString& noteText, int start)
{
    auto endAt = [&](int i) { return i >= 0 && i < noteText.size() && isSentenceEnd(noteText[i]); };
    // Positions 0 to 2 always count as a sentence start. At 3 only positions 1 and 0 are checked,
    // and from 4 to 9999 the checks are start-2, start-3 and start-4; beyond 9999 the answer is
    // false. Example: in "Hi. there", start 4 has '.' at start-2, so it is true.
    if (start < 3)
        return true;
    if (start == 3)
        return endAt(start - 2) || endAt(start - 3);
    if (start <= 9999)
        return endAt(start - 2) || endAt(start - 3) || endAt(start - 4);
    return false;
}

QString MChangeCase::converted(int code, const QString& text, bool sentenceStart)
{
    QString out = text;
    switch (code) {
    case LowerCase:
        for (QChar& c : out)
            c = lower(c);
        break;
    case UpperCase:
        for (QChar& c : out)
            c = upper(c);
        break;
    case SentenceCase: {
        // Every character is lowered first. The first non-space character after a start or a
        // sentence end is raised, even if it is a digit that cannot change. Example: "hello.
        // WORLD" with sentenceStart false gives "hello. World".
        bool capitalise = sentenceStart;
        bool endSeen = false;
        for (QChar& c : out) {
            c = lower(c);
            if (isSentenceEnd(c))
                endSeen = true;
            if (capitalise && c != QLatin1Char(' ')) {
                c = upper(c);
                capitalise = false;
            }
            if (endSeen) {
                endSeen = false;
                capitalise = true;
            }
        }
        break;
    }
    case TitleCase: {
        // A character is raised unless the one before it was an ASCII letter, so "o'neil x2"
        // becomes "O'Neil X2", with the apostrophe restarting the word.
        bool afterLetter = false;
        for (QChar& c : out) {
            const bool letter = isLetter(c);
            c = afterLetter ? lower(c) : upper(c);
            afterLetter = letter;
        }
        break;
    }
    case ToggleCase:
        for (QChar& c : out)
            c = isUpper(c) ? lower(c) : upper(c);
        break;
    default:
        break;
    }
    return out;
}

void MChangeCase::convert(int code)
{
    if (RchEdit.isNull() || !RchEdit.hasSelection() || code < LowerCase || code > ToggleCase)
        return;
    QTextDocument* doc = RchEdit.document();
    const int start = RchEdit.selectionStart();
    const int end = RchEdit.selectionEnd();
    QTextCursor c(doc);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    const QString text = c.selectedText();
    const bool sentence = code == SentenceCase && startsSentence(doc->toPlainText(), start);
    const QString result = converted(code, text, sentence);
    // No edit block is opened when nothing differs, so no empty undo step is added.
    if (result == text)
        return;

    // Character by character, only where it changed: each keeps its own format and the
    // paragraph breaks and pictures in the selection stay as they are.
    c.beginEditBlock();
    // Each pass finds a run [i, j) of differing indexes; setting i to j - 1 lets the ++i resume
    // right after the run.
    for (int i = 0; i < text.size(); ++i) {
        if (result[i] == text[i])
            continue;
        int j = i;
        while (j < text.size() && result[j] != text[j])
            ++j;
        // Replace a run of changed characters that share one format.
        for (int k = i; k < j;) {
            // A cursor at start + k + 1 reports the format of character k itself. The run grows
            // while later characters share that format and is then replaced in one insertText
            // carrying the format, so styled spans stay split where they were.
            QTextCursor probe(doc);
            probe.setPosition(start + k + 1);
            const QTextCharFormat f = probe.charFormat();
            int m = k + 1;
            while (m < j) {
                QTextCursor p2(doc);
                p2.setPosition(start + m + 1);
                if (p2.charFormat() != f)
                    break;
                ++m;
            }
            c.setPosition(start + k);
            c.setPosition(start + m, QTextCursor::KeepAnchor);
            c.insertText(result.mid(k, m - k), f);
            k = m;
        }
        i = j - 1;
    }
    c.endEditBlock();
    // The old bounds are still valid because the replacement kept the length, so the converted
    // text ends up selected again.
    RchEdit.setPosition(start);
    RchEdit.setPosition(end, QTextCursor::KeepAnchor);
}
