/*
 * Runs the modal macro editor: a MacroTextEdit above a hand-placed row of three buttons, an
 * Edit/Insert/Help menu bar, and a find-and-replace dialog owned by the form. The macro text goes
 * through m_logic. showEvent loads it with m_logic.begin(). save() writes it with m_logic.save()
 * and then runs MacroChecker over it. done() calls m_logic.release() once closing is settled. The
 * Exit button, the window's close box and any other call of the virtual done() all pass through
 * done(), which asks about unsaved changes first. Find and replace build a fresh MacroTextSearch
 * over the editor's document on each request, taking their options from the find dialog.
 */
#include "library/edit_macro_form.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "library/library_spelling.h"
#include "library/macro_highlighter.h"
#include "library/macro_insertions.h"
#include "library/macro_text_edit.h"
#include "notes/find_replace_dialog.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace
{
// Pixels between neighbouring buttons. Both the panel's minimum width and layOutButtons use it, so
// the two stay consistent.
constexpr int ButtonGap = 2;

// One string, broken where the hint breaks its lines.
const QString SpellHint = QStringLiteral("If text is selected, the selected text will be checked. \r\n"
                                         "You will then be prompted to continue checking the \r\n"
                                         "remainder of the document. If no text is initially selected, \r\n"
                                         "the spelling check will begin at the current cursor position\r\n"
                                         "and wrap around to check the remainder of the document\r\n"
                                         "once the end has been reached.");

// The "hint" property keeps the CR LF breaks, while the tooltip gets bare LF breaks: "checked.
// \r\nYou" becomes "checked. \nYou". The parameter is taken by value, so SpellHint itself is
// unchanged.
QString tooltipOf(QString hint)
{
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return hint;
}
} // namespace

TEditMacroForm::TEditMacroForm(TDataModule1& dm, Workspace& workspace, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_ws(workspace), m_logic(dm)
{
    setObjectName(QStringLiteral("EditMacroForm"));
    setWindowTitle(QStringLiteral("Edit Macro"));
    setModal(true);
    setSizeGripEnabled(true);
    setProperty("helpContext", HelpContext::WritingMacros);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);

    m_edit = new MacroTextEdit(this);
    m_edit->setObjectName(QStringLiteral("MacroMemo"));
    m_edit->setProperty("helpContext", HelpContext::WritingMacros);
    // A custom policy replaces the editor's built-in menu with the one built in the
    // customContextMenuRequested handler below.
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_edit, 1);

    // The three buttons stay together in the middle of the bottom panel, whatever its width.
    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    m_save = new QPushButton(QStringLiteral("&Save Macro"), m_buttonPanel);
    m_save->setObjectName(QStringLiteral("BtnSave"));
    m_spell = new QPushButton(QStringLiteral("Spell Chec&k"), m_buttonPanel);
    m_spell->setObjectName(QStringLiteral("BtnSpellCheck"));
    m_spell->setProperty("hint", SpellHint);
    m_spell->setToolTip(tooltipOf(SpellHint));
    m_exit = new QPushButton(QStringLiteral("&Exit"), m_buttonPanel);
    m_exit->setObjectName(QStringLiteral("BtnExit"));
    // The panel has no layout, so its size comes from the buttons. Its height is the tallest size
    // hint plus 2 pixels above and below. Its minimum width is the three widths plus two gaps:
    // buttons of 90, 100 and 60 give 90+100+60+2*2 = 254.
    int height = 0;
    for (QPushButton* b : {m_save, m_spell, m_exit}) {
        // With autoDefault off, none of the buttons becomes the default button that Return presses
        // when it has the focus.
        b->setAutoDefault(false);
        b->resize(b->sizeHint());
        height = std::max(height, b->height());
    }
    m_buttonPanel->setFixedHeight(height + 4);
    m_buttonPanel->setMinimumWidth(m_save->width() + m_spell->width() + m_exit->width() + 2 * ButtonGap);
    // Resizing the panel is the only trigger for layOutButtons; without this filter the buttons
    // would keep the positions Qt gave them at creation.
    m_buttonPanel->installEventFilter(this);
    layout->addWidget(m_buttonPanel);

    m_find = new TFindReplaceDialog(this); // the same dialog as over a note
    buildMenus();

    connect(m_save, &QPushButton::clicked, this, &TEditMacroForm::BtnSaveClick);
    connect(m_spell, &QPushButton::clicked, this, &TEditMacroForm::BtnSpellClick);
    connect(m_exit, &QPushButton::clicked, this, &TEditMacroForm::BtnExitClick);
    connect(m_find, &TFindReplaceDialog::ReplaceDialog1Find, this, &TEditMacroForm::FindNext);
    connect(m_find, &TFindReplaceDialog::ReplaceDialog1Replace, this, [this] { Replace(false); });
    connect(m_find, &TFindReplaceDialog::ReplaceDialog1ReplaceAll, this, [this] { Replace(true); });
    connect(m_edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu lives on the stack, and exec blocks until it closes, so it is destroyed when
        // the handler returns.
        QMenu menu(this);
        connect(menu.addAction(QStringLiteral("Cu&t")), &QAction::triggered, m_edit, &QPlainTextEdit::cut);
        connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, m_edit, &QPlainTextEdit::copy);
        connect(menu.addAction(QStringLiteral("&Paste")), &QAction::triggered, m_edit,
                &QPlainTextEdit::paste);
        connect(menu.addAction(QStringLiteral("Find or Replace")), &QAction::triggered, this,
                &TEditMacroForm::FindOrReplaceClick);
        // The point arrives in the viewport's coordinates, so the viewport maps it to the screen.
        menu.exec(m_edit->viewport()->mapToGlobal(at));
    });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { showHelpTopic(HelpContext::WritingMacros); });
    resize(700, 520);
}

