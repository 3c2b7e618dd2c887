#pragma once
// An old note brought up to another visit date: where the visit date in its text is, and the
// age phrase ("45 year old", "3 year 6 month old") that the patient's current age replaces.

#include <QString>
#include <optional>

namespace OldNoteRefresh {

struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextRange&) const = default;
};

// The run of digits and "/" after the first "Visit Date:" and its spaces, to be replaced by
// `shortDate`; nullopt when there is no "Visit Date:" or the text there already reads
// `shortDate`. The range is empty when no digit follows (the date is then inserted there).
std::optional<TextRange> visitDateRange(const QString& text, const QString& shortDate);

// The first age phrase ending in " year old", else " month old", else " day old" (each followed
// by a space in the text), with its number and, when that number follows " year" or " month",
// those words and numbers as well; without the trailing space. nullopt when there is none.
std::optional<TextRange> agePhraseRange(const QString& text);

} // namespace OldNoteRefresh
