#pragma once
// The patient history template's answers and what "Transfer Data" makes of them: sentences
// appended to the social history, problems appended to the past medical history, and the
// smoker and flu flags the tobacco answer implies.

#include <QString>
#include <QStringList>
#include <optional>

namespace HistoryTemplate
{

// Each group starts with nothing chosen.
enum class Tobacco { None, Denies, Smokes, Chews };
enum class Alcohol { None, Denies, Uses };
enum class Career { None, Employed, Homemaker, Retired, Student, Unemployed };
enum class Marital { None, Cohabits, Divorced, Married, Separated, Single, Widowed };

struct Answers {
    Tobacco tobacco = Tobacco::None;
    QString tobaccoText;
    Alcohol alcohol = Alcohol::None;
    QString alcoholText;
    Career career = Career::None;
    QString job;
    Marital marital = Marital::None;
    bool faith = false;
    QString faithText;
    QStringList problems; // captions of the checked problems, in any order
};

// The 36 problems in the order they are listed and transferred.
const QStringList& medicalProblems();

struct Transfer {
    QString socialHistory;      // the field's text with the sentences appended
    QString pastMedicalHistory; // the field's text with the problems appended
    std::optional<bool> smoker; // set when the tobacco answer says so
    std::optional<bool> fluIndicated;
};

// `sex` is the patient's Sex field: "F" or "FEMALE" (any case) is written about as She.
Transfer transfer(const Answers& answers, const QString& sex, const QString& socialHistory,
                  const QString& pastMedicalHistory);

} // namespace HistoryTemplate
