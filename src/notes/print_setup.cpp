/*
 * Builds the page layout a note is printed with from the user's options: the margins are copied as
 * they are, and the header and footer become PageBand pairs of a column format and a column text,
 * both split on '|'. widthText writes a column width in the locale's number form, and
 * PageBand::columns reads it back with that locale first and the C locale second. PageBand::texts
 * fills "{$PAGE}" and "{$DATE}" in for each printed page.
 */
#include "notes/print_setup.h"

#include "platform/dates.h"
#include "users/user_options.h"

#include <QLocale>
#include <cmath>

namespace
{
// Used by forNote for the printable width, which sizes every header and footer column it builds.
constexpr double PaperWidth = 8.5; // the settings are made for Letter paper
// Caps a parsed column width in inches, so a huge number in a format cannot make a column wider
// than this.
constexpr double MaxColumnWidth = 100.0;

// Number formatting for widths: the system locale, or US English when that is the bare C locale,
// with grouping separators turned off.
QLocale numberLocale()
{
    QLocale l = QLocale::system();
    if (l.language() == QLocale::C)
        l = QLocale(QLocale::English, QLocale::UnitedStates);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// One item (page or date) on its own, or both with the date left and the page right.
PageBand itemsBand(bool page, bool date, double width)
{
    // Two half-width columns; with a 7.5 inch width the format is "<3.75|>3.75", the date sits
    // left and the page number right.
    if (page && date)
        return {QStringLiteral("<%1|>%1").arg(PageSetup::widthText(width / 2)),
                QStringLiteral("{$DATE}|Page {$PAGE}")};
    // A single centered column spanning the whole printable width.
    if (page || date)
        return {QStringLiteral("^") + PageSetup::widthText(width),
                page ? QStringLiteral("Page {$PAGE}") : QStringLiteral("{$DATE}")};
    // Neither item: an empty band, which isEmpty reports as such, so forNote leaves the header
    // alone.
    return {};
}
} // namespace

// The 'g' form with six significant digits drops trailing zeros, so 7.50 reads "7.5"; the decimal
// separator is the locale's, which columns() accepts first.
QString PageSetup::widthText(double inches)
{
    // Rounded to hundredths, as margins are kept, so that 8.5 - 0.33 - 0.5 reads 7.67.
    return numberLocale().toString(std::round(inches * 100.0) / 100.0, 'g', 6);
}

QVector<PageColumn> PageBand::columns() const
{
    QVector<PageColumn> out;
    if (format.isEmpty())
        return out;
    const QLocale l = numberLocale();
    // Blank parts, as from a trailing '|', are skipped rather than giving a zero-width column.
    for (const QString& raw : format.split(QLatin1Char('|'))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        PageColumn c;
        QString number = part;
        // A leading '<', '>' or '^' sets the alignment and is cut off; without one the column
        // stays left-aligned and the whole part is the number.
        switch (part.at(0).unicode()) {
        case '<':
            c.alignment = Qt::AlignLeft;
            number = part.mid(1);
            break;
        case '>':
            c.alignment = Qt::AlignRight;
            number = part.mid(1);
            break;
        case '^':
            c.alignment = Qt::AlignHCenter;
            number = part.mid(1);
            break;
        default:
            break;
        }
        bool ok = false;
        // The locale's form is tried first and the C form second, so "3.75" still parses where the
        // decimal separator is a comma.
        double w = l.toDouble(number.trimmed(), &ok);
        if (!ok)
            w = QLocale::c().toDouble(number.trimmed(), &ok);
        // Unparsable, infinite, zero and negative widths drop the column.
        if (!ok || !std::isfinite(w) || w <= 0)
            continue;
        c.width = std::min(w, MaxColumnWidth);
        out.append(c);
    }
    return out;
}

QStringList PageBand::texts(int page, const QDate& date) const
{
    // The text is split on the same separator as the format, so each text is paired with the
    // column at the same index.
    QStringList out = text.split(QLatin1Char('|'));
    for (QString& t : out) {
        t.replace(QLatin1String("{$PAGE}"), QString::number(page));
        t.replace(QLatin1String("{$DATE}"), Dates::shortDate(date));
    }
    return out;
}

// Only the margins are copied; the header and footer stay empty and both first-page skip flags
// stay false.
PageSetup PageSetup::marginsOnly(const UserOptions& options)
{
    PageSetup s;
    s.topMargin = options.topMargin;
    s.bottomMargin = options.bottomMargin;
    s.leftMargin = options.leftMargin;
    s.rightMargin = options.rightMargin;
    return s;
}

PageSetup PageSetup::forNote(const UserOptions& options, const QString& lastName, const QString& firstName,
                             const QString& dateOfBirth, const QDate& today)
{
    PageSetup s = marginsOnly(options);
    s.skipHeaderOnFirstPage = options.skipHeader;
    s.skipFooterOnFirstPage = options.skipFooter;
    // With 0.5 inch side margins this is 8.5 - 0.5 - 0.5 = 7.5 inches.
    const double width = PaperWidth - options.leftMargin - options.rightMargin;
    // The full header is one centered column of the whole width.
    if (options.fullHeader)
        s.header = {QStringLiteral("^") + widthText(width),
                    QStringLiteral("Page {$PAGE} of note on %1, %2  DOB %3  Date %4")
                        .arg(lastName, firstName, dateOfBirth, Dates::shortDate(today))};
    // A page number or date in the header takes the place of the patient line.
    const PageBand items = itemsBand(options.pageInHeader, options.dateInHeader, width);
    // A page number or date header overrides the full header, even when both are switched on.
    if (!items.isEmpty())
        s.header = items;
    // The footer is empty when neither footer switch is on.
    s.footer = itemsBand(options.pageInFooter, options.dateInFooter, width);
    return s;
}
