// Macro text + patient + picks -> note text and messages, through the fake host.

#include "macro/macro_interpreter.h"
#include "platform/clock.h"
#include "support/fake_macro_host.h"
#include "support/test_case.h"

#include <QLocale>
#include <QTest>

using Fields = QVariantMap;

namespace
{

// Unrecognized-command warnings end with a cut of the command text and a period. At top level,
// "{Hello world}" is cut to the brace plus seven characters, "{Hello w.". A nested command drops
// the brace and keeps eight, "Foo bar .".
const QString kUnrec = QStringLiteral("[warning] Unrecognized macro command: ");
// Shown when a required patient field is empty or invalid. Answering yes ends the run before
// anything is pasted. Answering no lets the macro go on.
const QString kIncomplete = QStringLiteral(
    "[warning] The patient data is incomplete. Do you want to enter a first name, last name, sex and date of "
    "birth before \r\nproceding.");
// Follows some conditional syntax errors, such as a missing blank or digit. The rest of the macro
// after the bad command still runs.
const QString kInterrupted = QStringLiteral("[error] The macro was interrupted due to an exception");
// Given when a paste mode is chosen with no items selected. The same list is then offered again.
const QString kNoSelection = QStringLiteral("[information] You have not made any selection(s).");

// The lists shown, each as its items joined with "|".
QStringList shownLists(const FakeMacroHost& host)
{
    QStringList out;
    // The fake host records every list it is asked to show, in order, so a list offered twice
    // appears twice.
    for (const PickRequest& r : host.requests)
        out << r.items.join(QLatin1Char('|'));
    return out;
}

// Each call builds a new interpreter but reuses the caller's session, so slot memory and bold
// state can carry from one run to the next.
void run(FakeMacroHost& host, const QString& macro, MacroSession& session)
{
    MacroInterpreter(host, session).run(macro);
}

} // namespace

// Drives the macro interpreter against the fake host under a fixed clock and US English locale,
// comparing the note text, the messages and the lists shown.
class TestMacroInterpreter : public MedrovaTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // US English makes dates format as month/day/year, for example 3/10/1980, as the expected
        // notes require.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With the clock at 15 June 2024 14:05, a birth date of 10 March 1980 gives age 44.
        m_clock.set(QDateTime(QDate(2024, 6, 15), QTime(14, 5)));
        // The clock is installed globally, so every test in this class sees the same fixed time.
        Clock::install(&m_clock);
    }
    // Uninstalling keeps later code from reaching the member clock after this object is gone.
    void cleanupTestCase() { Clock::install(nullptr); }

    void runs_data();
    void runs();
    void lists_data();
    void lists();
    void doubleClickPastesOnlyTheClickedItem();
    void boldCarriesIntoLaterRuns();
    void slotKeepsCutTextOfLongItems();
    void formattingAndPrinterGoToTheHost();
    void failedPasteInSpliceResumesInsideTheConditional();
    void fieldPasteFailureKeepsTheList();

private:
    // Starts with an empty date; initTestCase sets the real time before installing it.
    FixedClock m_clock{QDateTime()};
};

