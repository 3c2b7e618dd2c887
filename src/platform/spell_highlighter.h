#pragma once
// SpellHighlighter: live marking of misspelt words in a text document: a red wavy underline
// laid over the text by the layout, never part of the document, so no mark is ever saved.
// Only the changed paragraph is checked again on each edit. A macro run switches it off
// around each paste; the paragraphs changed meanwhile are checked when it comes back on.

#include <QSyntaxHighlighter>
#include <QTextCursor>

class SpellChecker;

class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // The highlighter becomes a child of the document and lives as long as it does.
    SpellHighlighter(QTextDocument* document, SpellChecker& checker);

    // The highlighter of a document, or null.
    static SpellHighlighter* of(const QTextDocument* document);
    static QTextCharFormat markFormat();

    bool isLive() const { return m_live; }
    void setLive(bool on);

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker& m_checker;
    bool m_live = true;
    // The stretch edited while marking was off, following later edits.
    QTextCursor m_pending;
};