void TEditMacroForm::buildMenus()
{
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    // Each command is added to the dialog as well as to its menu. With WidgetWithChildrenShortcut,
    // its key works while the focus is anywhere inside this form, but not from the separate find
    // dialog.
    const auto add = [this](QMenu* menu, const QString& caption, const QKeySequence& keys, auto handler) {
        QAction* a = menu->addAction(caption);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    add(edit, QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), [this] { m_edit->cut(); });
    add(edit, QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [this] { m_edit->copy(); });
    add(edit, QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [this] { m_edit->paste(); });
    add(edit, QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [this] { m_edit->undo(); });
    add(edit, QStringLiteral("&Find or Replace"), QKeySequence(QStringLiteral("Ctrl+F")),
        [this] { FindOrReplaceClick(); });

    m_insertMenu = m_menuBar->addMenu(QStringLiteral("&Insert"));
    m_insertMenu->setObjectName(QStringLiteral("InsertMenu"));
    // Each entry chosen from the editor's insertion list is passed to insertClick.
    fillInsertMenu(*m_insertMenu, MacroInsertions::macroEditorMenu(),
                   [this](const MacroInsertion& item) { insertClick(item); });

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("Help on Macro Functions")), &QAction::triggered, this,
            [] { showHelpTopic(HelpContext::MacroFunctions); });
    connect(help->addAction(QStringLiteral("Help on Writing Macros")), &QAction::triggered, this,
            [] { showHelpTopic(HelpContext::WritingMacros); });
}

QAction* TEditMacroForm::insertAction(const QString& caption) const
{
    return insertMenuAction(*m_insertMenu, caption);
}

void TEditMacroForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The text is loaded once per opening. Later activations (after the find dialog or a
    // question had the focus) leave the text and its modified flag alone, so that nothing typed
    // is lost without the close question.
    QString text;
    try {
        // If begin() throws, the error is shown and the editor still loads, with an empty text.
        text = m_logic.begin();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // The current user's font is applied before the text is loaded.
    m_edit->useFontOf(m_ws.currentUser());
    m_edit->load(text);
    // The form is capped at the primary screen's available area, then centred on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setMaximumSize(screen->availableGeometry().size());
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_edit->setFocus();
}

void TEditMacroForm::resizeEvent(QResizeEvent* event)
{
    // After a resize, the cap follows the screen the form is now on, which may not be the primary
    // screen used in showEvent.
    QDialog::resizeEvent(event);
    if (const QScreen* s = screen())
        setMaximumSize(s->availableGeometry().size());
}

bool TEditMacroForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the panel's resizes are acted on, and every event is still passed on to QDialog.
    if (watched == m_buttonPanel && event->type() == QEvent::Resize)
        layOutButtons();
    return QDialog::eventFilter(watched, event);
}

