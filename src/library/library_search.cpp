/*
 * Provides text search over table fields and the replace loop of the Replace in Macros dialog.
 * fieldContains turns a field value into text according to its type and matches it; recordSearch
 * walks the rows and moves the cursor to the first match. findMacros collects the Dx names whose
 * macro matches, and MacroReplaceRun::run uses recordSearch to reach each presentation, then finds
 * and replaces inside its macro. Case folding is ASCII only: upperAscii changes just the letters a
 * to z.
 */
#include "library/library_search.h"

#include "library/diagnosis_logic.h"

#include "platform/dates.h"
#include "platform/prompter.h"
#include "store/table.h"

#include <algorithm>

namespace
{
const QString Dx = QStringLiteral("Dx");
const QString Macro = QStringLiteral("Macro");

// Letters, digits and underscore count as word characters for whole-word matching.
bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where `needle` next occurs in `hay` from `from`, as a whole word when asked; -1 when nowhere.
qsizetype indexOf(const QString& hay, const QString& needle, qsizetype from, bool wholeWord)
{
    // A hit that fails the whole-word test is retried one character later. For "ab" in "xab ab",
    // the hit at 1 fails because x precedes it, and the hit at 4 passes.
    for (qsizetype i = hay.indexOf(needle, from); i >= 0; i = hay.indexOf(needle, i + 1)) {
        if (!wholeWord)
            return i;
        const qsizetype end = i + needle.size();
        if ((i == 0 || !wordChar(hay.at(i - 1))) && (end >= hay.size() || !wordChar(hay.at(end))))
            return i;
    }
    return -1;
}

bool contains(const QString& hay, const QString& needle, TextMatchOptions options, bool upperHay)
{
    if (options.matchCase)
        return indexOf(hay, needle, 0, options.wholeWord) >= 0;
    // When upperHay is false, only the needle is uppercased and the hay is matched as it stands.
    const QString h = upperHay ? LibrarySearch::upperAscii(hay) : hay;
    return indexOf(h, LibrarySearch::upperAscii(needle), 0, options.wholeWord) >= 0;
}

// Date, date-time and time values are held as day counts and are converted to date text before
// matching; a null value gives empty text.
QString fieldText(FieldType type, const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (type) {
    case FieldType::Date:
        return Dates::shortDate(Dates::dateFromDayCount(value.toDouble()));
    case FieldType::DateTime:
    case FieldType::Time:
        return Dates::dateTimeText(Dates::fromDayCount(value.toDouble()));
    default:
        return value.toString();
    }
}

} // namespace

namespace LibrarySearch
{
QString upperAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

bool fieldContains(const Table& table, int field, const QVariant& value, const QString& text,
                   TextMatchOptions options)
{
    // A field index out of range, including -1 for a missing field, never matches.
    if (field < 0 || field >= table.fieldCount())
        return false;
    const FieldType type = table.fieldDefs()[size_t(field)].type;
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        // Text types match on the value's string, with both sides uppercased when case is ignored.
        return contains(value.toString(), text, options, true);
    default:
        break;
    }
    switch (FieldTypes::valueKind(type)) {
    case ValueKind::Integer:
    case ValueKind::LargeInt:
    case ValueKind::Float: // numbers, currency, dates and times
        return contains(fieldText(type, value), text, options, false);
    case ValueKind::Boolean: {
        if (value.isNull())
            return false;
        const QString shown = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // A boolean matches only the whole text True or False, never part of it, and a null value
        // never matches.
        return options.matchCase ? shown == text : upperAscii(shown) == upperAscii(text);
    }
    case ValueKind::Text: // blobs, graphics and the like
        break;
    }
    return false;
}

bool recordSearch(Table& table, const QList<int>& fields, const QString& text, bool fromFirst, bool backwards,
                  TextMatchOptions options)
{
    if (!table.isActive() || table.isEmpty())
        return false;
    const int count = table.rowCount();
    // The search starts at the current record, inclusive, unless fromFirst starts it at the first
    // row, or the last row when going backwards; a cursor of -1 starts at row 0.
    int i = fromFirst ? (backwards ? count - 1 : 0) : std::max(table.recNo(), 0);
    for (; i >= 0 && i < count; i += backwards ? -1 : 1) {
        for (int field : fields) {
            if (fieldContains(table, field, table.valueAt(i, field), text, options)) {
                // The cursor moves only when the match is on a different row.
                if (i != table.recNo())
                    table.moveTo(i);
                return true;
            }
        }
    }
    return false;
}

