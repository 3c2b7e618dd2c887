/*
 * Builds the text that "Transfer Data" writes into the patient's social and past medical history
 * from the template's answers. transfer appends one pronoun-led sentence per answered group
 * (tobacco, alcohol, career, marital, faith) to the existing social history. It then appends each
 * checked problem, in medicalProblems order, to the past medical history. Only the tobacco answer
 * sets the smoker and flu flags; the other answers touch only the text.
 */
#include "record/history_template.h"

namespace HistoryTemplate
{

const QStringList& medicalProblems()
{
    // Built once on first call and shared by reference afterwards; the form lays out its check
    // boxes from this list, and transfer writes problems in this order.
    static const QStringList problems = {
        QStringLiteral("ADHD"),
        QStringLiteral("alcoholic"),
        QStringLiteral("allergic rhinitis"),
        QStringLiteral("anxiety"),
        QStringLiteral("asthma"),
        QStringLiteral("breast cancer"),
        QStringLiteral("colon cancer"),
        QStringLiteral("COPD"),
        QStringLiteral("Crohn's Disease"),
        QStringLiteral("CVA"),
        QStringLiteral("dementia"),
        QStringLiteral("depression"),
        QStringLiteral("diabetes mellitus"),
        QStringLiteral("DJD"),
        QStringLiteral("fibromyalgia"),
        QStringLiteral("GERD"),
        QStringLiteral("glaucoma"),
        QStringLiteral("gout"),
        QStringLiteral("hypertension"),
        QStringLiteral("hypothyroidism"),
        QStringLiteral("lipid disorder"),
        QStringLiteral("irritable bowel syndrome"),
        QStringLiteral("migraines"),
        QStringLiteral("obesity"),
        QStringLiteral("osteoporosis"),
        QStringLiteral("peptic ulcer disease"),
        QStringLiteral("prostate cancer"),
        QStringLiteral("rheumatic heart disease"),
        QStringLiteral("rheumatoid arthritis"),
        QStringLiteral("seizure disorder"),
        QStringLiteral("sleep apnea"),
        QStringLiteral("ulcerative colitis"),
        QStringLiteral("BPH"),
        QStringLiteral("coronary artery disease"),
        QStringLiteral("pernicious anemia"),
        QStringLiteral("metabolic syndrome"),
    };
    return problems;
}

Transfer transfer(const Answers& a, const QString& sex, const QString& socialHistory,
                  const QString& pastMedicalHistory)
{
    const QString s = sex.toUpper();
    const bool female = s == QLatin1String("FEMALE") || s == QLatin1String("F");
    const QString pronoun = female ? QStringLiteral("She") : QStringLiteral("He");
    const QString widow = female ? QStringLiteral("widow") : QStringLiteral("widower");

    Transfer t;
    // The result starts as the field's existing text, and the reference lets each sentence be
    // appended in place.
    QString& shx = t.socialHistory = socialHistory;
    // The pronoun follows the field's text as it stands, with nothing put between.
    auto sentence = [&](const QString& rest) { shx += pronoun + rest; };

    // None adds nothing and leaves both flags unset, so the caller keeps whatever it had.
    switch (a.tobacco) {
    case Tobacco::None:
        break;
    case Tobacco::Denies:
        sentence(QStringLiteral(" denies tobacco. "));
        t.smoker = false;
        break;
    case Tobacco::Smokes:
        // Example: a female patient with "1 ppd" typed gives "She smokes 1 ppd. ". Only this
        // answer sets fluIndicated; Denies clears smoker alone.
        sentence(QStringLiteral(" smokes ") + a.tobaccoText + QStringLiteral(". "));
        t.smoker = true;
        t.fluIndicated = true;
        break;
    case Tobacco::Chews:
        // Chewing adds the sentence but leaves smoker and fluIndicated unset.
        sentence(QStringLiteral(" chews ") + a.tobaccoText + QStringLiteral(". "));
        break;
    }
    switch (a.alcohol) {
    case Alcohol::None:
        break;
    case Alcohol::Denies:
        sentence(QStringLiteral(" denies alcohol or drugs. "));
        break;
    case Alcohol::Uses:
        sentence(QStringLiteral(" uses ") + a.alcoholText + QStringLiteral(". "));
        break;
    }
    switch (a.career) {
    case Career::None:
        break;
    case Career::Employed:
        sentence(QStringLiteral(" is employed as a ") + a.job + QStringLiteral(". "));
        break;
    case Career::Homemaker:
        sentence(QStringLiteral(" is a homemaker. "));
        break;
    case Career::Retired:
        sentence(QStringLiteral(" is retired. "));
        break;
    case Career::Student:
        sentence(QStringLiteral(" is a student. "));
        break;
    case Career::Unemployed:
        sentence(QStringLiteral(" is unemployed. "));
        break;
    }
    switch (a.marital) {
    case Marital::None:
        break;
    case Marital::Cohabits:
        sentence(QStringLiteral(" lives with a significant other. "));
        break;
    case Marital::Divorced:
        sentence(QStringLiteral(" is divorced. "));
        break;
    case Marital::Married:
        sentence(QStringLiteral(" is married. "));
        break;
    case Marital::Separated:
        sentence(QStringLiteral(" is separated. "));
        break;
    case Marital::Single:
        sentence(QStringLiteral(" is single. "));
        break;
    case Marital::Widowed:
        // The noun follows the sex: "She is a widow. " or "He is a widower. ".
        sentence(QStringLiteral(" is a ") + widow + QStringLiteral(". "));
        break;
    }
    // The faith text is inserted as typed once the box is checked, whatever it holds.
    if (a.faith)
        sentence(QStringLiteral(" is ") + a.faithText + QStringLiteral(". "));

    QString& pmhx = t.pastMedicalHistory = pastMedicalHistory;
    // Walks the fixed list rather than a.problems, so output order is the list's, each caption
    // appears at most once however often it is in a.problems, and captions not in the list are
    // dropped.
    for (const QString& problem : medicalProblems()) {
        if (!a.problems.contains(problem))
            continue;
        // A comma goes in only when text is already there. Example: existing "asthma" plus checked
        // gout and obesity gives "asthma, gout, obesity".
        if (!pmhx.isEmpty())
            pmhx += QStringLiteral(", ");
        pmhx += problem;
    }
    return t;
}

} // namespace HistoryTemplate
