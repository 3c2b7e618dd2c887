// The Insert menus of the macro editor and the Insert menu editor: what each kind of insertion
// does to the text and where it leaves the insertion point.

#include "library/macro_insertions.h"
#include "support/test_case.h"

#include <QtTest>

namespace
{
// Returns the first entry of the menu whose caption matches exactly. If none matches, qFatal stops
// the whole test run, so a renamed caption fails loudly and the function never falls off its end.
const MacroInsertion& item(const QList<MacroInsertion>& menu, const QString& caption)
{
    for (const MacroInsertion& i : menu)
        if (i.caption == caption)
            return i;
    qFatal("no menu item %s", qPrintable(caption));
}
} // namespace

class TestMacroInsertions : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void insertions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursor");

        // "This  boy" has two blanks and the cursor at 5 lies between them, so "{Age}" (5
        // characters) fills the gap and the cursor ends at 5 + 5 = 10.
        QTest::newRow("plain at the insertion point") << "{Age}"
                                                      << "This  boy" << 5 << 5 << "This {Age} boy" << 10;
        // The selection is given backwards (6 to 2) and still covers "male". It is replaced by the
        // 5-character "{Sex}", which leaves the cursor at 2 + 5 = 7.
        QTest::newRow("plain over a selection, either way") << "{Sex}"
                                                            << "a male b" << 6 << 2 << "a {Sex} b" << 7;
        // The caption goes in exactly as written, blank and quotes included, so the cursor ends
        // after all 14 characters.
        QTest::newRow("quotes kept") << "{IfListR1='' }"
                                     << "" << 0 << 0 << "{IfListR1='' }" << 14;
        // Each conditional is 12 characters with both blanks kept. Two of them after "x" put the
        // cursor at 1 + 24 = 25.
        QTest::newRow("two blanks kept") << "{IfAge<12  }{IfAge>11  }"
                                         << "x" << 1 << 1 << "x{IfAge<12  }{IfAge>11  }" << 25;
        // A 6-character selection ("bcdefg") is replaced by the 8-character "{Header}", so the
        // cursor ends at 1 + 8 = 9.
        QTest::newRow("header over 6 selected") << "{Header}"
                                                << "abcdefgh" << 1 << 7 << "a{Header}h" << 9;
        // With only 5 characters selected, the selection is left alone and the header goes at the
        // front with a blank line. The cursor ends after "{Header}\n\n", at 8 + 2 = 10.
        QTest::newRow("header with 5 selected goes in front")
            << "{Header}"
            << "abcdefgh" << 1 << 6 << "{Header}\n\nabcdefgh" << 10;
        QTest::newRow("header with nothing selected") << "{Header}"
                                                      << "Pain" << 4 << 4 << "{Header}\n\nPain" << 10;
        // The selection 0 to 3 is ignored and the ending is appended after the whole text. The 330
        // appended characters plus "Otitis." (7) put the cursor at the very end, 337.
        QTest::newRow("ending after the text")
            << "Ending  Child"
            << "Otitis." << 0 << 3
            << "Otitis.The Parent is instructed to call the office for "
               "reevaluation if {FirstNameProper} is not improved in {interval} "
               "or if the condition worsens.{enter}The diagnosis was discussed "
               "with the {list parent,patient and parent}, all of {list "
               "her,his,their}questions were answered and all instructions were "
               "understood.{enter}{enter}{UserName}"
            << 337;
    }
    void insertions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, result);
        QFETCH(int, cursor);
        // edit is given only the text's length and the selection, and it returns an edit to apply
        // to the text afterwards.
        const InsertionEdit e = MacroInsertions::edit(item(MacroInsertions::macroEditorMenu(), caption),
                                                      int(text.size()), selStart, selEnd);
        QCOMPARE(e.appliedTo(text), result);
        QCOMPARE(e.cursor, cursor);
    }

    // The templates go before a macro that already has text, which follows them unchanged.
    void templatesInFront()
    {
        const QString old = QStringLiteral("Old text {Age}");
        for (const QString& caption : {QStringLiteral("Skeleton Note"), QStringLiteral("Skeleton Note 2")}) {
            const MacroInsertion& t = item(MacroInsertions::macroEditorMenu(), caption);
            // The selection 4 to 8 has no effect: the template goes in front of the whole old
            // text.
            const InsertionEdit e = MacroInsertions::edit(t, int(old.size()), 4, 8);
            const QString result = e.appliedTo(old);
            QVERIFY(result.startsWith(QStringLiteral("{Header}\n\nSUBJECTIVE:\nThis ")));
            // The two templates end differently, so either ending is accepted, as long as the
            // unchanged old text follows it.
            QVERIFY(result.endsWith(QStringLiteral(" M.D.\n\n") + old) ||
                    result.endsWith(QStringLiteral("{USERNAME}\n\n") + old));
            // The cursor stops at the end of the template, right before the old text.
            QCOMPARE(e.cursor, int(result.size() - old.size()));
        }
    }

    // The Insert menu editor offers the command texts only: no templates, no conditionals.
    void insertMenuEditorMenu()
    {
        const QList<MacroInsertion>& menu = MacroInsertions::insertMenuEditorMenu();
        // Only plain command texts are offered, 25 in all.
        QCOMPARE(menu.size(), 25);
        for (const MacroInsertion& i : menu) {
            QCOMPARE(i.kind, MacroInsertion::Kind::Plain);
            QVERIFY(!i.caption.startsWith(QStringLiteral("{IfAge")) &&
                    !i.caption.startsWith(QStringLiteral("{IfListR")));
        }
        // The caption goes in at position 1 of "a b", between "a" and the blank.
        const InsertionEdit e = MacroInsertions::edit(item(menu, QStringLiteral("{List , }")), 3, 1, 1);
        QCOMPARE(e.appliedTo(QStringLiteral("a b")), QStringLiteral("a{List , } b"));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestMacroInsertions)
#include "test_macro_insertions.moc"