// Columns: macro, patient fields that differ from the default patient (Jane Doe, F,
// born 10 March 1980; note date 15 June 2024), history fields ("-" as a key: no history row),
// scripted picks, answers to boxes ("yes"/"no"), expected note, expected messages.
void TestMacroInterpreter::runs_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<Fields>("patient");
    QTest::addColumn<Fields>("history");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("messages");

    // An empty map leaves the default patient unchanged, and as history it gives a history row
    // with no fields.
    const Fields none;
    // Only the "-" key matters; runs() removes the history row entirely when it sees it.
    const Fields noHistory{{QStringLiteral("-"), true}};
    const auto born = [](QDate d) { return Fields{{QStringLiteral("DateOfBirth"), d}}; };
    // Empty list, used for no picks, no answers or no messages.
    const QStringList quiet;

    // Language
    QTest::newRow("empty macro") << "" << none << none << quiet << quiet << "" << quiet;
    // Plain text passes through unchanged, including tabs and CRLF.
    QTest::newRow("plain text keeps blanks and breaks")
        << "a \tb\r\nc" << none << none << quiet << quiet << "a \tb\r\nc" << quiet;
    // Keywords match in any case. Here age 44 is pasted as "44 year old".
    QTest::newRow("keyword any case") << "{Age}/{age}/{AGE}" << none << none << quiet << quiet
                                      << "44 year old/44 year old/44 year old" << quiet;
    // A trailing blank breaks the exact match: "{Age }" is reported as unrecognized and pastes
    // nothing, while "x" and "y" stay.
    QTest::newRow("exact keyword with trailing blank")
        << "x{Age }y" << none << none << quiet << quiet << "xy" << QStringList{kUnrec + "{Age ."};
    QTest::newRow("unrecognized cut to seven")
        << "{Hello world}" << none << none << quiet << quiet << "" << QStringList{kUnrec + "{Hello w."};
    // The conditional needs its blank, so "{IfMale}" alone is an unknown command.
    QTest::newRow("prefix keyword without its blank")
        << "{IfMale}" << none << none << quiet << quiet << "" << QStringList{kUnrec + "{IfMale."};
    // The stray "}" is kept as text. Everything from the following conditional on, including "c",
    // is dropped, with no message.
    QTest::newRow("stray closing brace blocks later conditional")
        << "a}b{IfAge>5 x}c" << none << none << quiet << quiet << "a}b" << quiet;
    // With no closing brace, the rest of the macro is dropped silently.
    QTest::newRow("unclosed command swallows the rest")
        << "abc{List x,y" << none << none << quiet << quiet << "abc" << quiet;
    // A conditional with no closing brace is reported with its first eleven characters, "{IfAge>5
    // ab".
    QTest::newRow("unclosed conditional")
        << "x{IfAge>5 abc" << none << none << quiet << quiet << "x"
        << QStringList{
               "[error] The macro terminated as it is missing a \"}\" to close \"{IfAge>5 ab\" function."};

    // Conditionals
    QTest::newRow("IfAge holds at 17") << "{IfAge<18 Parents were present.}" << born(QDate(2007, 1, 1))
                                       << none << quiet << quiet << "Parents were present." << quiet;
    // Born 1 January 2006, the patient is 18 on 15 June 2024, so "<18" is false and the body is
    // dropped.
    QTest::newRow("IfAge fails at 18") << "{IfAge<18 Parents were present.}" << born(QDate(2006, 1, 1))
                                       << none << quiet << quiet << "" << quiet;
    // "~" means not equal: at age 44, "~44" fails and "=44" holds.
    QTest::newRow("IfAge not-equal") << "{IfAge~44 no}{IfAge=44 yes}" << none << none << quiet << quiet
                                     << "yes" << quiet;
    // A true conditional runs its body as macro text. At age 10 the inner list is shown, and pick
    // "2" pastes "b".
    QTest::newRow("IfAge splices a list") << "{IfAge>5 {List a,b}} rest" << born(QDate(2014, 1, 1)) << none
                                          << QStringList{"2"} << quiet << "b rest" << quiet;
    // Without a blank after the comparison, the command is interrupted but earlier text stays.
    QTest::newRow("IfAge without blank at the end")
        << "A{IfAge>12}" << none << none << quiet << quiet << "A" << QStringList{kInterrupted};
    // Text on both sides of the bad conditional is kept, both blanks included, so the run
    // continues after it.
    QTest::newRow("IfAge without blank mid-text") << "Before {IfAge>12} after" << none << none << quiet
                                                  << quiet << "Before  after" << QStringList{kInterrupted};
    // A non-digit after the operator gives two messages, and the body "a" is dropped.
    QTest::newRow("IfAge without digit")
        << "{IfAge>x1 a}b" << none << none << quiet << quiet << "b"
        << QStringList{"[error] An integer between 0 and 9 must follow \"IfAge\" and a logical operator.",
                       kInterrupted};
    // An unknown operator gives its own error without the interrupted message, and text after the
    // command still runs.
    QTest::newRow("IfAge bad operator")
        << "{IfAge?5 a}b" << none << none << quiet << quiet << "b"
        << QStringList{"[error] A logical operator =, ~, <, or > must follow \"IfAge\"."};
    // The comparison is with the position chosen in slot 3. Pick 2 makes "=2" true. Of the two
    // blanks, the first separates and the second is pasted.
    QTest::newRow("IfListR by position") << "{ListR3 left,right}{IfListR3=2  on the right}" << none << none
                                         << QStringList{"2"} << quiet << "right on the right" << quiet;
    QTest::newRow("IfListR position not chosen") << "{ListR3 left,right}{IfListR3=2  on the right}" << none
                                                 << none << QStringList{"1"} << quiet << "left" << quiet;
    // A quoted value is compared with the chosen item text regardless of case, so 'right' matches
    // "RIGHT", and "~'left'" is true.
    QTest::newRow("IfListR quoted any case")
        << "{ListR3 Left,RIGHT}{IfListR3='right' !}{IfListR3~'left' ?}" << none << none << QStringList{"2"}
        << quiet << "RIGHT!?" << quiet;
    // Only item 2 is chosen. "2>1" holds, "2<2" fails and "2<3" holds, giving "bGT".
    QTest::newRow("IfListR greater and smaller")
        << "{ListR0 a,b,c}{IfListR0>1 G}{IfListR0<2 S}{IfListR0<3 T}" << none << none << QStringList{"line:2"}
        << quiet << "bGT" << quiet;
    // Slot 5 was never filled, so even the not-equal test is false.
    QTest::newRow("IfListR empty slot is false")
        << "{IfListR5~1 x}y" << none << none << quiet << quiet << "y" << quiet;
    // The slot digit is required; "x" yields both the integer error and the interrupted message.
    QTest::newRow("IfListR without slot digit")
        << "{IfListRx=1 a}b" << none << none << quiet << quiet << "b"
        << QStringList{"[error] An integer between 0 and 9 must follow \"IfListR\".", kInterrupted};
    // Pick 1 pastes "a" before the operator error stops the conditional.
    QTest::newRow("IfListR bad operator")
        << "{ListR2 a,b}{IfListR2?1 x}" << none << none << QStringList{"1"} << quiet << "a"
        << QStringList{"[error] A logical operator =, ~, <, or > must follow \"IfListRn\"."};
    // An unquoted value must be numeric; "abc" is rejected and the body dropped.
    QTest::newRow("IfListR illegal value")
        << "{ListR2 a,b}{IfListR2=abc x}" << none << none << QStringList{"1"} << quiet << "a"
        << QStringList{"[error] Illegal Value follwing \"IfListRn\"."};
    // The inner ListR1 reuses slot 1's remembered position 1 without a new pick, so it pastes "x".
    // The slot still reads 1 for the last test. One pick covers all three.
    QTest::newRow("slot memory survives a splice")
        << "{ListR1 a,b}{IfListR1=1 [{ListR1 x,y}]}{IfListR1=1 !}" << none << none << QStringList{"1"}
        << quiet << "a[x]!" << quiet;

    // Nesting
    QTest::newRow("nested first name")
        << "{List {FirstNameProper} is improving,{FirstNameProper} is unchanged}" << none << none
        << QStringList{"2"} << quiet << "Jane is unchanged" << quiet;
    // A brace inside a nested command is refused; the rest of the item is still pasted, the inner
    // "{Sex}" dropped.
    QTest::newRow("nesting two deep")
        << "{List {FirstNameProper{Sex}} is here,absent}" << none << none << QStringList{"1"} << quiet
        << "Jane is here" << QStringList{"[error] Nesting is only supported one level deep."};
    // The inner list is refused, but item 2 "b" is still pasted when picked.
    QTest::newRow("list within list") << "{List {List a},b}" << none << none << QStringList{"2"} << quiet
                                      << "b" << QStringList{"[error] A List within a list may not be used."};
    // Outside a list, the nested "{Age}" is refused, but FHx itself still pastes its history text.
    QTest::newRow("nested outside a list")
        << "{FHx {Age}}" << none << Fields{{"FHx", "father with gout"}} << quiet << quiet
        << "father with gout"
        << QStringList{"[error] A Nested function may only be used inside a 'List' function"};
    // Nested unknown commands show eight characters without the brace.
    QTest::newRow("nested unrecognized cut to eight")
        << "{List {Foo bar baz},b}" << none << none << QStringList{"1"} << quiet << ""
        << QStringList{kUnrec + "Foo bar ."};
    // With sex "Unk", top-level {Sex} gives "female", while the nested form gives the lowercased
    // stored value "unk".
    QTest::newRow("nested sex keeps odd values") << "{Sex}/{List {Sex}}" << Fields{{"Sex", "Unk"}} << none
                                                 << QStringList{"1"} << quiet << "female/unk" << quiet;
    // The default sex "F" gives "female" in both forms.
    QTest::newRow("nested F and top-level F")
        << "{Sex}/{List {Sex}}" << none << none << QStringList{"1"} << quiet << "female/female" << quiet;
    // Items are split only on commas, so the semicolons stay inside the one item. Each nested
    // history command pastes its field.
    QTest::newRow("nested history texts")
        << "{List {FHx};{SHx};{PMHx};{Allergies};{IfSmoker smokes};{IfMale he}{IfFemale she}}" << none
        << Fields{{"FHx", "F"}, {"SHx", "S"}, {"PMHx", "P"}, {"Allergies", "A"}, {"Smoker", true}}
        << QStringList{"1"} << quiet << "F;S;P;A;smokes;she" << quiet;

    // Errors, cancel, incomplete patient
    QTest::newRow("three errors stop the run") << "a{x}b{y}c{z}d" << none << none << quiet << quiet << "abc"
                                               << QStringList{kUnrec + "{x.", kUnrec + "{y.", kUnrec + "{z.",
                                                              "[warning] Too many errors to continue macro."};
    // No list is shown when ListR lacks its digit; only the warning is given.
    QTest::newRow("ListR without slot digit counts")
        << "{ListRx a}" << none << none << quiet << quiet << ""
        << QStringList{"[warning] Character following 'ListR' is not an integer between 0 and 9"};
    // Cancel at the first list ends the whole run. "A " stays, and the second list is never shown.
    QTest::newRow("cancel keeps earlier text")
        << "A {List a,b} B {List c} C" << none << none << QStringList{"cancel"} << quiet << "A " << quiet;
    // Answering yes ends the run before "text" is pasted, leaving the note empty.
    QTest::newRow("incomplete patient, yes") << "text{Age}" << Fields{{"LastName", ""}} << none << quiet
                                             << QStringList{"yes"} << "" << QStringList{kIncomplete};
    // An invalid date of birth counts as incomplete data.
    QTest::newRow("incomplete patient, no") << "text" << born(QDate()) << none << quiet << QStringList{"no"}
                                            << "text" << QStringList{kIncomplete};

    // Pick lists and paste modes
    QTest::newRow("per line") << "{List a,b,c}|{List a,b,c}" << none << none
                              << QStringList{"perline:1,2", "perline:1,3"} << quiet << "a\nb\n|a\nc" << quiet;
    // Every other line puts a blank line between the chosen items.
    QTest::newRow("every other line")
        << "{List a,b,c}" << none << none << QStringList{"everyother:1,3"} << quiet << "a\n\nc" << quiet;
    // In-line mode joins items with commas and "and". Items follow list order whatever the
    // selection order, so "line:2,1" still gives "a and b".
    QTest::newRow("in a line") << "{List a,b,c,d}/{List a,b,c}/{List a,b}" << none << none
                               << QStringList{"line:1,2,3,4", "line:1,2,3", "line:2,1"} << quiet
                               << "a, b, c, and d/a, b, and c/a and b" << quiet;
    // Closing the box pastes nothing and lets the run go on, as skip does.
    QTest::newRow("close box acts as skip")
        << "A{List a,b}B{List c}C" << none << none << QStringList{"close", "skip"} << quiet << "ABC" << quiet;
    // Each empty paste gives a message and the list again, so three picks are used for one list.
    QTest::newRow("paste with nothing selected")
        << "{List a,b}" << none << none << QStringList{"perline:", "line:", "2"} << quiet << "b"
        << QStringList{kNoSelection, kNoSelection};
    // The second ListR3 recalls position 2 without asking, pasting "right-sided".
    QTest::newRow("ListR recall by position")
        << "{ListR3 left,right} {ListR3 left-sided,right-sided}" << none << none << QStringList{"2"} << quiet
        << "right right-sided" << quiet;
    // The recalled positions 1, 2 and 4 are pasted in the same in-line mode: "w, x, and z".
    QTest::newRow("ListR recall after a paste in a line")
        << "{ListR1 a,b,c,d}-{ListR1 w,x,y,z}" << none << none << QStringList{"line:1,2,4"} << quiet
        << "a, b, and d-w, x, and z" << quiet;
    // Slot 1 remembers position 3, which the two-item list lacks. It warns, falls back to a plain
    // list and asks again. Afterwards both "=1" and "=3" hold.
    QTest::newRow("ListR shorter list")
        << "{ListR1 a,b,c}{ListR1 x,y}{IfListR1=1 one}{IfListR1=3 three}" << none << none
        << QStringList{"3", "1"} << quiet << "cxonethree"
        << QStringList{
               "[warning] Macro error. The original ListRn instance has more choices than this one. It will "
               "be treated as 'List' function"};

    // Patient data
    QTest::newRow("names and dates")
        << "{Header}|{LastName}|{FirstName}|{DOB}|{Date}|{UserName}|{Time}|{Enter}|{Tab}|"
        << Fields{{"LastName", "MCDONALD"}, {"FirstName", "mary ann"}} << none << quiet << quiet
        << "MCDONALD, mary ann  DOB: 3/10/1980  Visit Date: 6/15/2024|MCDONALD|mary "
           "ann|3/10/1980|6/15/2024|drsmith|2:5 "
           "PM|\n|\t|"
        << quiet;
    // Each word of the last name is capitalized, with the letter after "Mac" raised too. Only the
    // first word of the first name is kept.
    QTest::newRow("proper names") << "{LastNameProper}|{FirstNameProper}|{List {LastNameProper}}"
                                  << Fields{{"LastName", "macarthur iii"}, {"FirstName", "mary ann"}} << none
                                  << QStringList{"1"} << quiet << "MacArthur Iii|Mary|MacArthur Iii" << quiet;
    // An empty sex triggers the incomplete prompt. After "no", IfFemale holds and IfMale does not.
    QTest::newRow("IfFemale with empty sex")
        << "{IfFemale her}{IfMale him}" << Fields{{"Sex", ""}} << none << quiet << QStringList{"no"} << "her"
        << QStringList{kIncomplete};
    QTest::newRow("IfMale") << "{IfMale him}{IfFemale her}" << Fields{{"Sex", "male"}} << none << quiet
                            << quiet << "him" << quiet;
    // PSHxHosp and SSNum come from patient fields, the others from history. {Smoker} pastes
    // nothing even for a smoker.
    QTest::newRow("history fields")
        << "{Allergies}|{PSHxHosp}|{SSNum}|{IfSmoker smokes}|{Smoker}|{FHx}|{SHx}|{PMHx}"
        << Fields{{"Diagnosies", "appendectomy"}, {"SSNum", "123-45-6789"}}
        << Fields{{"Allergies", "PCN"}, {"Smoker", true}, {"FHx", "f"}, {"SHx", "s"}, {"PMHx", "p"}} << quiet
        << quiet << "PCN|appendectomy|123-45-6789|smokes||f|s|p" << quiet;
    // Without a history row, every history command pastes nothing and shows no list or message.
    QTest::newRow("no history row")
        << "{FHx}{SHx}{PMHx}{Allergies}{PSHxHosp}{SSNum}{IfSmoker s}{ListChronicMeds}x" << none << noHistory
        << quiet << quiet << "x" << quiet;
    // An empty FHx offers a list instead. Pick 2 pastes the sentence shown.
    QTest::newRow("FHx empty asks for a relative") << "{FHx}" << none << none << QStringList{"2"} << quiet
                                                   << "Is remarkable for a brother with" << quiet;
    // For a male patient the social-history sentences use "He"; two picks answer the two lists.
    QTest::newRow("SHx for a male") << "{SHx}" << Fields{{"Sex", "M"}} << none << QStringList{"1", "1"}
                                    << quiet << "The patient smokes. He uses alcohol in moderation." << quiet;
    // Cancelling the first list keeps the sentence start already pasted and drops "after".
    QTest::newRow("SHx cancelled on tobacco")
        << "{SHx}after" << none << none << QStringList{"cancel"} << quiet << "The patient " << quiet;
    // An empty PMHx offers the problem list; two in-line picks are joined with "and".
    QTest::newRow("PMHx empty shows the problems") << "{PMHx}" << none << none << QStringList{"line:26,20"}
                                                   << quiet << "type II DM and hypertension" << quiet;

    // What one macro may cost
    const qsizetype maxLength = MacroInterpreter::kMaxLength;
    // These limits are read from the interpreter, so the rows follow any change to them.
    const int maxDepth = MacroInterpreter::kMaxBraceDepth;
    const int maxRestarts = MacroInterpreter::kMaxRestarts;
    // Exactly the maximum length runs and is pasted in full.
    QTest::newRow("longest macro runs") << QString(maxLength, QLatin1Char('x')) << none << none << quiet
                                        << quiet << QString(maxLength, QLatin1Char('x')) << quiet;
    // One more character is refused before any text is pasted.
    QTest::newRow("longer macro is refused")
        << QString(maxLength + 1, QLatin1Char('x')) << none << none << quiet << quiet << ""
        << QStringList{
               QStringLiteral("[error] The macro is too long to run: it has %1 characters, and a macro may "
                              "have at most %2.")
                   .arg(maxLength + 1)
                   .arg(maxLength)};
    // At the maximum depth the macro runs, pasting "a" and giving one nesting error for each of
    // depth minus two levels.
    QTest::newRow("deepest nesting runs")
        << "a" + QString(maxDepth, QLatin1Char('{')) << none << none << quiet << quiet << "a"
        << QStringList(maxDepth - 2, "[error] Nesting is only supported one level deep.");
    // One brace deeper is refused before the run, so even the leading "a" is not pasted.
    QTest::newRow("deeper nesting is refused")
        << "a" + QString(maxDepth + 1, QLatin1Char('{')) << none << none << quiet << quiet << ""
        << QStringList{
               QStringLiteral("[error] The macro cannot be run: its braces are nested more than %1 deep.")
                   .arg(maxDepth)};
    // Closing braces before any opening brace do not lower the depth counted for the later ones.
    QTest::newRow("stray closing braces do not hide deep nesting")
        << QString(maxDepth, QLatin1Char('}')) + QString(maxDepth + 1, QLatin1Char('{')) << none << none
        << quiet << quiet << ""
        << QStringList{
               QStringLiteral("[error] The macro cannot be run: its braces are nested more than %1 deep.")
                   .arg(maxDepth)};
    // Each true conditional restarts the run once, so the maximum count of them pastes that many
    // tabs.
    QTest::newRow("most restarts run")
        << QStringLiteral("{IfAge>5 {Tab}}").repeated(maxRestarts) << none << none << quiet << quiet
        << QString(maxRestarts, QLatin1Char('\t')) << quiet;
    // One more conditional stops the run with an error, before its tab and before "end".
    QTest::newRow("more restarts stop the run")
        << QStringLiteral("{IfAge>5 {Tab}}").repeated(maxRestarts + 1) + "end" << none << none << quiet
        << quiet << QString(maxRestarts, QLatin1Char('\t'))
        << QStringList{
               QStringLiteral(
                   "[error] The macro was stopped: its conditionals and errors restarted it more than %1 "
                   "times.")
                   .arg(maxRestarts)};
}

