/*
 * Connects the spell checker to text fields. attach() puts a SpellHighlighter on a QTextEdit's
 * document or a LineEditSpelling object on a QLineEdit. Each is found again later as a direct
 * child, so attaching twice adds nothing, and setLive and isAttached use the same lookups. check()
 * builds a SpellSession over the selection or the whole text and runs the modal TSpellDialog,
 * passing a callback that selects the current word in the field; finish() then reports completion.
 * addSuggestions() puts a marked word's suggestions and dictionary actions at the top of a context
 * menu. Each entry point needs a valid checker from usableChecker() and does nothing without one.
 */
#include "platform/spelling.h"

#include "platform/prompter.h"
#include "platform/spell_checker.h"
#include "platform/spell_dialog.h"
#include "platform/spell_highlighter.h"
#include "platform/spell_session.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace
{

// Live marks for a one-line field: QLineEdit has no layout of its own to lay marks on, so the
// marks are painted over the field right after it has painted itself.
class LineEditSpelling : public QObject
{
public:
    // Parented to the field, so it is deleted along with it. Any text change or change to the
    // checker's words schedules a repaint, which repaints the marks.
    LineEditSpelling(QLineEdit* edit, SpellChecker& checker) : QObject(edit), m_edit(edit), m_checker(checker)
    {
        setObjectName(QStringLiteral("LineEditSpelling"));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, edit, qOverload<>(&QWidget::update));
        connect(&checker, &SpellChecker::wordsChanged, edit, qOverload<>(&QWidget::update));
    }
    // Read on each paint; setLive sets it and repaints the field.
    bool live = true;

    QList<SpellChecker::Range> marks() const
    {
        return live ? m_checker.misspelt(m_edit->text()) : QList<SpellChecker::Range>();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A paint event that arrives while the field's own painting is under way is left to the
        // field.
        if (watched != m_edit || event->type() != QEvent::Paint || m_painting)
            return false;
        m_painting = true;
        // The field paints itself first and the marks go on top. Returning true keeps the field
        // from painting over them again.
        static_cast<QObject*>(m_edit)->event(event); // the field's own painting first
        m_painting = false;
        paintMarks();
        return true;
    }

private:
    void paintMarks()
    {
        const QList<SpellChecker::Range> ranges = marks();
        if (ranges.isEmpty() || m_edit->echoMode() != QLineEdit::Normal)
            return;
        const QString text = m_edit->text();
        const QFontMetricsF fm(m_edit->font());
        const QRectF caret = m_edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        // The text's left edge is found from the caret, which allows for margins and horizontal
        // scrolling: a caret centre at 104 with 100 px of text before the cursor gives an origin
        // of 4.
        const qreal origin = caret.center().x() - fm.horizontalAdvance(text.left(m_edit->cursorPosition()));
        // Just above the caret's bottom, but never lower than 3 px above the field's bottom edge.
        const qreal y = qMin(caret.bottom() - 1, qreal(m_edit->height() - 3));
        QPainter p(m_edit);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 1));
        // Inset by 2 px at each side so the wave stays off the field's frame.
        p.setClipRect(m_edit->rect().adjusted(2, 0, -2, 0));
        for (const SpellChecker::Range& r : ranges) {
            const qreal x0 = origin + fm.horizontalAdvance(text.left(r.start));
            const qreal x1 = origin + fm.horizontalAdvance(text.left(r.start + r.length));
            QPainterPath wave;
            wave.moveTo(x0, y);
            bool up = true;
            // A zig-zag rising and falling 2 px every 2 px: a word spanning x 0 to 9 gets points
            // at 2, 4, 6 and 8.
            for (qreal x = x0 + 2; x <= x1 + 0.5; x += 2, up = !up)
                wave.lineTo(x, up ? y - 2 : y);
            p.drawPath(wave);
        }
    }

    QLineEdit* m_edit;
    SpellChecker& m_checker;
    bool m_painting = false;
};

