/*
 * Builds and reads the file names of notes. A patient prefix (last name, first word of the first
 * name, date of birth) joined with the visit date makes the name Save As proposes, and the same
 * prefix makes the open dialog's pattern. Every lookup of "Visit Date" starts after the last path
 * separator, so a folder name never matches. A rename replaces that date and forces ".RTE". A
 * recent-file entry is split into file and trailing patient ID, and the optional `exists` callback
 * chooses between the possible splits.
 */
#include "notes/note_names.h"

#include "app/settings_store.h"
#include "platform/dates.h"

#include <QFileInfo>

#include <algorithm>

namespace NoteNames {

namespace {
const QString VisitDate = QStringLiteral("Visit Date");

QString firstWord(const QString& firstName) { return NthWord(firstName, 1); }

QString namePrefix(const Patient& p)
{
    // Shared by proposedName and openPattern, so the pattern lists exactly the names Save As
    // proposes for the same patient, with the same two spaces before "DOB".
    return fileNameSafe(p.lastName) + QStringLiteral(", ") + fileNameSafe(firstWord(p.firstName))
        + QStringLiteral("  DOB ") + NoSlash(p.dateOfBirth);
}

// Where the file-name part of a full name starts.
qsizetype fileNameStart(const QString& file)
{
    // Either separator may appear, so the later of the two wins. When there is none, both searches
    // give -1 and the result is 0, the whole string. Example: "C:/notes\\a.rtf" gives 9.
    return qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// The position after "Visit Date" and the spaces that follow it in the file-name part.
std::optional<qsizetype> afterVisitDate(const QString& file)
{
    // Searching only from the file-name start keeps a folder that happens to be called "Visit Date
    // ..." from being taken for the note's date.
    const qsizetype at = file.indexOf(VisitDate, fileNameStart(file));
    if (at < 0)
        return std::nullopt;
    qsizetype p = at + VisitDate.size();
    // Example: for "Visit Date   01-02-03", p ends on the '0', so any number of spaces is skipped.
    while (p < file.size() && file.at(p) == QLatin1Char(' '))
        ++p;
    return p;
}
} // namespace

QString NoSlash(const QDate& date)
{
    return date.isValid() ? Dates::fileNameDate(date) : QString();
}

QString fileNameSafe(const QString& text)
{
    static const QString kBad = QStringLiteral("\\/:*?\"<>|");
    QString out = text;
    for (QChar& c : out)
        if (kBad.contains(c) || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('_');
    return out;
}

QString proposedName(const Patient& patient, const QDate& noteDate, bool macroRun, const QString& dx)
{
    QString name = namePrefix(patient) + QStringLiteral("  Visit Date ") + NoSlash(noteDate);
    if (macroRun)
        name += QLatin1Char(' ') + fileNameSafe(StripPathChars(dx));
    return name;
}

QString openPattern(const Patient& patient)
{
    return namePrefix(patient) + QStringLiteral("*.RT*");
}

std::optional<QString> visitDateInName(const QString& file)
{
    const auto p = afterVisitDate(file);
    if (!p)
        return std::nullopt;
    // Fewer than eight characters come back when the name ends sooner, and nothing checks that
    // they form a date.
    return file.mid(*p, 8);
}

QString renamedForVisitDate(const QString& file, const QDate& noteDate)
{
    QString name = file;
    if (const auto p = afterVisitDate(name)) {
        qsizetype end = *p;
        // end moves past the old date's digits and dashes. Example: in "Visit Date 01-02-03.rtf"
        // it stops at the '.'.
        while (end < name.size() && (name.at(end).isDigit() || name.at(end) == QLatin1Char('-')))
            ++end;
        // One space between "Visit Date" and the date, as in a proposed name.
        const qsizetype word = name.indexOf(VisitDate, fileNameStart(name)) + VisitDate.size();
        // The replacement starts right after the word, not at *p, so "Visit Date   01-02-03.rtf"
        // becomes "Visit Date 04-05-06.rtf". An unset date leaves a single space.
        name.replace(word, end - word, QLatin1Char(' ') + NoSlash(noteDate));
    }
    const qsizetype start = fileNameStart(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot inside the file-name part counts as the extension. A dot in a folder is ignored,
    // and a name without a dot simply gets ".RTE" appended.
    if (dot >= start)
        name.truncate(dot);
    return name + QStringLiteral(".RTE");
}

bool isCompressedSaveName(const QString& file)
{
    return QFileInfo(file).suffix().compare(QLatin1String("rte"), Qt::CaseInsensitive) == 0;
}

RecentEntry splitRecentEntry(const QString& entry, const std::function<bool(const QString&)>& exists)
{
    const auto allDigits = [](QStringView text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    // The cut keeps the dot and three characters. Example: "Smith.RTE123" has its dot at 5, so the
    // cut is at 9, the file is "Smith.RTE" and the ID is "123". With no dot the ID is empty, which
    // never counts as digits.
    const qsizetype cut = dot < 0 ? entry.size() : qMin(entry.size(), dot + 4);
    const RecentEntry threeChars{entry.left(cut), entry.mid(cut)};
    const bool threeCharsFits = allDigits(threeChars.patientId);
    // Without an `exists` callback, a split whose ID is all digits is accepted as it is.
    if (threeCharsFits && (!exists || exists(threeChars.file)))
        return threeChars;

    qsizetype digits = entry.size();
    while (digits > 0 && entry.at(digits - 1).isDigit())
        --digits;
    // This fallback applies when the entry has no trailing digits or is all digits.
    if (digits == entry.size() || digits == 0)
        return threeChars;
    // Longest ID first: a name rarely ends in digits of its own.
    for (qsizetype at = digits; exists && at < entry.size(); ++at)
        if (exists(entry.left(at)))
            return {entry.left(at), entry.mid(at)};
    if (threeCharsFits)
        return threeChars;
    // Example: "a.docx12" cuts to "a.doc" + "x12", which is not all digits, so the result is
    // "a.docx" + "12".
    return {entry.left(digits), entry.mid(digits)};
}

} // namespace NoteNames
