/*
 * Stateless rules for the record forms, each a pure function of its arguments, so the forms and
 * tests can call them directly.
 */
#include "record/record_form_rules.h"

namespace RecordForm
{

QDate centuryCorrected(const QDate& date, const QDate& today)
{
    // A date exactly 365 days ahead is kept. One 366 days ahead moves 100 years back. An invalid
    // date or an invalid today returns the date unchanged.
    if (!date.isValid() || !today.isValid() || today.daysTo(date) <= 365)
        return date;
    return date.addYears(-100);
}

int textFieldFontSize(const QString& storedSize)
{
    bool ok = false;
    int size = storedSize.trimmed().toInt(&ok);
    // Surrounding blanks are ignored. "abc", "0" and "-3" all fall back to 12.
    if (!ok || size <= 0)
        size = 12;
    // The result is always between 1 and 11. For example, a stored " 14 " gives 11, and a stored
    // "9" gives 9.
    return qMin(size, 11);
}

bool hidesFemaleDates(const QString& sex)
{
    // Compared upper-cased, so "m", "Male" and "MALE" all hide the dates. An empty Sex does not.
    return sex.toUpper().startsWith(QLatin1Char('M'));
}

QString windowTitle(const QString& firstName, const QString& lastName)
{
    return QStringLiteral("Enter and View Data for ") + firstName + QLatin1Char(' ') + lastName;
}

QString insertionText(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('&'));
    return text;
}

QString withInsertion(const QString& fieldText, const QString& insertion)
{
    QString text = fieldText;
    // An empty field with insertion "Flu" gives "Flu. ". A field holding "Seen" gives "Seen Flu.
    // ".
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    return text + insertion + QStringLiteral(". ");
}

QString storedText(const QString& shown)
{
    QString text = shown;
    // CR LF is folded to LF first, so line ends that are already CR LF do not become CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString shownText(const QString& stored)
{
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR left after folding CR LF also becomes a line feed, so the editor sees only LF.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString familyHistoryTemplate()
{
    return QStringLiteral(
        "Mother: , Father: , Sister: , Brother: ,Maternal Grandmother: ,Maternal Grandfather: , "
        "Paternal Grandmother: , Paternal Grandfather: ");
}

} // namespace RecordForm