void TestMacroInterpreter::runs()
{
    QFETCH(QString, macro);
    QFETCH(Fields, patient);
    QFETCH(Fields, history);
    QFETCH(QStringList, picks);
    QFETCH(QStringList, answers);
    QFETCH(QString, note);
    QFETCH(QStringList, messages);

    FakeMacroHost host;
    // Only the listed patient fields replace the defaults; other fields keep their values.
    for (auto it = patient.cbegin(); it != patient.cend(); ++it)
        host.patientRow.fields[it.key()] = it.value();
    // The "-" marker removes the history row. Otherwise the given map replaces all its fields.
    if (history.contains(QStringLiteral("-")))
        host.historyRow.reset();
    else
        host.historyRow->fields = history;
    host.queuePicks(picks);
    // Anything other than "yes" is scripted as No.
    for (const QString& a : answers)
        host.answers.enqueue(a == QLatin1String("yes") ? Answer::Yes : Answer::No);

    // A fresh session per row keeps slot memory and bold state from leaking between rows.
    MacroSession session;
    run(host, macro, session);
    QCOMPARE(host.note, note);
    QCOMPARE(host.messageLines(), messages);
    // A leftover pick means a list the row expected was never shown.
    QVERIFY2(host.picks.isEmpty(), "every scripted pick is used");
}

