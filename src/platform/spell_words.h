#pragma once
// SpellWords: which stretches of a text are prose words worth a spelling check. Numbers,
// dosages ("10mg", "2x"), times, dates and anything else with a digit, short abbreviations
// ("COPD", "mmHg"), single letters, e-mail addresses, web addresses and paths are passed over.

#include <QList>
#include <QString>
#include <QStringView>

namespace SpellWords
{

struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Word&) const = default;
};

// The words of `text` to check, in order; positions are indexes into `text`.
QList<Word> checkable(QStringView text);

// The spelling a dictionary is asked about: typographic apostrophes as plain ones.
QString normalized(QStringView word);

} // namespace SpellWords
