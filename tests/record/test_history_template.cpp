// What "Transfer Data" makes of the template's answers: the sentences in their order with the
// pronoun rule, the problems in list order, and the smoker and flu flags.

#include "record/history_template.h"
#include "support/test_case.h"

#include <QTest>

using namespace HistoryTemplate;

// QTest::addColumn needs Answers registered as a metatype to carry it in the data table.
Q_DECLARE_METATYPE(HistoryTemplate::Answers)

class TestHistoryTemplate : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void transfer_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("shx");  // before
        QTest::addColumn<QString>("pmhx"); // before
        QTest::addColumn<QString>("shxAfter");
        QTest::addColumn<QString>("pmhxAfter");
        // The flu column uses the same encoding, read from fluIndicated.
        QTest::addColumn<int>("smoker"); // -1 untouched, 0 false, 1 true
        QTest::addColumn<int>("flu");

        Answers smokes;
        smokes.tobacco = Tobacco::Smokes;
        smokes.tobaccoText = QStringLiteral("1 ppd");
        // Smoking sets both flags to true, and "M" gives "He".
        QTest::newRow("smokes, male") << smokes << "M"
                                      << ""
                                      << ""
                                      << "He smokes 1 ppd. "
                                      << "" << 1 << 1;
        // An empty sex falls back to "He".
        QTest::newRow("smokes, empty sex") << smokes << ""
                                           << ""
                                           << ""
                                           << "He smokes 1 ppd. "
                                           << "" << 1 << 1;

        Answers denies;
        denies.tobacco = Tobacco::Denies;
        // Denying tobacco sets smoker false but leaves the flu flag untouched.
        QTest::newRow("denies tobacco") << denies << "F"
                                        << ""
                                        << ""
                                        << "She denies tobacco. "
                                        << "" << 0 << -1;

        Answers chews;
        chews.tobacco = Tobacco::Chews;
        // The text is inserted even when empty, leaving a blank before the full stop, and chewing
        // touches neither flag.
        QTest::newRow("chews, no text") << chews << "M"
                                        << ""
                                        << ""
                                        << "He chews . "
                                        << "" << -1 << -1;

        Answers widow;
        widow.marital = Marital::Widowed;
        // A lower-case "f" still counts as female and gives "She" with the word "widow".
        QTest::newRow("widow, sex f") << widow << "f"
                                      << ""
                                      << ""
                                      << "She is a widow. "
                                      << "" << -1 << -1;
        QTest::newRow("widow, sex Female") << widow << "Female"
                                           << ""
                                           << ""
                                           << "She is a widow. "
                                           << "" << -1 << -1;
        // "W" does not count as female, so the sentence becomes "He is a widower".
        QTest::newRow("widower, sex W") << widow << "W"
                                        << ""
                                        << ""
                                        << "He is a widower. "
                                        << "" << -1 << -1;

        // Every group, in the order of transfer; the pronoun follows the old text directly.
        Answers all;
        // The sentences come out in the order tobacco, alcohol, career, marital, faith, each
        // ending in a blank.
        all.tobacco = Tobacco::Smokes;
        all.tobaccoText = QStringLiteral("cigars");
        all.alcohol = Alcohol::Uses;
        all.alcoholText = QStringLiteral("beer");
        all.career = Career::Employed;
        all.job = QStringLiteral("welder");
        all.marital = Marital::Cohabits;
        all.faith = true;
        all.faithText = QStringLiteral("Quaker");
        // The old "Lives alone." has no trailing blank, and none is added before the first new
        // sentence.
        QTest::newRow("every group") << all << "M"
                                     << "Lives alone."
                                     << ""
                                     << "Lives alone.He smokes cigars. He uses beer. He is employed as a "
                                        "welder. He lives with a significant "
                                        "other. He is Quaker. "
                                     << "" << 1 << 1;

        // Builds answers that set only alcohol, career and marital status, leaving tobacco, faith
        // and problems at their defaults.
        auto single = [](Alcohol alcohol, Career career, Marital marital) {
            Answers a;
            a.alcohol = alcohol;
            a.career = career;
            a.marital = marital;
            return a;
        };
        // Alcohol::Denies produces "denies alcohol or drugs", not only alcohol.
        QTest::newRow("denies alcohol, homemaker, divorced")
            << single(Alcohol::Denies, Career::Homemaker, Marital::Divorced) << "F"
            << ""
            << ""
            << "She denies alcohol or drugs. She is a homemaker. She is divorced. "
            << "" << -1 << -1;
        // Alcohol::None adds no sentence.
        QTest::newRow("retired, married") << single(Alcohol::None, Career::Retired, Marital::Married) << "M"
                                          << ""
                                          << ""
                                          << "He is retired. He is married. "
                                          << "" << -1 << -1;
        QTest::newRow("student, separated")
            << single(Alcohol::None, Career::Student, Marital::Separated) << "M"
            << ""
            << ""
            << "He is a student. He is separated. "
            << "" << -1 << -1;
        QTest::newRow("unemployed, single")
            << single(Alcohol::None, Career::Unemployed, Marital::Single) << "M"
            << ""
            << ""
            << "He is unemployed. He is single. "
            << "" << -1 << -1;

        Answers problems;
        problems.problems = QStringList{"hypertension", "gout"};
        // The output order is not that of the given QStringList: hypertension then gout comes out
        // as "gout, hypertension".
        QTest::newRow("problems in list order") << problems << "M"
                                                << ""
                                                << ""
                                                << ""
                                                << "gout, hypertension" << -1 << -1;
        Answers one;
        one.problems = QStringList{"metabolic syndrome"};
        // A new problem is joined to an existing past medical history with a comma and blank.
        QTest::newRow("after an old problem") << one << "M"
                                              << ""
                                              << "asthma"
                                              << ""
                                              << "asthma, metabolic syndrome" << -1 << -1;
        // Default answers leave both texts unchanged and neither flag set.
        QTest::newRow("nothing chosen") << Answers{} << "M"
                                        << "old"
                                        << "asthma"
                                        << "old"
                                        << "asthma" << -1 << -1;
    }

    void transfer()
    {
        QFETCH(Answers, answers);
        QFETCH(QString, sex);
        QFETCH(QString, shx);
        QFETCH(QString, pmhx);
        QFETCH(QString, shxAfter);
        QFETCH(QString, pmhxAfter);
        QFETCH(int, smoker);
        QFETCH(int, flu);
        // transfer() receives the old texts and returns the new ones with the flags instead of
        // changing any record.
        const Transfer t = HistoryTemplate::transfer(answers, sex, shx, pmhx);
        QCOMPARE(t.socialHistory, shxAfter);
        QCOMPARE(t.pastMedicalHistory, pmhxAfter);
        // An unset optional maps to -1 and a set one to 0 or 1, matching the data columns.
        QCOMPARE(t.smoker.has_value() ? int(*t.smoker) : -1, smoker);
        QCOMPARE(t.fluIndicated.has_value() ? int(*t.fluIndicated) : -1, flu);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestHistoryTemplate)
#include "test_history_template.moc"
