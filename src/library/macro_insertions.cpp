/*
 * Defines the fixed entries of two insert menus and turns a chosen entry into an InsertionEdit.
 * Each menu is built once into a function-local static from shared helpers: note-section commands,
 * text-formatting commands and common commands. The macro editor's menu also holds the heading
 * rule, two skeleton templates, the child ending and two conditional commands. edit() clamps and
 * orders the selection, then picks the position, the removal and the inserted text by the entry's
 * Kind. The cursor lands after whatever was inserted.
 */
#include "library/macro_insertions.h"

#include <algorithm>

namespace
{
using Kind = MacroInsertion::Kind;

// This is both the heading-rule entry's caption and the text it inserts.
const QString Header = QStringLiteral("{Header}");

// The templates and the ending, a line of the macro to a line here.
const QString SkeletonNote = QStringLiteral(
    "{Header}\n"
    "\n"
    "SUBJECTIVE:\n"
    "This {age} {sex} presents for\n"
    "\n"
    "OBJECTIVE:\n"
    "GENERAL:{List Healthy appearing,Adequately nourished,Overweight,Underweight,Comfortable} {sex} in no "
    "distress\n"
    "\n"
    "ASSESSMENT:\n"
    "\n"
    "PLAN:\n"
    "{FirstNameProper} is instructed to call the office for reevaluation if not improved in {interval} or if "
    "condition worsens. The diagnosis was discussed with {IfMale him}{IfFemale her} and all "
    "instructions were understood.\n"
    "\n"
    "{USERNAME}\n"
    "\n");

const QString SkeletonNote2 = QStringLiteral(
    "{Header}\n"
    "\n"
    "SUBJECTIVE:\n"
    "This {AGE} {SEX} presents for\n"
    "\n"
    "OBJECTIVE:\n"
    "{List Healthy appearing,Adequately nourished,Overweight,Underweight,Comfortable} {sex} in no distress\n"
    "\n"
    "ASSESSMENT:\n"
    "\n"
    "PLAN:\n"
    "Dx:\n"
    "Rx:\n"
    "Pt Ed:Disp:\n"
    "{FirstNameProper} is instructed to call the office for reevaluation if not improved in{interval} or if "
    "condition worsens. The diagnosis was discussed with {IfMale him}{IfFemale her} and all "
    "instructions were understood.\n"
    "\n"
    "Varnhold, M.D.\n"
    "\n");

// The ending uses {enter} commands rather than newlines, and Append puts it after the whole text.
const QString ChildEnding = QStringLiteral(
    "The Parent is instructed to call the office for reevaluation if {FirstNameProper} is not "
    "improved in {interval} or if the condition worsens.{enter}"
    "The diagnosis was discussed with the {list parent,patient and parent}, all of {list her,his,their}"
    "questions were answered and all instructions were understood.{enter}{enter}{UserName}");

MacroInsertion plain(const QString& submenu, const char* caption)
{
    // A plain entry inserts its own caption, so its text stays empty.
    return {submenu, QString::fromLatin1(caption), Kind::Plain, QString()};
}

// The commands both menus share, after the separator.
QList<MacroInsertion> commonCommands(bool withConditionals)
{
    QList<MacroInsertion> items;
    for (const char* c : {"{Age}", "{ChngPrinter }", "{Date}", "{DOB}", "{FirstName}", "{FirstNameProper}"})
        items << plain(QString(), c);
    // The conditional entries sit between {FirstNameProper} and {IfMale }, so the other entries
    // keep the same order with or without them.
    if (withConditionals)
        for (const char* c : {"{IfAge<12  }{IfAge>11  }", "{IfListR1='' }"})
            items << plain(QString(), c);
    for (const char* c :
         {"{IfMale }{IfFemale }", "{IfSmoker }", "{Interval}", "{LastName}", "{LastNameProper}", "{List , }",
          "{ListChronicMeds}", "{Sex}", "{SSNum}", "{Time}", "{UserName}"})
        items << plain(QString(), c);
    return items;
}

QList<MacroInsertion> textFormattingItems()
{
    QList<MacroInsertion> items;
    for (const char* c : {"{BoldOn}{BoldOff}", "{Font }", "{FontSize }"})
        items << plain(MacroInsertions::textFormatting(), c);
    return items;
}
} // namespace

namespace MacroInsertions
{
QString noteSections()
{
    return QStringLiteral("Note Sections");
}

QString textFormatting()
{
    return QStringLiteral("Text Formatting");
}

const QList<MacroInsertion>& macroEditorMenu()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const QList<MacroInsertion> menu = [] {
        const QString sections = noteSections();
        QList<MacroInsertion> items = {
            {sections, Header, Kind::HeaderRule, QString()},
            {sections, QStringLiteral("Skeleton Note"), Kind::InFront, SkeletonNote},
            {sections, QStringLiteral("Skeleton Note 2"), Kind::InFront, SkeletonNote2},
        };
        for (const char* c : {"{Allergies}", "{FHx}", "{PMHx}", "{PSHxHosp}", "{SHx}"})
            items << plain(sections, c);
        // The caption has two spaces and is shown exactly as stored.
        items << MacroInsertion{sections, QStringLiteral("Ending  Child"), Kind::Append, ChildEnding};
        // Menu order: note sections, then Text Formatting, then the common commands.
        items << textFormattingItems() << commonCommands(true);
        return items;
    }();
    return menu;
}

const QList<MacroInsertion>& insertMenuEditorMenu()
{
    static const QList<MacroInsertion> menu = [] {
        QList<MacroInsertion> items;
        for (const char* c : {"{Allergies}", "{FHx}", "{PMHx}", "{PSHxHosp}", "{SHx}"})
            items << plain(noteSections(), c);
        // The Insert menu editor gets plain entries only, without the conditional commands.
        items << textFormattingItems() << commonCommands(false);
        return items;
    }();
    return menu;
}

InsertionEdit edit(const MacroInsertion& insertion, int length, int selStart, int selEnd)
{
    // The selection is ordered and clamped: selStart 12, selEnd 3 and length 8 give from 3 and to
    // 8.
    const int from = std::clamp(std::min(selStart, selEnd), 0, length);
    const int to = std::clamp(std::max(selStart, selEnd), 0, length);
    // The cursor always lands just after the inserted text.
    const auto at = [](int position, int removed, const QString& inserted) {
        return InsertionEdit{position, removed, inserted, position + int(inserted.size())};
    };
    switch (insertion.kind) {
    case Kind::Plain:
        // With an empty selection, this is a plain insert at from.
        return at(from, to - from, insertion.caption);
    case Kind::HeaderRule:
        // A short selection is most likely a slip of the mouse: the heading goes on top instead.
        if (to - from > 5)
            return at(from, to - from, Header);
        // With a selection of 5 or fewer characters, the selection is left untouched and
        // "{Header}" plus a blank line goes at position 0.
        return at(0, 0, Header + QStringLiteral("\n\n"));
    case Kind::InFront:
        // Templates ignore the selection and go at position 0, with the cursor after the template.
        return at(0, 0, insertion.text);
    case Kind::Append:
        return at(length, 0, insertion.text);
    }
    // A value outside the enum is reached only here, and it makes an empty edit at from.
    return at(from, 0, QString());
}
} // namespace MacroInsertions