QStringList findMacros(Table& dx, const QString& text, TextMatchOptions options)
{
    QStringList names;
    if (!dx.isActive() || dx.isEmpty() || text.isEmpty())
        return names;
    const int macro = dx.fieldIndex(Macro);
    // Because recordSearch includes the current row, each match is followed by next so the
    // following search starts one row later.
    dx.first();
    for (;;) {
        if (!recordSearch(dx, {macro}, text, false, false, options)) {
            // When nothing more matches, prior steps back one row from where the failed search
            // began.
            dx.prior();
            break;
        }
        names << dx.text(Dx);
        if (dx.recNo() >= dx.rowCount() - 1) {
            // The last presentation matched: there is nothing after it to search.
            dx.prior();
            break;
        }
        dx.next();
    }
    // The names are sorted ignoring case, and stable_sort keeps names that compare equal in the
    // order they were found.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

bool selectByName(Table& dx, const QString& name)
{
    if (!dx.isActive() || dx.isEmpty())
        return false;
    LocateOptions options;
    options.caseInsensitive = true;
    // Moves the Dx cursor to a presentation whose name equals `name` ignoring case, and reports
    // whether one was found.
    return dx.locate({Dx}, {name}, options);
}
} // namespace LibrarySearch

MacroReplaceRun::Outcome MacroReplaceRun::run(const QString& findText, const QString& replacement,
                                              bool prompt, bool all)
{
    Prompter& prompter = Prompter::current();
    // m_replaced counts only this run's replacements; an empty find text or an inactive table
    // leaves the dialog open without searching.
    m_replaced = 0;
    Table& t = m_dx;
    if (findText.isEmpty() || !t.isActive())
        return Outcome::DialogStaysOpen;
    const int macroField = t.fieldIndex(Macro);
    const QString wanted = LibrarySearch::upperAscii(findText);
    if (!t.isEmpty())
        t.first();
    qsizetype from = 0; // where the search within the macro of record `inRecord` goes on
    int inRecord = -1;
    for (;;) {
        // recordSearch includes the current record, so further occurrences in the same macro are
        // reached again; within a macro the position comes from `from`.
        if (!LibrarySearch::recordSearch(t, {macroField}, findText, false, false)) {
            prompter.information(notFound(findText));
            return Outcome::CloseDialog;
        }
        if (t.recNo() != inRecord) {
            inRecord = t.recNo();
            from = 0;
        }
        const QString macro = t.text(Macro);
        // The macro is searched with ASCII uppercase from `from`, which returns to 0 whenever the
        // record changes.
        const qsizetype at = LibrarySearch::upperAscii(macro).indexOf(wanted, from);
        if (at < 0) {
            // The record matched, but no occurrence remains at or after `from`, so the search
            // moves to the next record unless this one is the last.
            if (t.recNo() >= t.rowCount() - 1) {
                // Past the last listed presentation: nothing more to look at.
                prompter.information(notFound(findText));
                return Outcome::CloseDialog;
            }
            t.next();
            continue;
        }
        // m_show receives the macro, the occurrence's start and its length so the occurrence can
        // be shown.
        m_show(macro, int(at), int(findText.size()));
        if (prompt) {
            const Answer a = prompter.message(MessageType::Information, Buttons::YesNoCancel,
                                              QStringLiteral("Do you want to replace this?"));
            if (a == Answer::Cancel)
                return Outcome::CloseDialog;
            if (a == Answer::No) {
                // Declining in a single replace asks whether to keep searching; in Replace All, a
                // No only skips this occurrence.
                if (!all && prompter.message(MessageType::Information, Buttons::YesNo,
                                             QStringLiteral("Do you want to search again?")) != Answer::Yes)
                    return Outcome::DialogStaysOpen;
                // The search resumes one character past the skipped start, so for "aa" in "aaa" a
                // skip at 0 retries from 1.
                from = at + 1;
                continue;
            }
        }
        // For macro "xAbx", find "ab" and replacement "Q": at is 1, and changed is "x" + "Q" +
        // "x", giving "xQx".
        const QString changed = macro.left(at) + replacement + macro.mid(at + findText.size());
        t.edit();
        t.setValue(Macro, changed);
        postAndKeepPresentation(t);
        // inRecord is read after the post, so the next pass continues in this macro from `from` as
        // long as the cursor is on the same record number.
        inRecord = t.recNo();
        ++m_replaced;
        m_show(changed, int(at + replacement.size()), 0);
        if (!all)
            return Outcome::CloseDialog;
        // The search resumes after the inserted text, so a replacement containing the find text is
        // not replaced again.
        from = at + replacement.size();
    }
}
