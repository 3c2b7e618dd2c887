#pragma once
// SpellSession: one interactive spelling check of a stretch of a document (a selection or the
// whole text), word by word: the dialog shows the current misspelt word and the user changes,
// ignores or adds it. Words changed with "Change All" are changed silently further on.

#include <QHash>
#include <QSet>
#include <QString>
#include <QTextCursor>

class QTextDocument;
class SpellChecker;

class SpellSession
{
public:
    // Checks [from, to) of the document; to = -1 checks to the end.
    SpellSession(SpellChecker& checker, QTextDocument& document, int from = 0, int to = -1);

    // Moves to the next misspelt word; false when there is none left (the check is done).
    bool next();
    bool atWord() const { return m_length > 0; }
    QString word() const;
    int wordStart() const { return m_start; }
    int wordLength() const { return m_length; }
    // The paragraph around the word, cut to about `radius` characters on either side, and
    // where the word starts in it.
    QString context(int radius, int* wordOffset) const;
    QStringList suggestions() const;

    // Each acts on the current word; the caller then asks next().
    void change(const QString& replacement);
    void changeAll(const QString& replacement);
    void ignore();
    void ignoreAll();
    // False when the custom dictionary cannot be written (the word stays misspelt).
    bool addToDictionary();

    int changes() const { return m_changes; }
    SpellChecker& checker() const { return m_checker; }

private:
    void replaceCurrent(const QString& replacement);

    SpellChecker& m_checker;
    QTextDocument& m_doc;
    QTextCursor m_end; // follows edits, so changes before it keep the range right
    bool m_toEnd;
    int m_pos;
    int m_start = -1;
    int m_length = 0;
    QHash<QString, QString> m_changeAll;
    int m_changes = 0;
};
