#pragma once
// MChangeCase: the five case conversions of "Change Case of Selected". Letters are the ASCII
// letters; every other character passes unchanged. The conversions keep the length of the
// text, so the selection is converted character by character and keeps its formatting.

#include <QString>
#include <QTextCursor>

class MChangeCase
{
public:
    enum Code { LowerCase = 1, UpperCase = 2, SentenceCase = 3, TitleCase = 4, ToggleCase = 5 };

    // The editor's selection the conversions work on; set before each use.
    QTextCursor RchEdit;

    // Replaces the selected text with its conversion; nothing for an empty selection or an
    // unknown code. RchEdit keeps the converted text selected.
    void convert(int code);

    // Whether text starting at `start` of the note begins a sentence: the characters two to four
    // places before it are looked at (the one directly before is normally a space).
    static bool startsSentence(const QString& noteText, int start);
    // The conversion of a text alone; `sentenceStart` is used by Sentence case only.
    static QString converted(int code, const QString& text, bool sentenceStart);
};
