/*
 * Finds the words in a text that need a spelling check. checkable() cuts the text at whitespace
 * into chunks. It trims wrapping punctuation from each chunk only to test whether the chunk is an
 * e-mail, web address or path, and skips it if so. Any other chunk goes to addWords, which takes
 * runs of letters, digits and marks, keeping apostrophes inside a word. Runs with a digit, of
 * under two characters, or judged abbreviations are dropped. Positions index the original text.
 * normalized() turns the typographic apostrophe into a plain one.
 */
#include "platform/spell_words.h"

namespace SpellWords
{
namespace
{

// Words longer than this never count as abbreviations.
constexpr qsizetype MaxAbbreviation = 5;

bool isApostrophe(QChar c)
{
    // Both the plain apostrophe and the right single quotation mark are accepted.
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Punctuation that wraps a word or an address without being part of it.
bool isWrapper(QChar c)
{
    static const QString wrappers = QStringLiteral("()[]{}<>\"'\u201C\u201D\u2018\u2019,;:!?.*");
    return wrappers.contains(c);
}

bool isEmail(QStringView s)
{
    const qsizetype at = s.indexOf(QLatin1Char('@'));
    return at > 0 && s.lastIndexOf(QLatin1Char('@')) == at && s.indexOf(QLatin1Char('.'), at + 2) > at + 1 &&
           !s.endsWith(QLatin1Char('.'));
}

bool isAddressOrPath(QStringView s)
{
    if (s.contains(QLatin1String("://")) || s.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return true;
    if (s.contains(QLatin1Char('\\')))
        return true;
    if (s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1String("~/")) ||
        s.startsWith(QLatin1String("./")) || s.startsWith(QLatin1String("../")))
        return true;
    // A drive letter followed by a slash, as in "C:/".
    if (s.size() >= 3 && s[0].isLetter() && s[1] == QLatin1Char(':') && s[2] == QLatin1Char('/'))
        return true;
    // "folder/sub/file": two slashes or more; "s/p" and "and/or" stay words.
    return s.count(QLatin1Char('/')) >= 2;
}

// A short word written with capitals beyond its first letter is an abbreviation or a unit:
// "COPD", "HEENT", "mmHg", "mL".
bool isAbbreviation(QStringView w)
{
    if (w.size() > MaxAbbreviation)
        return false;
    // The check starts at the second character, so a capitalised first letter alone does not
    // count: "Pain" is checked, "mL" is not.
    for (qsizetype i = 1; i < w.size(); ++i)
        if (w[i].isUpper())
            return true;
    return false;
}

void addWords(QStringView text, qsizetype from, qsizetype to, QList<Word>& out)
{
    qsizetype i = from;
    while (i < to) {
        // Punctuation and symbols between words are skipped.
        if (!text[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool digit = false;
        while (i < to) {
            const QChar c = text[i];
            // Combining marks stay inside the word, so accented letters do not split it.
            if (c.isLetterOrNumber() || c.isMark()) {
                digit = digit || c.isDigit();
                ++i;
            } else if (isApostrophe(c) && i + 1 < to && text[i + 1].isLetter() && i > start) {
                ++i; // "patient's", "o'clock"
            } else {
                break;
            }
        }
        const QStringView w = text.sliced(start, i - start);
        // One digit anywhere drops the whole run, so "10mg" and "2x" are never checked.
        if (digit || w.size() < 2 || isAbbreviation(w))
            continue;
        out.append({start, w.size()});
    }
}

} // namespace

QList<Word> checkable(QStringView text)
{
    QList<Word> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        // After trailing whitespace, start equals n; the chunk is then empty and skipped by the
        // test below.
        qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        qsizetype end = i;
        // Addresses and paths are told by the chunk without the punctuation around it.
        qsizetype s = start, e = end;
        while (s < e && isWrapper(text[s]))
            ++s;
        while (e > s && isWrapper(text[e - 1]))
            --e;
        if (s == e)
            continue;
        const QStringView chunk = text.sliced(s, e - s);
        if (isEmail(chunk) || isAddressOrPath(chunk))
            continue;
        // The untrimmed chunk is passed on; its wrapping punctuation is not a letter or number, so
        // addWords skips it.
        addWords(text, start, end, out);
    }
    return out;
}

QString normalized(QStringView word)
{
    QString w = word.toString();
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return w;
}

} // namespace SpellWords