// Columns: macro, text already in the note before the insertion point, history, picks,
// expected lists shown (items joined with "|"), expected note.
void TestMacroInterpreter::lists_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QString>("before");
    QTest::addColumn<Fields>("history");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QString>("note");

    // The units list, shown after numeric or "many" choices. Each item starts with a blank so it
    // follows the number.
    const QString units = " hour| hours| day| days| week| weeks| month| months| year| years";
    // A doubled comma stands for a literal comma inside an item.
    QTest::newRow("doubled commas") << "{List a,,b,c}"
                                    << "" << Fields{} << QStringList{"1"} << QStringList{"a,b|c"} << "a,b";
    // A trailing comma adds an empty third item; picking it pastes nothing.
    QTest::newRow("trailing comma") << "{List a,b,}"
                                    << "" << Fields{} << QStringList{"3"} << QStringList{"a|b|"} << "";
    // A final ",," ends item "b," and adds no empty item.
    QTest::newRow("doubled comma at the end")
        << "{List a,b,,}"
        << "" << Fields{} << QStringList{"2"} << QStringList{"a|b,"} << "b,";
    // Blanks after a comma stay part of the next item.
    QTest::newRow("blank after comma") << "{List a, b}"
                                       << "" << Fields{} << QStringList{"2"} << QStringList{"a| b"} << " b";
    // MedList is split on CRLF; the final CRLF adds no empty item.
    QTest::newRow("chronic meds") << "{ListChronicMeds}"
                                  << "" << Fields{{"MedList", "aspirin\r\nlisinopril\r\nmetformin\r\n"}}
                                  << QStringList{"2"} << QStringList{"aspirin|lisinopril|metformin"}
                                  << "lisinopril";
    // An empty line inside MedList does give an empty item.
    QTest::newRow("chronic meds with blank line")
        << "{ListChronicMeds}"
        << "" << Fields{{"MedList", "a\r\n\r\nb"}} << QStringList{"3"} << QStringList{"a||b"} << "b";
    // With no meds, no list is shown and the run goes on to "x".
    QTest::newRow("no chronic meds") << "{ListChronicMeds}x"
                                     << "" << Fields{} << QStringList{} << QStringList{} << "x";
    // The interval items depend on the words before the cursor. After "improved in ", pick 10 is
    // "a 2". The units list still appears, but no pick is scripted for it, so it adds nothing.
    QTest::newRow("interval rule E")
        << "{Interval} or if"
        << "improved in " << Fields{} << QStringList{"10"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a few months|about a "
                       "year|a few years|many|a|a 2|a 3|a 4|a 5|a 6|a 7|a 8|a 9|a 10|a "
                       "11|a 12",
                       units}
        << "improved in a 2 or if";
    // Before " ago" the numbers lose their "a ". So 10 gives "2", and unit 6 adds " weeks".
    QTest::newRow("interval rule E before ago")
        << "{Interval} ago"
        << "started " << Fields{} << QStringList{"10", "6"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a few months|about a year|a few "
                       "years|many|a|2|3|4|5|6|7|8|9|10|11|12",
                       units}
        << "started 2 weeks ago";
    // A worded choice such as "about a year" shows no units list.
    QTest::newRow("interval rule D plain for")
        << "{Interval} ago"
        << "pain for " << Fields{} << QStringList{"6"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a few "
                       "months|about a year|a few years|many|1|2|3|4|5|6|7|8|9|"
                       "10|11|12"}
        << "pain for about a year ago";
    // "many" is followed by the units list; unit 10 adds " years".
    QTest::newRow("interval many shows units")
        << "{Interval}"
        << "pain for " << Fields{} << QStringList{"8", "10"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a few "
                       "months|about a year|a few years|many|1|2|3|4|5|6|7|8|9|"
                       "10|11|12",
                       units}
        << "pain for many years";
    // Skipping the first list still leads to the units list.
    QTest::newRow("interval skip still shows units")
        << "{Interval}"
        << "pain for " << Fields{} << QStringList{"skip", "skip"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a "
                       "few months|about a year|a few years|many|1|2|3|4|5|"
                       "6|7|8|9|10|11|12",
                       units}
        << "pain for ";
    // After "for a ", items drop their article and take singular units.
    QTest::newRow("interval rule A") << "{Interval}"
                                     << "for a " << Fields{} << QStringList{"2"}
                                     << QStringList{"few hour|few day|week|few week|month|few month|few "
                                                    "year|1|2|3|4|5|6|7|8|9|10|11|12"}
                                     << "for a few day";
    QTest::newRow("interval rule B") << "{Interval}"
                                     << "since last " << Fields{} << QStringList{"3"}
                                     << QStringList{"few hours|few days|week|few weeks|month|few months|few "
                                                    "years|1|2|3|4|5|6|7|8|9|10|11|12"}
                                     << "since last week";
    QTest::newRow("interval rule C")
        << "{Interval}"
        << "seen with " << Fields{} << QStringList{"3"}
        << QStringList{"a few hour|a few day|a week|a few week|a month|a few month|a few "
                       "year|a 1|a 2|a 3|a 4|a 5|a 6|a 7|a 8|a 9|a 10|a 11|a 12"}
        << "seen with a week";
    // "banana" does not end in the word "a", so the default list is shown.
    QTest::newRow("whole word only")
        << "{Interval}"
        << "banana " << Fields{} << QStringList{"1"}
        << QStringList{"a few hours|a few days|about a week|a few weeks|a few "
                       "months|about a year|a few years|many|a|a 2|a 3|a 4|a 5|a 6|a "
                       "7|a 8|a 9|a 10|a 11|a 12"}
        << "banana a few hours";
    QTest::newRow("future F1")
        << "{Future}"
        << "follow up for a " << Fields{} << QStringList{"2"}
        << QStringList{"1 day|1 week|1 month|3 month|4 month|6 month|1 year|1|2|3|4|5|6|7|8|9|10|11|12"}
        << "follow up for a 1 week";
    QTest::newRow("future F2")
        << "{Future}"
        << "in a " << Fields{} << QStringList{"2"}
        << QStringList{"few days|week|few weeks|month|few months|year|few years|1|2|3|4|5|6|7|8|9|10|11|12"}
        << "in a week";
    // Number 1 is pasted as "1" and then unit 2 " hours" is added, giving "1 hours".
    QTest::newRow("future F3") << "{Future}"
                               << "return in " << Fields{} << QStringList{"8", "2"}
                               << QStringList{"a few days|1 week|a few weeks|1 month|3 months|6 months|1 "
                                              "year|1|2|3|4|5|6|7|8|9|10|11|12",
                                              units}
                               << "return in 1 hours";
    // With no text before the cursor, the items carry their own "in".
    QTest::newRow("future F4")
        << "{Future}"
        << "" << Fields{} << QStringList{"1"}
        << QStringList{"as needed|in 1 week|in 1 month|in 3 months|in 6 months|in 1 year|when "
                       "able|in 1|in 2|in 3|in 4|in 5|in 6|in 7|in 8|in 9|in 10|in 11|in 12"}
        << "as needed";
}

