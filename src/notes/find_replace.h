#pragma once
// NoteFindReplace: Find Next, Replace and Replace All inside a note. The search runs from the
// end of the selection towards the end of the note and then wraps to the text before it.
// The note is reached through a small interface: the window implements it over the editor,
// with replacement text going in through the same paste operation a macro run uses.

#include <QString>
#include <optional>

class QTextDocument;

class NoteFindReplace
{
public:
    struct Options {
        bool matchCase = false;
        bool wholeWord = false;
    };
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual const QTextDocument& document() const = 0;
        virtual int selectionStart() const = 0;
        virtual int selectionLength() const = 0;
        virtual void select(int start, int length) = 0;
        // Replaces the selection with the text, the caret ending after it; false when the note
        // refused it.
        virtual bool paste(const QString& text) = 0;
        // A match was selected: the editor takes the focus.
        virtual void found() {}
    };

    static QString notFoundMessage(const QString& text);
    static QString noMoreMessage(const QString& text);

    // The first match starting at or after `from` that ends at or before `to` (-1: the end).
    static std::optional<int> find(const QTextDocument& document, const QString& text, int from, int to,
                                   Options options);

    // Each shows its own message through the Prompter; false when nothing was found.
    static bool findNext(Target& target, const QString& text, Options options);
    static bool replace(Target& target, const QString& text, const QString& replacement, Options options);
    // Returns the number of replacements.
    static int replaceAll(Target& target, const QString& text, const QString& replacement, Options options);

private:
    static std::optional<int> searchWithWrap(Target& target, const QString& text, Options options);
};