void TEditMacroForm::layOutButtons()
{
    // Spell is centred and vertically aligned by its own height, with Save placed to its left and
    // Exit to its right. Example: a panel 400 wide with Spell 100 gives spellX 150, Save (90 wide)
    // at 150-2-90 = 58, and Exit at 150+100+2 = 252.
    const int w = m_buttonPanel->width();
    const int y = (m_buttonPanel->height() - m_spell->height()) / 2;
    const int spellX = (w - m_spell->width()) / 2;
    m_spell->move(spellX, y);
    m_save->move(spellX - ButtonGap - m_save->width(), y);
    m_exit->move(spellX + m_spell->width() + ButtonGap, y);
}

bool TEditMacroForm::save()
{
    // An unchanged text counts as saved without writing anything.
    if (!m_edit->document()->isModified())
        return true;
    const QString text = m_edit->toPlainText();
    try {
        m_logic.save(text);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return false;
    }
    // The modified flag is cleared only after the write succeeded. Problems found afterwards are
    // only a warning and still return true.
    m_edit->document()->setModified(false);
    const QList<MacroProblem> problems = MacroChecker::check(text);
    if (!problems.isEmpty())
        Prompter::current().warning(MacroChecker::savedWithProblems(problems));
    return true;
}

void TEditMacroForm::BtnSaveClick()
{
    // If saving failed, begin() is not called again.
    if (!save())
        return;
    try {
        m_logic.begin(); // the row stays open for the next change
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

void TEditMacroForm::BtnSpellClick()
{
    LibrarySpelling::check(*m_edit);
}

void TEditMacroForm::BtnExitClick()
{
    // Exit takes the same route as the close box, so unsaved text still raises the save question.
    done(QDialog::Accepted);
}

void TEditMacroForm::FindOrReplaceClick()
{
    // The find dialog is a separate window: it is shown, raised, activated and its find box
    // focused, so that typing goes straight into it.
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    m_find->findBox()->setFocus();
}

TextSearchOptions TEditMacroForm::searchOptions() const
{
    const NoteFindReplace::Options o = m_find->options();
    // The order is find text, replacement text, whole word, match case.
    return {m_find->findText(), m_find->replaceText(), o.wholeWord, o.matchCase};
}

void TEditMacroForm::FindNext()
{
    MacroTextSearch search(*m_edit->document(), {[this] { return m_edit->textCursor(); },
                                                 [this](const QTextCursor& c) {
                                                     // The editor is focused before the cursor is set, so
                                                     // the found text is shown selected in an active
                                                     // editor.
                                                     m_edit->setFocus();
                                                     m_edit->setTextCursor(c);
                                                 }});
    // Only a CloseDialog outcome hides the find dialog; any other outcome leaves it open.
    if (search.findNext(searchOptions()) == MacroTextSearch::Outcome::CloseDialog)
        m_find->hide();
}

void TEditMacroForm::Replace(bool all)
{
    MacroTextSearch search(*m_edit->document(), {[this] { return m_edit->textCursor(); },
                                                 [this](const QTextCursor& c) { m_edit->setTextCursor(c); }});
    search.replace(searchOptions(), all);
}

void TEditMacroForm::insertClick(const MacroInsertion& insertion)
{
    try {
        // If the row cannot be opened, nothing is inserted.
        m_logic.begin();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    m_edit->insert(insertion);
}

void TEditMacroForm::done(int result)
{
    // QDialog::done may trigger events that lead back here. While m_closing is set, such a call
    // returns at once. The flag is cleared afterwards, so the form can be opened and closed again.
    if (m_closing)
        return;
    bool close = true;
    if (m_edit->document()->isModified()) {
        // Yes closes only if save() succeeds; No, the default branch, closes and drops the
        // changes; Cancel keeps the form open.
        switch (Prompter::current().message(MessageType::Confirmation, Buttons::YesNoCancel,
                                            MacroTextLogic::closeQuestion())) {
        case Answer::Yes:
            close = save();
            break;
        case Answer::Cancel:
            close = false;
            break;
        default:
            break;
        }
    }
    if (!close)
        return;
    try {
        // A failed release is reported but does not stop the close.
        m_logic.release();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // The find dialog is a separate window, so it is hidden here; otherwise it would stay on
    // screen after the editor closes.
    m_find->hide();
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TEditMacroForm::closeEvent(QCloseEvent* event)
{
    // The event is ignored, and done() decides: if done() refuses, the window stays open;
    // otherwise QDialog::done closes it.
    event->ignore();
    done(QDialog::Rejected);
}