LineEditSpelling* lineSpelling(const QWidget* w)
{
    // Found by object name among the field's direct children only.
    return w ? w->findChild<LineEditSpelling*>(QStringLiteral("LineEditSpelling"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

SpellChecker* usableChecker()
{
    SpellChecker* c = SpellChecker::current();
    // A checker that exists but is not valid counts as none.
    return c && c->isValid() ? c : nullptr;
}

// The checker for an interactive check; without one, a check the user asked for says why.
SpellChecker* checkerFor(Spelling::Completion completion)
{
    SpellChecker* checker = usableChecker();
    // Only a Report check explains why nothing happens; a Silent one returns null without a
    // message.
    if (!checker && completion == Spelling::Report)
        Prompter::current().information(Spelling::unavailableMessage());
    return checker;
}

bool runDialog(SpellSession& session, QWidget* parent, std::function<void(int, int)> show)
{
    // With no misspelt word the dialog is never shown and the check counts as done.
    if (!session.next())
        return true;
    // The dialog is parented to the field's window, not the field.
    TSpellDialog dialog(session, std::move(show), parent ? parent->window() : nullptr);
    dialog.showWord();
    return dialog.exec() == QDialog::Accepted;
}

bool finish(bool done, Spelling::Completion completion)
{
    // Nothing is reported after a cancel.
    if (done && completion == Spelling::Report)
        Prompter::current().information(Spelling::completeMessage());
    return done;
}

} // namespace

namespace Spelling
{

QString completeMessage()
{
    return QStringLiteral("The spelling check is complete.");
}

QString unavailableMessage()
{
    return QStringLiteral("Spell checking is not available: the US English dictionary is not installed.");
}

void attach(QTextEdit* edit)
{
    SpellChecker* checker = usableChecker();
    // A document that already has a highlighter keeps it.
    if (!edit || !checker || SpellHighlighter::of(edit->document()))
        return;
    new SpellHighlighter(edit->document(), *checker);
}

void attach(QLineEdit* edit)
{
    SpellChecker* checker = usableChecker();
    if (!edit || !checker || lineSpelling(edit))
        return;
    new LineEditSpelling(edit, *checker);
}

bool isAttached(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return SpellHighlighter::of(edit->document()) != nullptr;
    return lineSpelling(widget) != nullptr;
}

void setLive(QWidget* widget, bool on)
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        if (SpellHighlighter* h = SpellHighlighter::of(edit->document()))
            h->setLive(on);
    } else if (LineEditSpelling* s = lineSpelling(widget)) {
        s->live = on;
        widget->update();
    }
}

bool addSuggestions(QMenu* menu, QTextEdit* edit, const QPoint& pos)
{
    SpellChecker* checker = usableChecker();
    // Suggestions are offered only on fields with live marking attached.
    if (!menu || !edit || !checker || !SpellHighlighter::of(edit->document()))
        return false;
    const QTextCursor at = edit->cursorForPosition(pos);
    const QTextBlock block = at.block();
    const int inBlock = at.position() - block.position();
    for (const SpellChecker::Range& r : checker->misspelt(block.text())) {
        // The range includes its end, so a click just after the last letter still counts: a word
        // at 4 of length 3 matches positions 4 to 7.
        if (inBlock < r.start || inBlock > r.start + r.length)
            continue;
        const int start = block.position() + int(r.start);
        const QString word = block.text().mid(r.start, r.length);
        // value(0) is null on an empty menu; the actions are then appended and no separator is
        // added.
        QAction* first = menu->actions().value(0);
        QList<QAction*> added;
        // At most five suggestions are shown.
        const QStringList suggestions = checker->suggestions(word).mid(0, 5);
        for (const QString& s : suggestions) {
            auto* a = new QAction(s, menu);
            QObject::connect(a, &QAction::triggered, edit, [edit, start, word, s] {
                QTextCursor c(edit->document());
                c.setPosition(start);
                c.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
                // The replacement happens only if the stored range still holds the word, so an
                // edit made while the menu was open leaves the text alone.
                if (c.selectedText() == word)
                    c.insertText(s, c.charFormat());
            });
            added << a;
        }
        if (suggestions.isEmpty()) {
            auto* none = new QAction(QStringLiteral("(no suggestions)"), menu);
            none->setEnabled(false);
            added << none;
        }
        auto* ignore = new QAction(QStringLiteral("Ignore All"), menu);
        QObject::connect(ignore, &QAction::triggered, checker, [checker, word] { checker->ignoreAll(word); });
        auto* add = new QAction(QStringLiteral("Add to Dictionary"), menu);
        QObject::connect(add, &QAction::triggered, checker, [checker, word] {
            if (!checker->addToCustom(word))
                Prompter::current().error(checker->notAddedMessage());
        });
        added << ignore << add;
        menu->insertActions(first, added);
        if (first)
            menu->insertSeparator(first);
        // Only the first marked word under the click is used.
        return true;
    }
    return false;
}

bool check(QTextEdit* edit, Completion completion)
{
    SpellChecker* checker = edit ? checkerFor(completion) : nullptr;
    if (!checker)
        return true;
    const QTextCursor sel = edit->textCursor();
    // With no selection the session runs from 0 with to = -1, meaning the end of the text.
    SpellSession session(*checker, *edit->document(), sel.hasSelection() ? sel.selectionStart() : 0,
                         sel.hasSelection() ? sel.selectionEnd() : -1);
    const bool done = runDialog(session, edit, [edit](int start, int length) {
        QTextCursor c(edit->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        edit->ensureCursorVisible();
    });
    return finish(done, completion);
}

bool check(QLineEdit* edit, Completion completion)
{
    SpellChecker* checker = edit ? checkerFor(completion) : nullptr;
    if (!checker)
        return true;
    // A QLineEdit has no document, so the session works on a copy of its text in a temporary
    // document.
    QTextDocument doc;
    doc.setPlainText(edit->text());
    const bool selected = edit->hasSelectedText();
    SpellSession session(*checker, doc, selected ? edit->selectionStart() : 0,
                         selected ? edit->selectionEnd() : -1);
    // The field is rewritten only when the copy differs, so a check that changed nothing leaves
    // the field as it was.
    auto sync = [edit, &doc] {
        const QString text = doc.toPlainText();
        if (edit->text() != text)
            edit->setText(text);
    };
    const bool done = runDialog(session, edit, [edit, &sync](int start, int length) {
        // The field is brought up to date first so that the word's positions in the copy match the
        // field's text.
        sync();
        edit->setSelection(start, length);
    });
    // Carries over the last changes, whether the check ended or was cancelled.
    sync();
    return finish(done, completion);
}

} // namespace Spelling
