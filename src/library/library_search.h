#pragma once
// Searching the macro library: the record search that "Search Macros", "Replace in Macros" and
// `medrova-tool macro grep` share, the list of presentations whose macro holds a text, and the
// replace run of "Replace in Macros" with its questions.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Table;

// The dialogs compare letters a to z without regard to case and find the text anywhere; the
// command-line search may ask for exact case and whole words.
struct TextMatchOptions {
    bool matchCase = false;
    bool wholeWord = false;
};

namespace LibrarySearch
{
// Upper-cases the letters a to z only.
QString upperAscii(const QString& text);
// Whether a field's value holds `text`, by the field's type (see recordSearch).
bool fieldContains(const Table& table, int field, const QVariant& value, const QString& text,
                   TextMatchOptions options = {});
// Searches record by record from the current record (or the first), forwards (or backwards),
// for one in which any of `fields` holds `text`: stops there and answers true, or leaves the
// current record where it was and answers false. Only the listed (filtered) records are searched.
bool recordSearch(Table& table, const QList<int>& fields, const QString& text, bool fromFirst, bool backwards,
                  TextMatchOptions options = {});
// "&Find": the names of the presentations whose macro holds `text`, each once, in alphabetical
// order. Leaves the table on the last match, on the one before it when that match is the last
// presentation, or on the first presentation when nothing matched.
QStringList findMacros(Table& dx, const QString& text, TextMatchOptions options = {});
// Makes the first presentation of that name (any letter case) current; false when none.
bool selectByName(Table& dx, const QString& name);
} // namespace LibrarySearch

// "&Replace" and "Replace &All" over the listed presentations, one occurrence at a time.
class MacroReplaceRun
{
public:
    enum class Outcome { CloseDialog, DialogStaysOpen };
    // Shows `macro` with the characters [position, position + length) selected.
    using ShowMatch = std::function<void(const QString& macro, int position, int length)>;

    MacroReplaceRun(Table& dx, ShowMatch show) : m_dx(dx), m_show(std::move(show)) {}

    Outcome run(const QString& findText, const QString& replacement, bool prompt, bool all);
    int replacements() const { return m_replaced; }

    static QString notFound(const QString& findText) { return findText + QStringLiteral(" was not Found"); }

private:
    Table& m_dx;
    ShowMatch m_show;
    int m_replaced = 0;
};