void TestMacroInterpreter::lists()
{
    QFETCH(QString, macro);
    QFETCH(QString, before);
    QFETCH(Fields, history);
    QFETCH(QStringList, picks);
    QFETCH(QStringList, lists);
    QFETCH(QString, note);

    FakeMacroHost host;
    // Seeds the note, which the interpreter reads as the text before the cursor.
    host.note = before;
    host.historyRow->fields = history;
    host.queuePicks(picks);
    MacroSession session;
    run(host, macro, session);
    QCOMPARE(shownLists(host), lists);
    QCOMPARE(host.note, note);
    // None of these rows should produce a message.
    QVERIFY(host.messages.isEmpty());
}

void TestMacroInterpreter::doubleClickPastesOnlyTheClickedItem()
{
    FakeMacroHost host;
    // Double-clicking pastes only index 1, "b", while the selection 0, 1, 2 is still stored in the
    // slot.
    host.picks.enqueue(PickAction::doubleClick(1, {0, 1, 2}));
    MacroSession session;
    // Positions 1 and 3 are both selected, so both conditionals hold.
    run(host, QStringLiteral("{ListR4 a,b,c}{IfListR4=1 first}{IfListR4=3 third}"), session);
    // The selected items are remembered all the same.
    QCOMPARE(host.note, QStringLiteral("bfirstthird"));
    // The test expects 1 here after the double click.
    QCOMPARE(session.slots.marker[4], 1);
}

