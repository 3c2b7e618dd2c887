// Age wording and the name rules.

#include "support/test_case.h"
#include "macro/age.h"
#include "macro/macro_text.h"
#include "macro/pick_script.h"

#include <QTest>

class TestMacroText : public MedrovaTestCase {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a birth date, a reference date, the phrase agePhrase should return and the
    // whole years ageInYears should return. The two can differ in unit: 2022-12-15 to 2024-06-15
    // is worded "18 month old" while the years are 1. From 110 years on, the phrase is empty but
    // the year count is still given. The swapped row expects the same answer as 2021-02-15 to
    // 2024-06-15, so argument order does not matter there.
    void agePhrases_data()
    {
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QDate>("at");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<int>("years");
        QTest::newRow("borrow from a 31-day month") << QDate(2023, 1, 31) << QDate(2023, 3, 1) << "1 month 1 day old" << 0;
        QTest::newRow("born that day") << QDate(2024, 5, 5) << QDate(2024, 5, 5) << "0 day old" << 0;
        QTest::newRow("days") << QDate(2024, 5, 5) << QDate(2024, 5, 25) << "20 day old" << 0;
        QTest::newRow("months") << QDate(2024, 1, 5) << QDate(2024, 5, 25) << "4 month old" << 0;
        QTest::newRow("18 months") << QDate(2022, 12, 15) << QDate(2024, 6, 15) << "18 month old" << 1;
        QTest::newRow("3 years 4 months") << QDate(2021, 2, 15) << QDate(2024, 6, 15) << "3 year 4 month old" << 3;
        QTest::newRow("5 years exactly") << QDate(2019, 6, 15) << QDate(2024, 6, 15) << "5 year old" << 5;
        QTest::newRow("day before a birthday") << QDate(2006, 6, 16) << QDate(2024, 6, 15) << "17 year old" << 17;
        QTest::newRow("borrow in the birth month") << QDate(2023, 6, 20) << QDate(2024, 6, 5) << "11 month old" << 0;
        QTest::newRow("leap-year birth month") << QDate(2024, 2, 29) << QDate(2024, 3, 1) << "1 day old" << 0;
        QTest::newRow("dates swapped") << QDate(2024, 6, 15) << QDate(2021, 2, 15) << "3 year 4 month old" << 3;
        QTest::newRow("110 years and more") << QDate(1899, 12, 30) << QDate(2010, 1, 1) << "" << 110;
    }
    // Both functions are checked on the same pair of dates, so wording and year count must agree
    // row by row.
    void agePhrases()
    {
        QFETCH(QDate, born);
        QFETCH(QDate, at);
        QFETCH(QString, phrase);
        QFETCH(int, years);
        QCOMPARE(agePhrase(born, at), phrase);
        QCOMPARE(ageInYears(born, at), years);
    }

    // Expected proper forms as the table states them. Mc, Mac and one-word van names get a capital
    // after the prefix and a trailing space, as does the empty name. Upper-case "IV" and "III"
    // stay as stored, while lower-case "iii" is capitalised like an ordinary word.
    void lastNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proper");
        QTest::newRow("Mc") << "MCDONALD" << "McDonald ";
        QTest::newRow("Mac with III") << "MACARTHUR III" << "MacArthur III";
        QTest::newRow("lower-case iii") << "macarthur iii" << "MacArthur Iii";
        QTest::newRow("IV kept") << "smith IV" << "Smith IV";
        QTest::newRow("van, two words") << "van buren" << "Van Buren";
        QTest::newRow("van in one word") << "vanderbilt" << "VanDerbilt ";
        QTest::newRow("suffix") << "smith jr" << "Smith Jr";
        QTest::newRow("Mc alone") << "mc" << "Mc ";
        QTest::newRow("empty") << "" << " ";
    }
    void lastNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, proper);
        QCOMPARE(MacroText::properLastName(stored).value_or(QStringLiteral("<none>")), proper);
    }

    // A 255-character last name gives no value at all. A two-word first name keeps only its first
    // word.
    void tooLongNamesAreNotSplit()
    {
        QCOMPARE(MacroText::properLastName(QString(255, QLatin1Char('a'))), std::nullopt);
        QCOMPARE(MacroText::properFirstName(QStringLiteral("mary ann")), QStringLiteral("Mary"));
    }

    // Script numbers count from 1 and selections from 0: "3" double-clicks item index 2, and
    // "line:1,3" selects {0, 2}. "0", an unknown mode and a non-numeric entry are all rejected.
    // The kind and selection columns of rejected rows are never read.
    void pickScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("selection");
        QTest::newRow("item") << "3" << true << int(PickAction::Kind::DoubleClick) << QList<int>{2};
        QTest::newRow("line") << "line:1,3" << true << int(PickAction::Kind::PasteInLine) << QList<int>{0, 2};
        QTest::newRow("perline") << "perline:2" << true << int(PickAction::Kind::PastePerLine) << QList<int>{1};
        QTest::newRow("everyother") << "everyother:1,2" << true << int(PickAction::Kind::PasteEveryOtherLine)
                                    << QList<int>{0, 1};
        QTest::newRow("skip") << "skip" << true << int(PickAction::Kind::Skip) << QList<int>{};
        QTest::newRow("zero") << "0" << false << 0 << QList<int>{};
        QTest::newRow("bad mode") << "all:1" << false << 0 << QList<int>{};
        QTest::newRow("bad number") << "line:1,x" << false << 0 << QList<int>{};
    }
    // Kind and selection are compared only when parsing succeeded.
    void pickScripts()
    {
        QFETCH(QString, script);
        QFETCH(bool, valid);
        QFETCH(int, kind);
        QFETCH(QList<int>, selection);
        const auto action = parsePickScript(script);
        QCOMPARE(action.has_value(), valid);
        if (action) {
            QCOMPARE(int(action->kind), kind);
            QCOMPARE(action->selection, selection);
        }
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestMacroText)
#include "test_macro_text.moc"
