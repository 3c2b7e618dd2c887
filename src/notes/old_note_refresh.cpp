#include "notes/old_note_refresh.h"

namespace OldNoteRefresh {

namespace {
bool isSpace(QChar c) { return c == QLatin1Char(' '); }

// Steps back over spaces and then digits from `end` (exclusive); the start of the digits, or
// nullopt when there are none.
std::optional<qsizetype> numberBefore(const QString& text, qsizetype end)
{
    qsizetype p = end;
    while (p > 0 && isSpace(text.at(p - 1)))
        --p;
    const qsizetype digitsEnd = p;
    while (p > 0 && text.at(p - 1).isDigit())
        --p;
    if (p == digitsEnd)
        return std::nullopt;
    return p;
}

// When the text before `at` (spaces skipped) ends in " year" or " month", the position of
// that word's leading space.
std::optional<qsizetype> unitBefore(const QString& text, qsizetype at)
{
    qsizetype p = at;
    while (p > 0 && isSpace(text.at(p - 1)))
        --p;
    for (const QLatin1String unit : {QLatin1String(" year"), QLatin1String(" month")}) {
        const qsizetype start = p - unit.size();
        if (start >= 0 && QStringView(text).mid(start, unit.size()) == unit)
            return start;
    }
    return std::nullopt;
}
} // namespace

std::optional<TextRange> visitDateRange(const QString& text, const QString& shortDate)
{
    static const QString Label = QStringLiteral("Visit Date:");
    const qsizetype at = text.indexOf(Label);
    if (at < 0)
        return std::nullopt;
    qsizetype p = at + Label.size();
    while (p < text.size() && isSpace(text.at(p)))
        ++p;
    if (QStringView(text).mid(p).startsWith(shortDate))
        return std::nullopt;
    qsizetype end = p;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('/')))
        ++end;
    return TextRange{p, end - p};
}

std::optional<TextRange> agePhraseRange(const QString& text)
{
    qsizetype at = -1;
    qsizetype phraseLength = 0;
    for (const QLatin1String tail : {QLatin1String(" year old "), QLatin1String(" month old "),
                                     QLatin1String(" day old ")}) {
        at = text.indexOf(tail);
        if (at >= 0) {
            phraseLength = tail.size() - 1;
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    auto start = numberBefore(text, at);
    if (!start)
        return std::nullopt;
    // "3 year 6 month old", "1 year 2 month 5 day old": earlier parts belong to the phrase.
    while (const auto unit = unitBefore(text, *start)) {
        const auto earlier = numberBefore(text, *unit);
        if (!earlier)
            break;
        start = earlier;
    }
    return TextRange{*start, at + phraseLength - *start};
}

} // namespace OldNoteRefresh