void TestMacroInterpreter::boldCarriesIntoLaterRuns()
{
    FakeMacroHost host;
    MacroSession session;
    // Bold turned on in the first run stays on in the session for the second.
    run(host, QStringLiteral("plain{BoldOn}bold"), session);
    run(host, QStringLiteral("still bold{BoldOff}plain"), session);
    // Each text run between commands is a separate paste, giving four here.
    QCOMPARE(host.pastes.size(), 4);
    const QList<bool> bold = {host.pastes[0].bold, host.pastes[1].bold, host.pastes[2].bold,
                              host.pastes[3].bold};
    QCOMPARE(bold, (QList<bool>{false, true, true, false}));
    QCOMPARE(host.note, QStringLiteral("plainboldstill boldplain"));
}

void TestMacroInterpreter::slotKeepsCutTextOfLongItems()
{
    // The slot keeps only the first 255 characters of an item, while the note gets all 300.
    const QString longItem = QString(300, QLatin1Char('x'));
    const QString cut = QString(255, QLatin1Char('x'));
    FakeMacroHost host;
    host.queuePicks({QStringLiteral("line:1")});
    MacroSession session;
    // The quoted 255-character value matches the slot; the full 300-character value does not.
    run(host, QStringLiteral("{ListR2 %1}{IfListR2='%2' =cut}{IfListR2='%1' =full}").arg(longItem, cut),
        session);
    QCOMPARE(host.note, longItem + QStringLiteral("=cut"));
}

