#pragma once
// The rules of the toolbar's font size box and of the subscript and superscript toggles.

#include <QString>

namespace FontSizeRules
{

constexpr int StepMin = 7; // the up-down control's range
constexpr int StepMax = 36;
constexpr int Largest = 36;
constexpr int ScriptOffsetTwips = 50; // 2.5 points up or down

// Whether the box takes a typed character (Backspace is '\b'); without a note nothing is typed.
bool acceptsKey(bool haveEditor, QChar typed);

// The text the box must show after a change: empty or 0 or less becomes "1", above 36 "36",
// any other number stays. nullopt-like: `ok` false when the text is not a number at all.
QString corrected(const QString& text, bool* ok);

// The message for a text that is no number (pasted into the box).
QString notANumberMessage(const QString& text);

// The up-down control's next value from the box's text.
int stepped(const QString& text, int steps);

// Subscript and superscript as toggles. `reference` is the size of the text just before the
// selection, `current` the selection's size.
struct ScriptChange {
    int size;
    int offsetTwips; // positive raises
};
ScriptChange toggleScript(int reference, int current, bool superscript);

} // namespace FontSizeRules
