/*
 * Stateless arithmetic behind the font size box and the script toggles: key acceptance, correction
 * of typed text, bounded stepping and script size changes.
 */
#include "notes/font_size_rules.h"

#include <QtGlobal>

namespace FontSizeRules
{

bool acceptsKey(bool haveEditor, QChar typed)
{
    return haveEditor && typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
}

QString corrected(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return QStringLiteral("1");
    bool number = false;
    const qlonglong value = text.toLongLong(&number);
    // toLongLong fails both for non-numbers and for numbers too large to hold, so the digits check
    // below tells the two apart.
    if (!number) {
        // A digit string too long for a number is still "above 36".
        bool digits = !text.isEmpty();
        // For example, "99999999999999999999" fails to convert but is all digits, so it becomes
        // "36". "12a" is not all digits, so ok turns false and the text comes back unchanged.
        for (QChar c : text)
            digits = digits && c.isDigit();
        if (digits)
            return QString::number(Largest);
        if (ok)
            *ok = false;
        return text;
    }
    if (value <= 0)
        return QStringLiteral("1");
    if (value > Largest)
        return QString::number(Largest);
    return text;
}

QString notANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

int stepped(const QString& text, int steps)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The result is clamped to StepMin..StepMax. For example, "36" stepped by +1 stays 36, and "5"
    // stepped by -1 becomes 7.
    return qBound(StepMin, (ok ? value : StepMin) + steps, StepMax);
}

ScriptChange toggleScript(int reference, int current, bool superscript)
{
    // A selection already smaller than the text before it goes back to the reference size with no
    // offset. Otherwise it shrinks to two thirds with an offset of 50 twips: a reference of 12
    // gives size 8, raised for superscript and lowered for subscript.
    if (current < reference)
        return {reference, 0};
    return {reference * 2 / 3, superscript ? ScriptOffsetTwips : -ScriptOffsetTwips};
}

} // namespace FontSizeRules