void TestMacroInterpreter::formattingAndPrinterGoToTheHost()
{
    FakeMacroHost host;
    MacroSession session;
    // "big" is not a number, so the size stays 14 without a message. Both printer arguments reach
    // the host in order.
    run(host,
        QStringLiteral("{FontSize 14}{FontSize big}{Font Courier New}{ChngPrinter Laser}{ChngPrinter 1}"),
        session);
    QCOMPARE(host.fontSize, 14);
    QCOMPARE(host.fontName, QStringLiteral("Courier New"));
    QCOMPARE(host.printerArguments, (QStringList{"Laser", "1"}));
    QVERIFY(host.messages.isEmpty());
}

void TestMacroInterpreter::failedPasteInSpliceResumesInsideTheConditional()
{
    FakeMacroHost host;
    // Every paste fails, including those inside the conditional body.
    host.failPastes = true;
    MacroSession session;
    // run() returns: the run ends instead of restarting the conditional forever.
    run(host, QStringLiteral("a{IfAge>5 {Tab}}"), session);
    QCOMPARE(host.messages.first().text,
             QStringLiteral("The macro halted in IfListR containing a nested function"));
}

// In field mode, PMHx ignores the stored text and offers the list.
void TestMacroInterpreter::fieldPasteFailureKeepsTheList()
{
    FakeMacroHost host;
    host.inFieldMode = true;
    host.historyRow->fields = {{QStringLiteral("PMHx"), QStringLiteral("stored")}};
    host.failPastes = true;
    // Pick 2 fails to paste, the list is offered again, and skip ends it.
    host.queuePicks({QStringLiteral("2"), QStringLiteral("skip")});
    MacroSession session;
    run(host, QStringLiteral("{PMHx}"), session);
    // In field mode the stored text is ignored and the list is offered.
    QCOMPARE(host.requests.size(), 2);
    // The second request is marked as a repeat of the first.
    QVERIFY(host.requests[1].repeated);
    QCOMPARE(host.messageLines(), QStringList{QStringLiteral("[warning] Unable to paste the diagnosies")});
}

// Builds a main that runs these tests without a GUI.
MEDROVA_GUILESS_TEST_MAIN(TestMacroInterpreter)
#include "test_macro_interpreter.moc"
