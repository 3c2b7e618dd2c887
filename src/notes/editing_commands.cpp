/*
 * Connects the Edit, style, case, find-and-replace and spell-check commands to handlers that act
 * on the workspace's active note editor. The constructor binds the commands, makes the style,
 * alignment and bullet buttons checkable and hooks up the font size box. editorChanged follows the
 * active editor and calls SelectionChange whenever its selection or cursor moves. SelectionChange
 * sets the toolbar with m_updating raised, and the style, alignment, bullet and size handlers
 * return while it is set, so showing a selection never writes formats back. editor() is null when
 * no note is open, and every handler checks it first.
 */
#include "notes/editing_commands.h"

#include "app/commands.h"
#include "app/workspace.h"
#include "macro/macro_commands.h"
#include "notes/case_changer.h"
#include "notes/find_replace.h"
#include "notes/find_replace_dialog.h"
#include "notes/font_size_box.h"
#include "notes/font_size_rules.h"
#include "notes/patient_pane.h"
#include "platform/note_editor.h"
#include "platform/prompter.h"
#include "platform/rich_text_format.h"
#include "platform/spelling.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

namespace
{

// The find-and-replace target: the active editor, with replacements pasted the way a macro
// run pastes.
class EditorTarget : public NoteFindReplace::Target
{
public:
    // It holds references only; each find or replace handler builds one on the stack for a single
    // call, so it never outlives the editor or the macro commands.
    EditorTarget(NoteEditor& editor, MacroCommands& macros) : m_editor(editor), m_macros(macros) {}
    const QTextDocument& document() const override { return *m_editor.document(); }
    int selectionStart() const override { return m_editor.textCursor().selectionStart(); }
    int selectionLength() const override
    {
        const QTextCursor c = m_editor.textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    void select(int start, int length) override
    {
        // The anchor goes to start and the position to start + length, so the selection runs
        // forward and the caret sits after the match.
        QTextCursor c = m_editor.textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        m_editor.setTextCursor(c);
        m_editor.ensureCursorVisible();
    }
    bool paste(const QString& text) override
    {
        // A macro's empty paste leaves the note alone; an empty replacement removes the match.
        if (text.isEmpty()) {
            QTextCursor c = m_editor.textCursor();
            // Returning false here is what stops replaceAll on a read-only note or a lost
            // selection.
            if (m_editor.isReadOnly() || !c.hasSelection())
                return false;
            c.removeSelectedText();
            m_editor.setTextCursor(c);
            return true;
        }
        // Non-empty text goes through the macro paste with the session's current bold flag, and
        // its result is what replace and replaceAll see.
        return m_macros.paste(text, m_macros.session().boldOn);
    }
    void found() override
    {
        // Activating the editor's window moves focus back from the find dialog, so the selected
        // match shows as a live selection.
        m_editor.window()->activateWindow();
        m_editor.setFocus();
    }

private:
    NoteEditor& m_editor;
    MacroCommands& m_macros;
};

qreal sizeOf(const QTextCharFormat& f, qreal fallback)
{
    // A format that sets no positive point size, such as text that inherits the default, gets the
    // fallback.
    return f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize() : fallback;
}

// The format of the character at `pos` (not the one before it, as a cursor reports).
QTextCharFormat formatAt(const QTextDocument& doc, int pos)
{
    // QTextCursor needs a non-const document, so the const is cast away; this cursor only selects
    // and reads.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

bool isSeparator(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

EditingCommands::EditingCommands(Workspace& workspace, CommandRegistry& commands, MacroCommands& macros,
                                 const Widgets& widgets, QObject* parent)
    : QObject(parent), m_ws(workspace), m_commands(commands), m_macros(macros), m_widgets(widgets)
{
    // The default chooser is the standard font dialog. A cancel yields nullopt, and
    // miEditFontClick then changes no text.
    m_chooseFont = [](const QFont& initial, QWidget* parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, parent);
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };

    commands.bind(Command::Undo, this, &EditingCommands::EditUndo);
    commands.bind(Command::Cut, this, &EditingCommands::EditCut);
    commands.bind(Command::Copy, this, &EditingCommands::EditCopy);
    commands.bind(Command::Paste, this, &EditingCommands::EditPaste);
    commands.bind(Command::Bold, this, &EditingCommands::BoldMenuClick);
    commands.bind(Command::Italic, this, &EditingCommands::ItalicMenuClick);
    commands.bind(Command::Underline, this, &EditingCommands::UnderlineMenuClick);
    commands.bind(Command::Font, this, &EditingCommands::miEditFontClick);
    commands.bind(Command::ToggleSubscript, this, &EditingCommands::Subscript1Click);
    commands.bind(Command::ToggleSuperscript, this, &EditingCommands::Superscript1Click);
    commands.bind(Command::FindAndReplace, this, &EditingCommands::MenuFindReplaceClick);
    commands.bind(Command::SpellCheck, this, &EditingCommands::SpellCheck1Click);
    const std::pair<Command, int> cases[] = {{Command::LowerCase, MChangeCase::LowerCase},
                                             {Command::UpperCase, MChangeCase::UpperCase},
                                             {Command::SentenceCase, MChangeCase::SentenceCase},
                                             {Command::TitleCase, MChangeCase::TitleCase},
                                             {Command::ToggleCase, MChangeCase::ToggleCase}};
    // Each lambda captures its own copy of the case code, so the five commands pass 1 to 5.
    for (const auto& [id, code] : cases)
        commands.bind(id, this, [this, code = code] { ChangeCaseSelected1Click(code); });

    for (Command id : {Command::BoldButton, Command::ItalicButton, Command::UnderlineButton,
                       Command::CenterButton, Command::AlignLeftButton, Command::BulletsButton})
        commands.action(id)->setCheckable(true);
    commands.action(Command::BulletsButton)->setToolTip(QStringLiteral("Bullets|Enter bullet mode"));
    // Center and Align Left: at most one of the two is down.
    auto* align = new QActionGroup(this);
    // Checking one button unchecks the other, while unchecking the checked one is still allowed,
    // so neither may be down.
    align->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    align->addAction(commands.action(Command::CenterButton));
    align->addAction(commands.action(Command::AlignLeftButton));
    commands.bind(Command::BoldButton, this, &EditingCommands::BoldButtonClick);
    commands.bind(Command::ItalicButton, this, &EditingCommands::ItalicButtonClick);
    commands.bind(Command::UnderlineButton, this, &EditingCommands::UnderlineButtonClick);
    // AlignButtonClick treats 2 as centre and any other code as left.
    commands.bind(Command::CenterButton, this, [this] { AlignButtonClick(2); });
    commands.bind(Command::AlignLeftButton, this, [this] { AlignButtonClick(0); });
    commands.bind(Command::BulletsButton, this, &EditingCommands::BulletsButtonClick);

    FontSizeBox* box = m_widgets.fontSize;
    box->setToolTip(QStringLiteral("Font Size|Select font size"));
    box->setEnabled(true);
    box->setKeyFilter([this](QChar typed) { return FontSizeRules::acceptsKey(editor() != nullptr, typed); });
    // Every text change reaches EditFontSizeChange, including changes made by setText in code.
    connect(box, &FontSizeBox::textChanged, this, &EditingCommands::EditFontSizeChange);

    connect(&m_ws, &Workspace::activeEditorChanged, this, &EditingCommands::editorChanged);
    connect(&m_ws, &Workspace::busyChanged, this, [this](bool running) {
        // m_find is a QPointer: it is null until the dialog is first opened, and null again if the
        // dialog is destroyed.
        if (m_find)
            m_find->setActionsEnabled(!running);
    });
    // The call is made once here so that an editor already active at construction is followed.
    editorChanged(m_ws.activeEditor());
}

EditingCommands::~EditingCommands() = default;

NoteEditor* EditingCommands::editor() const
{
    return m_ws.noteOpen() ? m_ws.activeEditorAs<NoteEditor>() : nullptr;
}

void EditingCommands::editorChanged(QObject* object)
{
    // Every connection from the previous editor to this object is dropped, so it no longer drives
    // SelectionChange; the QPointer is null if that editor is already gone.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = qobject_cast<NoteEditor*>(object);
    // A non-note widget leaves m_editor null, and SelectionChange ignores signals until a note
    // editor is active again.
    if (!m_editor)
        return;
    connect(m_editor, &QTextEdit::selectionChanged, this, &EditingCommands::SelectionChange);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &EditingCommands::SelectionChange);
    SelectionChange();
}

// ---- undo and the clipboard -------------------------------------------------------------------

void EditingCommands::EditUndo()
{
    if (NoteEditor* e = editor())
        e->undo();
}

void EditingCommands::EditCut()
{
    clipboard(Clip::Cut);
}
void EditingCommands::EditCopy()
{
    clipboard(Clip::Copy);
}
void EditingCommands::EditPaste()
{
    clipboard(Clip::Paste);
}

void EditingCommands::clipboard(Clip what)
{
    // Failures of the clipboard are not worth a message.
    try {
        // The command goes to the widget with focus: first the note editor or a child of it, then
        // the patient grid's views, then any QLineEdit. Other widgets get nothing.
        QWidget* focus = QApplication::focusWidget();
        NoteEditor* e = editor();
        if (e && focus && (focus == e || e->isAncestorOf(focus))) {
            if (what == Clip::Cut)
                e->cut();
            else if (what == Clip::Copy)
                e->copy();
            else if (!e->isReadOnly())
                e->paste(); // the editor's own paste: rich text, pictures and plain text
            return;
        }
        // A true result means the grid had focus and took the command, even when it did nothing
        // with it.
        if (gridClipboard(what, focus))
            return;
        // Any other text box in the window (the finders, the record fields) does its own.
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            if (what == Clip::Cut)
                line->cut();
            else if (what == Clip::Copy)
                line->copy();
            else
                line->paste();
        }
    } catch (...) {
    }
}

bool EditingCommands::gridClipboard(Clip what, QWidget* focus)
{
    PatientGrid* grid = m_widgets.patientGrid;
    if (!grid || !focus)
        return false;
    QTableView* view = nullptr;
    // Only the grid's two table views count. Focus inside a cell editor matches neither and falls
    // through to the QLineEdit branch.
    for (QTableView* v : {grid->frozenView(), grid->scrollingView()})
        if (focus == v)
            view = v;
    if (!view)
        return false; // the cell editor is a text box of its own
    const QModelIndex index = view->currentIndex();
    // With focus on the grid but no current cell, the command is still treated as handled, so no
    // other widget receives it.
    if (!index.isValid())
        return true;
    // The frozen view's edit triggers decide for both views, and the model must also mark the cell
    // editable.
    const bool changeable = grid->frozenView()->editTriggers() != QAbstractItemView::NoEditTriggers &&
                            (index.flags() & Qt::ItemIsEditable);
    QClipboard* cb = QGuiApplication::clipboard();
    if (what != Clip::Paste) {
        // Copy and cut put the cell's edit text on the clipboard. Cut then clears the cell only
        // when it is changeable, so on a read-only cell it acts as copy.
        cb->setText(index.data(Qt::EditRole).toString());
        if (what == Clip::Cut && changeable)
            view->model()->setData(index, QVariant(), Qt::EditRole);
    } else if (changeable) {
        view->model()->setData(index, cb->text(), Qt::EditRole);
    }
    return true;
}

// ---- character style and paragraphs ----------------------------------------------------------

namespace
{
Command buttonOf(int command)
{
    // Every value other than Bold and Italic maps to the underline button.
    switch (Command(command)) {
    case Command::Bold:
        return Command::BoldButton;
    case Command::Italic:
        return Command::ItalicButton;
    default:
        return Command::UnderlineButton;
    }
}
} // namespace

void EditingCommands::flipAndApply(int command)
{
    if (!editor())
        return;
    QAction* button = m_commands.action(buttonOf(command));
    // The menu commands flip the toolbar button first, so the button and the text agree. Example:
    // Bold from the menu with the button up checks it, then calls setSelectionBold(true).
    button->setChecked(!button->isChecked());
    applyStyle(command, button->isChecked());
}

void EditingCommands::applyStyle(int command, bool on)
{
    NoteEditor* e = editor();
    // m_updating is set while SelectionChange calls setChecked; applying then would write the
    // displayed state back into the text.
    if (!e || m_updating)
        return;
    switch (Command(command)) {
    case Command::Bold:
        e->setSelectionBold(on);
        break;
    case Command::Italic:
        e->setSelectionItalic(on);
        break;
    default:
        e->setSelectionUnderline(on);
        break;
    }
}

void EditingCommands::BoldMenuClick()
{
    flipAndApply(int(Command::Bold));
}
void EditingCommands::ItalicMenuClick()
{
    flipAndApply(int(Command::Italic));
}
void EditingCommands::UnderlineMenuClick()
{
    flipAndApply(int(Command::Underline));
}
void EditingCommands::BoldButtonClick()
{
    applyStyle(int(Command::Bold), m_commands.action(Command::BoldButton)->isChecked());
}
void EditingCommands::ItalicButtonClick()
{
    applyStyle(int(Command::Italic), m_commands.action(Command::ItalicButton)->isChecked());
}
void EditingCommands::UnderlineButtonClick()
{
    applyStyle(int(Command::Underline), m_commands.action(Command::UnderlineButton)->isChecked());
}

void EditingCommands::AlignButtonClick(int code)
{
    NoteEditor* e = editor();
    if (!e || m_updating)
        return;
    // Any code other than 2 aligns left.
    e->setParagraphAlignment(code == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

void EditingCommands::BulletsButtonClick()
{
    NoteEditor* e = editor();
    if (!e || m_updating)
        return;
    e->setBullets(m_commands.action(Command::BulletsButton)->isChecked());
}

// ---- font size box and font dialog ------------------------------------------------------------

void EditingCommands::EditFontSizeChange(const QString& text)
{
    bool ok = true;
    const QString corrected = FontSizeRules::corrected(text, &ok);
    // A text that is not a number brings up an error, and the editor is not touched.
    if (!ok) {
        Prompter::current().error(FontSizeRules::notANumberMessage(text));
        return;
    }
    if (corrected != text) {
        // The handler returns so the size is not applied twice: the corrected text passes the
        // check on the second call and is applied there.
        m_widgets.fontSize->setText(corrected); // comes back here with the corrected text
        return;
    }
    NoteEditor* e = editor();
    // While showFontSize or SelectionChange is only displaying a size, m_updating keeps it from
    // being applied to the selection.
    if (m_updating || !e)
        return;
    e->setSelectionFontSize(corrected.toInt());
}

void EditingCommands::showFontSize(int size)
{
    m_updating = true;
    // The guard clears the mark on every exit, so the handlers are never left blocked.
    const auto done = qScopeGuard([this] { m_updating = false; });
    m_widgets.fontSize->setText(QString::number(size));
}

void EditingCommands::miEditFontClick()
{
    NoteEditor* e = editor();
    if (!e)
        return;
    // The dialog opens with the selection's current family, size and styles.
    QFont initial(e->selectionFontName());
    initial.setPointSizeF(e->selectionFontSize());
    initial.setBold(e->selectionBold());
    initial.setItalic(e->selectionItalic());
    initial.setUnderline(e->selectionUnderline());
    if (const std::optional<QFont> chosen = m_chooseFont(initial, m_widgets.dialogParent)) {
        QTextCharFormat f;
        // The family list is used when present; otherwise the single family name is used.
        f.setFontFamilies(chosen->families().isEmpty() ? QStringList{chosen->family()} : chosen->families());
        // A non-positive point size, as QFont reports for a pixel-sized font, leaves the text's
        // size unchanged.
        if (chosen->pointSizeF() > 0)
            f.setFontPointSize(chosen->pointSizeF());
        f.setFontWeight(chosen->bold() ? QFont::Bold : QFont::Normal);
        f.setFontItalic(chosen->italic());
        f.setFontUnderline(chosen->underline());
        f.setFontStrikeOut(chosen->strikeOut());
        // The merge applies to the selection, or to the caret's typing format when nothing is
        // selected.
        e->mergeCurrentCharFormat(f);
    }
    // The toolbar is refreshed whether the dialog was accepted or cancelled, and focus goes back
    // to the note.
    SelectionChange();
    e->setFocus();
}

// ---- subscript and superscript ----------------------------------------------------------------

void EditingCommands::Subscript1Click()
{
    toggleScript(false);
}
void EditingCommands::Superscript1Click()
{
    toggleScript(true);
}

void EditingCommands::toggleScript(bool superscript)
{
    NoteEditor* e = editor();
    if (!e)
        return;
    const QTextDocument& doc = *e->document();
    const QTextCursor sel = e->textCursor();
    const int start = sel.selectionStart();
    const qreal fallback = e->defaultFontSize();
    // The text just before the selection, across a paragraph break; at the very start of the
    // note, the note's own size.
    int before = start - 1;
    // Paragraph and line separators are skipped, so text at the start of a paragraph compares
    // against the last character of the one before.
    while (before >= 0 && isSeparator(doc.characterAt(before)))
        --before;
    const int reference = qRound(before >= 0 ? sizeOf(formatAt(doc, before), fallback) : fallback);
    // With a selection, the first selected character's size is used; without one, the size the
    // caret would type with.
    const int current = qRound(sel.hasSelection() ? sizeOf(formatAt(doc, start), fallback)
                                                  : sizeOf(e->currentCharFormat(), fallback));
    // FontSizeRules decides the new size and the offset in twips from the two sizes, and both go
    // into one merged format.
    const FontSizeRules::ScriptChange change = FontSizeRules::toggleScript(reference, current, superscript);
    QTextCharFormat f;
    f.setFontPointSize(change.size);
    RichText::setVerticalOffset(f, change.offsetTwips, change.size);
    e->mergeCurrentCharFormat(f);
}

// ---- case changes -----------------------------------------------------------------------------

void EditingCommands::ChangeCaseSelected1Click(int code)
{
    NoteEditor* e = editor();
    if (!e)
        return;
    MChangeCase changer;
    // MChangeCase edits through a copy of the editor's cursor, and writing the copy back keeps the
    // converted text selected.
    changer.RchEdit = e->textCursor();
    changer.convert(code);
    e->setTextCursor(changer.RchEdit);
}

// ---- find and replace -------------------------------------------------------------------------

void EditingCommands::MenuFindReplaceClick()
{
    NoteEditor* e = editor();
    // An empty note opens no dialog.
    if (!e || e->document()->isEmpty())
        return;
    // The dialog is built once and reused; its signals are connected only at creation, so they are
    // never connected twice.
    if (!m_find) {
        m_find = new TFindReplaceDialog(m_widgets.dialogParent);
        connect(m_find, &TFindReplaceDialog::ReplaceDialog1Find, this, &EditingCommands::ReplaceDialog1Find);
        connect(m_find, &TFindReplaceDialog::ReplaceDialog1Replace, this,
                &EditingCommands::ReplaceDialog1Replace);
        connect(m_find, &TFindReplaceDialog::ReplaceDialog1ReplaceAll, this,
                &EditingCommands::ReplaceDialog1ReplaceAll);
    }
    // A selected word is what is looked for, as in most editors.
    const QString selected = e->textCursor().selectedText();
    // A selection that spans a paragraph break is not copied into the one-line find box.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->findBox()->setText(selected);
    // The dialog's state when it opens reflects whether a macro is running; the busyChanged
    // connection keeps it current after that.
    m_find->setActionsEnabled(!m_ws.macroRunning());
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    m_find->findBox()->setFocus();
    m_find->findBox()->selectAll();
}

void EditingCommands::ReplaceDialog1Find()
{
    NoteEditor* e = editor();
    // Each dialog handler also refuses to act while a macro runs, even if a button was still
    // enabled.
    if (!e || !m_find || m_ws.macroRunning())
        return;
    EditorTarget target(*e, m_macros);
    NoteFindReplace::findNext(target, m_find->findText(), m_find->options());
}

void EditingCommands::ReplaceDialog1Replace()
{
    NoteEditor* e = editor();
    if (!e || !m_find || m_ws.macroRunning())
        return;
    EditorTarget target(*e, m_macros);
    NoteFindReplace::replace(target, m_find->findText(), m_find->replaceText(), m_find->options());
}

void EditingCommands::ReplaceDialog1ReplaceAll()
{
    NoteEditor* e = editor();
    if (!e || !m_find || m_ws.macroRunning())
        return;
    EditorTarget target(*e, m_macros);
    // One undo step for the whole replacement.
    QTextCursor group = e->textCursor();
    group.beginEditBlock();
    NoteFindReplace::replaceAll(target, m_find->findText(), m_find->replaceText(), m_find->options());
    group.endEditBlock();
}

// ---- spell check ------------------------------------------------------------------------------

void EditingCommands::SpellCheck1Click()
{
    if (NoteEditor* e = editor())
        Spelling::check(e, Spelling::Report);
}

// ---- toolbar refresh --------------------------------------------------------------------------

void EditingCommands::SelectionChange()
{
    NoteEditor* e = editor();
    // Signals from an editor other than the one being followed, or any signal while no note is
    // open, change nothing.
    if (!e || e != m_editor)
        return;
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    m_commands.action(Command::BoldButton)->setChecked(e->selectionBold());
    m_commands.action(Command::ItalicButton)->setChecked(e->selectionItalic());
    m_commands.action(Command::UnderlineButton)->setChecked(e->selectionUnderline());
    m_commands.action(Command::BulletsButton)->setChecked(e->hasBullets());
    // This setText emits textChanged, and EditFontSizeChange then applies nothing because
    // m_updating is set.
    m_widgets.fontSize->setText(QString::number(qRound(e->selectionFontSize())));
    Q_EMIT fontNameShown(e->selectionFontName());
    const Qt::Alignment a = e->paragraphAlignment();
    // Right or justified alignment leaves both buttons as they were; an unset alignment counts as
    // left.
    if (a == Qt::AlignHCenter)
        m_commands.action(Command::CenterButton)->setChecked(true);
    else if (a == Qt::AlignLeft || a == Qt::Alignment())
        m_commands.action(Command::AlignLeftButton)->setChecked(true);
}
