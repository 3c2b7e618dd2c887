// The macro checker: broken macros give their problem at the right place; sound macros, among
// them every macro the interpreter's own tests run cleanly, give none.

#include "library/macro_checker.h"
#include "support/test_case.h"

#include <QtTest>

class TestMacroChecker : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void findsProblems_data()
    {
        QTest::addColumn<QString>("macro");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message"); // the start of the first problem's message

        // Braces.
        QTest::newRow("stray closing brace") << "Pain}\n{Age}" << 1 << 5 << "This \"}\" closes no command";
        QTest::newRow("never closed") << "Pain\nfor {Interval ago" << 2 << 5 << "This \"{\" is never closed";
        // The inner List takes the only '}', so the IfAge command that opens at column 1 stays
        // unclosed.
        QTest::newRow("conditional never closed")
            << "{IfAge<12 child {List a,b}" << 1 << 1
            << "The macro is missing a \"}\" to close \"{IfAge<12 child";
        // When there are several problems, the first one in the text is reported.
        QTest::newRow("conditional after a stray brace")
            << "a}b\n{IfAge<12 child}" << 1 << 2 << "This \"}\" closes no command";
        // Unknown commands, with the nearest name.
        QTest::newRow("misspelt") << "ALLERGIES: {Alergies}" << 1 << 12
                                  << "Unrecognized macro command: {Alergie. Did you mean {Allergies}?";
        QTest::newRow("transposed") << "{Intreval}" << 1 << 1
                                    << "Unrecognized macro command: {Intreva. Did you mean {Interval}?";
        QTest::newRow("nothing near") << "x {Zebra}" << 1 << 3 << "Unrecognized macro command: {Zebra.";
        QTest::newRow("exact keyword with a blank")
            << "{Age }" << 1 << 1 << "Unrecognized macro command: {Age . {Age} takes nothing";
        QTest::newRow("prefix keyword without its blank")
            << "{IfMale}" << 1 << 1 << "Unrecognized macro command: {IfMale. IfMale needs a blank";
        QTest::newRow("empty braces") << "a{}b" << 1 << 2 << "Unrecognized macro command: {. An empty pair";
        // A problem inside a List is reported at the inner '{', column 7, and its message names
        // the command without a brace.
        QTest::newRow("unknown nested") << "{List {FrstName} is here,gone}" << 1 << 7
                                        << "Unrecognized macro command: FrstName. Did you mean {FirstName}?";
        QTest::newRow("top-only command in a list")
            << "{List {Header},b}" << 1 << 7 << "Unrecognized macro command: Header. Header cannot stand";
        // Nesting the language forbids.
        QTest::newRow("list in a list")
            << "{List a,{List b,c}}" << 1 << 9 << "A List within a list may not be used.";
        QTest::newRow("interval in a list") << "{List {Interval},b}" << 1 << 7 << "A List within a list";
        QTest::newRow("nested outside a list")
            << "{IfMale {FirstName} is male}" << 1 << 9
            << "A Nested function may only be used inside a 'List' function.";
        // The column is that of the deepest brace: '{' at 1, List at 2-5, the blank at 6, '{' at
        // 7, FirstNameProper at 8-22, '{Sex' at 23.
        QTest::newRow("two levels deep") << "{List {FirstNameProper{Sex}} is here,absent}" << 1 << 23
                                         << "Nesting is only supported one level deep";
        QTest::newRow("conditional in a list")
            << "{List {IfAge<5 small},big}" << 1 << 7
            << "Unrecognized macro command: IfAge<5 . A conditional cannot";
        // Slots.
        QTest::newRow("test of a slot nothing fills") << "{ListR1 left,right}\n{IfListR2=1 on the left}" << 2
                                                      << 1 << "IfListR2 tests slot 2, but no {ListR2";
        QTest::newRow("test before the list")
            << "{IfListR1=1 x}{ListR1 a,b}" << 1 << 1 << "IfListR1 tests slot 1";
        QTest::newRow("position past the list")
            << "{ListR3 a,b}{IfListR3=3 x}" << 1 << 13
            << "IfListR3 tests position 3, but the ListR3 list has only 2";
        // Reusing slot 1 with 2 items after a list of 3 is a problem. In "slots and tests" below,
        // the reuse with an equal count passes.
        QTest::newRow("recall with fewer items") << "{ListR1 left,right,both}\n{ListR1 L,R}" << 2 << 1
                                                 << "ListR1 repeats a choice made from a list of 3";
        QTest::newRow("slot that is not a digit")
            << "{ListRx a,b}" << 1 << 7 << "Character following 'ListR'";
        QTest::newRow("skipped character")
            << "{ListR1,a,b}" << 1 << 8 << "The character after ListR1 is skipped";
        // Conditionals that cannot be read.
        QTest::newRow("IfAge without operator")
            << "{IfAge12 child}" << 1 << 1 << "IfAge needs one of the operators";
        QTest::newRow("IfAge without number") << "{IfAge<x child}" << 1 << 1 << "IfAge needs a whole number";
        QTest::newRow("IfAge without blank") << "{IfAge>12}" << 1 << 1 << "IfAge needs a blank";
        QTest::newRow("IfAge with a fraction")
            << "{IfAge<1.5 baby}" << 1 << 1 << "IfAge compares with \"1.5\"";
        QTest::newRow("IfListR position 0")
            << "{ListR1 a,b}{IfListR1=0 x}" << 1 << 13 << "IfListR compares with list position \"0\"";
        QTest::newRow("IfListR bare word")
            << "{ListR1 a,b}{IfListR1=a x}" << 1 << 13
            << "IfListR compares with a list position or a text in single quotes";
        QTest::newRow("IfListR quoted with <")
            << "{ListR1 a,b}{IfListR1<'a' x}" << 1 << 13 << "A text in quotes is only compared with = or ~";
        QTest::newRow("inside conditional text")
            << "{IfAge<12 {Agee}}" << 1 << 11 << "Unrecognized macro command: {Agee.";
        // Empty items.
        QTest::newRow("trailing comma") << "{List a,b,}" << 1 << 10 << "The list ends in a comma";
        QTest::newRow("blank item") << "{List a, ,b}" << 1 << 9 << "Item 2 of this list is only blanks.";
        QTest::newRow("no items") << "Side: {List }" << 1 << 7 << "This list has no items.";
        QTest::newRow("font size") << "{FontSize big}" << 1 << 11 << "FontSize needs a whole number";
    }
    void findsProblems()
    {
        QFETCH(QString, macro);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);
        // Only the first problem's message, line and column are compared.
        const QList<MacroProblem> problems = MacroChecker::check(macro);
        QVERIFY2(!problems.isEmpty(), qPrintable(macro));
        const MacroProblem& p = problems.first();
        QVERIFY2(p.message.startsWith(message), qPrintable(p.message));
        QCOMPARE(p.line, line);
        QCOMPARE(p.column, column);
        // The reported span must lie inside the macro so that the editor can underline it.
        QVERIFY(p.offset + p.length <= macro.size());
    }

    void passesSoundMacros_data()
    {
        QTest::addColumn<QString>("macro");
        QTest::newRow("plain text") << "No braces at all.\nTwo lines.";
        QTest::newRow("every command")
            << "{Header}\n{Age} {age} {AGE} {Sex} {DOB} {Date} {Time} {Tab}{Enter}{UserName} {FirstName} "
               "{FirstNameProper} {LastName} {LastNameProper} {FHx} {SHx} {PMHx} {PSHxHosp} {SSNum} "
               "{Allergies} "
               "{ListChronicMeds} {Interval} {Future} {BoldOn}x{BoldOff} {Font Arial} {FontSize 12} "
               "{ChngPrinter 1} {IfMale him}{IfFemale her}{IfSmoker Smokes.} {Smoker}";
        QTest::newRow("nested in a list")
            << "{List {FirstNameProper} is improving,{FirstNameProper} is unchanged}";
        // ",," passes, in contrast to the "trailing comma" and "blank item" rows above, and so
        // does an empty first item.
        QTest::newRow("literal comma and leading empty item") << "{List a,,b,c} week{List ,s}";
        QTest::newRow("slots and tests") << "{ListR3 left,right}{IfListR3=2 on the right}{IfListR3='right' R}"
                                            "{IfListR3~1 not left} {ListR3 left-sided,right-sided}{IfListR3>0  chosen}";
        QTest::newRow("conditionals nest freely")
            << "{IfAge>5 {List a,b} {IfAge<18 {IfMale boy}{IfFemale girl}}}{IfAge~0 x}{IfAge=1 y}";
        QTest::newRow("slot filled inside a conditional")
            << "{IfAge<18 {ListR1 school,daycare}}{IfListR1=1 back to school}";
        QTest::newRow("skeleton template")
            << "{Header}\n\nSUBJECTIVE:\nThis {age} {sex} presents for\n\nOBJECTIVE:\nGENERAL:{List Healthy "
               "appearing,Adequately nourished} {sex} in no distress\n\n{USERNAME}\n\n";
        // An empty macro has no problems.
        QTest::newRow("empty") << "";
    }
    void passesSoundMacros()
    {
        QFETCH(QString, macro);
        const QList<MacroProblem> problems = MacroChecker::check(macro);
        // value(0) returns a default MacroProblem on an empty list, where first() is not allowed.
        // The description is built for every row, including the ones that pass.
        QVERIFY2(problems.isEmpty(), qPrintable(MacroChecker::describe(problems.value(0))));
    }

    // The editor colours a command's parts and leaves note text alone.
    void spans()
    {
        const QString macro = QStringLiteral("Hi {List a,b} {IfAge<12 kid}");
        const MacroAnalysis a = MacroChecker::analyse(macro);
        QStringList shown;
        for (const MacroSpan& s : a.spans)
            shown << QStringLiteral("%1:%2").arg(int(s.kind)).arg(macro.mid(s.offset, s.length));
        // The expected kinds are 0 for braces, 1 for the List name, 2 for a conditional's head, 3
        // for a comma and 4 for items. "Hi ", the blanks and the conditional's text "kid" get no
        // span.
        QCOMPARE(shown,
                 QStringList({"0:{", "1:List", "4:a", "3:,", "4:b", "0:}", "0:{", "2:IfAge<12", "0:}"}));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestMacroChecker)
#include "test_macro_checker.moc"
