#pragma once
// MacroTextSearch: Find Next, Replace and Replace All inside the text of the macro editor, with
// the questions and messages they ask through the Prompter. It works on the editor's document
// and cursor, so that a replacement is an ordinary edit the user can undo.

#include <QString>
#include <QTextCursor>
#include <functional>

class QTextDocument;

struct TextSearchOptions {
    QString findText;
    QString replaceText;
    bool wholeWord = false;
    bool matchCase = false;
};

class MacroTextSearch
{
public:
    // The editor's side: its cursor, and showing a cursor (a match selected, with the focus in
    // the editing area).
    struct Editor {
        std::function<QTextCursor()> cursor;
        std::function<void(const QTextCursor&)> show;
    };
    enum class Outcome { DialogStaysOpen, CloseDialog };

    MacroTextSearch(QTextDocument& document, Editor editor);

    Outcome findNext(const TextSearchOptions& options);
    Outcome replace(const TextSearchOptions& options, bool all);

    static QString couldNotFind(const QString& text);
    static QString noMoreInstances(const QString& text);

private:
    // The next match from `from` that ends at or before `limit`; a null cursor when none.
    QTextCursor search(const TextSearchOptions& options, int from, int limit) const;

    QTextDocument& m_doc;
    Editor m_editor;
};
