/*
 * Builds the macro editing area and the Insert menus that feed it. The constructor attaches a
 * highlighter to the document and turns each content change into edited(), except while load() is
 * replacing the text. insert() asks MacroInsertions for one replace-and-move edit and applies it
 * through a single cursor. Tooltips over the viewport show the problem the highlighter reports at
 * the hovered position. fillInsertMenu and insertMenuAction agree through each action's data,
 * which holds the unescaped caption, so a lookup by caption works although the shown text has its
 * ampersands doubled.
 */
#include "library/macro_text_edit.h"

#include "app/settings_store.h"
#include "library/library_spelling.h"
#include "library/macro_highlighter.h"
#include "library/macro_insertions.h"

#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

QString captionAsStored(QString caption)
{
    // Doubling each ampersand makes Qt draw it as a character: "A & B" is set as "A && B" and
    // shows one "&" with no access key.
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void fillInsertMenu(QMenu& menu, const QList<MacroInsertion>& items,
                    const std::function<void(const MacroInsertion&)>& chosen)
{
    QMenu* sections = menu.addMenu(MacroInsertions::noteSections());
    QMenu* formatting = menu.addMenu(MacroInsertions::textFormatting());
    menu.addSeparator();
    for (const MacroInsertion& item : items) {
        // An item whose submenu names neither section goes into the top menu itself, after the
        // separator.
        QMenu* into = item.submenu == MacroInsertions::noteSections()     ? sections
                      : item.submenu == MacroInsertions::textFormatting() ? formatting
                                                                          : &menu;
        QAction* a = into->addAction(captionAsStored(item.caption));
        // insertMenuAction compares against this stored caption, not against the escaped text of
        // the action.
        a->setData(item.caption);
        // The item is captured by value, so the slot keeps its own copy after `items` is gone;
        // with the menu as context object, the connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, &menu, [chosen, item] { chosen(item); });
    }
}

QAction* insertMenuAction(const QMenu& menu, const QString& caption)
{
    for (QAction* a : menu.actions()) {
        // Actions that open a submenu are searched depth-first and their own data is never
        // compared; the first match in menu order wins.
        if (const QMenu* sub = a->menu()) {
            if (QAction* found = insertMenuAction(*sub, caption))
                return found;
        } else if (a->data().toString() == caption) {
            return a;
        }
    }
    return nullptr;
}

MacroTextEdit::MacroTextEdit(QWidget* parent) : SafePaste<QPlainTextEdit>(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The selection stays visible when the focus goes elsewhere (a find dialog, a question).
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    m_highlighter = new MacroHighlighter(document());
    // The m_loading check keeps text set by load() from being reported as a user edit.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
    LibrarySpelling::attach(*this);
}

void MacroTextEdit::useFontOf(const QString& user)
{
    bool ok = false;
    // A non-number, zero or negative FontSize falls back to 12: "abc" or "0" gives 12, "14" gives
    // 14.
    const int size = IniReadText(user, QStringLiteral("FontSize"), QStringLiteral("12")).toInt(&ok);
    QFont f(IniReadText(user, QStringLiteral("FontName"), QStringLiteral("Arial")));
    f.setPointSize(ok && size > 0 ? size : 12);
    setFont(f);
}

void MacroTextEdit::load(const QString& text)
{
    m_loading = true;
    setPlainText(text);
    m_loading = false;
    // Cleared after setPlainText so that a freshly loaded text starts unmodified.
    document()->setModified(false);
}

void MacroTextEdit::insert(const MacroInsertion& insertion)
{
    QTextCursor c = textCursor();
    const InsertionEdit e =
        MacroInsertions::edit(insertion, document()->characterCount() - 1, c.anchor(), c.position());
    c.setPosition(e.position);
    // Selects the range the edit replaces; with `removed` at 0 this is an empty selection and the
    // text is only inserted.
    c.setPosition(e.position + e.removed, QTextCursor::KeepAnchor);
    c.insertText(e.inserted);
    // The cursor goes where the edit says, which need not be the end of the inserted text.
    c.setPosition(e.cursor);
    setTextCursor(c);
    ensureCursorVisible();
    setFocus();
}

bool MacroTextEdit::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextCursor c = cursorForPosition(help->pos());
        if (const MacroProblem* p = m_highlighter->problemAt(c.position())) {
            QToolTip::showText(help->globalPos(), p->message, viewport());
            return true;
        }
        // Over text with no problem, any tooltip still showing is hidden and the event is
        // consumed.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}
