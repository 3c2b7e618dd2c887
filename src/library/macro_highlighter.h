#pragma once
// MacroHighlighter: colours the commands of a macro text as it is typed and underlines what the
// macro checker finds; the marks live in the text's layout only, never in the text. A spelling
// checker may add its marks through setSpellingMarker: they go under the note text and list
// items, never under command names.

#include "library/macro_checker.h"

#include <QSyntaxHighlighter>
#include <functional>
#include <utility>

class MacroHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Misspelt words of one line of text, as (start, length) pairs.
    using SpellingMarker = std::function<QList<std::pair<int, int>>(const QString& line)>;

    explicit MacroHighlighter(QTextDocument* document);

    const MacroAnalysis& analysis();
    // The problem under a character position of the document, or none.
    const MacroProblem* problemAt(int position);
    void setSpellingMarker(SpellingMarker marker);

    static QColor problemColour();

protected:
    void highlightBlock(const QString& text) override;

private:
    void refresh();
    void documentChanged();

    MacroAnalysis m_analysis;
    QString m_text; // the text m_analysis describes
    bool m_fresh = false;
    bool m_rehighlighting = false;
    SpellingMarker m_spelling;
};
