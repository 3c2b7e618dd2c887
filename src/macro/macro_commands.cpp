/*
 * Connects the main window's macro controls to a MacroRunner and serves the runner's callbacks.
 * Each way into start() first checks that no run is going; start() records the target note, marks
 * the workspace running and hands the text to the runner. runEnded() undoes this when the runner
 * finishes or refuses to start, and then reports any failure recorded from the runner. During a
 * run, the MacroServices methods read patient and history rows and write into the note captured at
 * the start, or into a field in field mode.
 */
#include "macro/macro_commands.h"

#include "app/commands.h"
#include "app/settings_store.h"
#include "app/workspace.h"
#include "macro/insert_entries.h"
#include "macro/macro_runner.h"
#include "macro/paste_macro_form.h"
#include "macro/pick_list_dialog.h"
#include "macro/table_rows.h"
#include "notes/note_tabs.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/note_editor.h"
#include "platform/spelling.h"
#include "store/data_module.h"

#include <QPushButton>
#include <QScopeGuard>

namespace
{
const QString NoTabHint = QStringLiteral("Choose a patient & Dx then click \"New\"");
const QString NoTab = QStringLiteral("You must open a patient tab");
const QString Interrupted = QStringLiteral("The macro was interrupted due to an exception");

// Macro texts keep CR LF line ends; the note wants one paragraph break per line.
QString noteText(QString text)
{
    // CR LF is replaced first so "a\r\nb" becomes "a\nb" and not "a\n\nb"; a lone CR left after
    // that also becomes a line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

MacroCommands::MacroCommands(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs,
                             CommandRegistry& commands, const Widgets& widgets, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_tabs(tabs), m_widgets(widgets)
{
    m_runner = std::make_unique<MacroRunner>(*this, m_session);
    TDlgMenu* pickList = m_widgets.pickList;
    connect(m_runner.get(), &MacroRunner::pickListRequested, pickList, [this, pickList](PickRequest request) {
        // A request without its own context gets the line before the cursor in the target note.
        if (request.context.isEmpty())
            request.context = pickContextLine(textBeforeCursor());
        pickList->ShowTheList(request);
    });
    connect(pickList, &TDlgMenu::actionChosen, m_runner.get(), &MacroRunner::answerPick);
    // The reason is only kept here; runEnded shows it once the run is over.
    connect(m_runner.get(), &MacroRunner::failed, this, [this](const QString& why) { m_failure = why; });
    connect(m_runner.get(), &MacroRunner::finished, this, &MacroCommands::runEnded);

    connect(m_widgets.runMacro, &QPushButton::clicked, this, &MacroCommands::BtnRunMacroClick);
    connect(m_widgets.runMacroPart, &QPushButton::clicked, this, &MacroCommands::BtnRunMacroPartClick);
    connect(m_widgets.pasteForm, &TPasteMacroForm::runRequested, this, &MacroCommands::BtnTransferClick);
    connect(&m_tabs, &NoteTabs::macroPagesReset, m_widgets.pasteForm, &TPasteMacroForm::clearAndHide);
    // The run buttons follow the busy state, so no second run can be started from them.
    connect(&m_ws, &Workspace::busyChanged, this, [this](bool running) {
        m_widgets.runMacro->setEnabled(!running);
        m_widgets.runMacroPart->setEnabled(!running);
    });

    for (const InsertEntry& e : builtInInsertEntries()) {
        // Default Date pastes at once instead of starting a run; every other entry is captured by
        // value for its command.
        if (isDefaultDateEntry(e))
            commands.bind(e.command, this, &MacroCommands::TodaysDate1Click);
        else
            commands.bind(e.command, this, [this, e] { insertEntryClick(e); });
    }
}

MacroCommands::~MacroCommands()
{
    // The run's host calls land here: stop it before the services go.
    m_runner.reset();
}

bool MacroCommands::MacroRunning() const
{
    return m_runner && m_runner->isRunning();
}

NoteEditor* MacroCommands::targetEditor() const
{
    // Through the QPointer, a note closed during the run yields null, so later pastes fail instead
    // of writing elsewhere.
    return MacroRunning() ? m_runEditor.data() : m_ws.activeEditorAs<NoteEditor>();
}

bool MacroCommands::ensurePatientTab()
{
    Table& patients = m_dm.kbmTablePatient();
    const int index = m_tabs.activeIndex();
    // The active tab counts only if it belongs to the patient row now current in the patient
    // table; an empty table or no tab leads to opening a new tab.
    const bool samePatient = index >= 0 && !patients.isEmpty() &&
                             patients.value(QStringLiteral("ID")).toInt() == m_tabs.patientIdOf(index);
    if (index < 0 || !m_ws.activeEditor() || !samePatient)
        m_tabs.FileNewCmdExecute();
    NoteEditor* editor = m_ws.activeEditorAs<NoteEditor>();
    // Checked after FileNewCmdExecute, since opening a tab may leave no usable, visible editor.
    if (!editor || !editor->isEnabled() || !editor->isVisibleTo(editor->window())) {
        Prompter::current().information(NoTab);
        m_ws.showHint(NoTabHint);
        return false;
    }
    editor->setFocus();
    return true;
}

void MacroCommands::BtnRunMacroClick()
{
    if (m_tabs.tabChangeInProgress() || MacroRunning())
        return;
    if (!ensurePatientTab())
        return;
    if (m_ws.options().autoToggle)
        m_ws.showPickPanel(false);
    Table& dx = m_dm.kbmTableDx();
    // The tab may already have been opened when no presentation row is current; nothing runs then.
    if (dx.isEmpty())
        return;
    start(dx.text(QStringLiteral("Macro")));
    m_ws.setMacroRunFlag(true);
}

void MacroCommands::BtnRunMacroPartClick()
{
    if (m_tabs.tabChangeInProgress() || MacroRunning())
        return;
    if (!ensurePatientTab())
        return;
    // The tab is synchronized before the presentation row and the user's font settings are read.
    m_tabs.SynchToActiveTab();
    Table& dx = m_dm.kbmTableDx();
    const QString user = m_ws.currentUser();
    bool ok = false;
    const int size = IniReadText(user, QStringLiteral("FontSize"), QStringLiteral("12")).toInt(&ok);
    // The finder shows the current presentation's name; the row itself is the sure source, as
    // the finder is emptied by "." and by a click in the list.
    const QString caption = dx.text(QStringLiteral("Dx"));
    TPasteMacroForm* form = m_widgets.pasteForm;
    // An empty Dx table gives an empty macro page; a FontSize that is not a number gives 12.
    form->NewMacroPage(caption, dx.isEmpty() ? QString() : dx.text(QStringLiteral("Macro")),
                       IniReadText(user, QStringLiteral("FontName"), QStringLiteral("Arial")),
                       ok ? size : 12);
    form->show();
    form->raise();
}

void MacroCommands::BtnTransferClick(const QString& macroText)
{
    // Needs an open tab but, unlike Run Macro, opens none itself.
    if (MacroRunning() || m_tabs.count() == 0)
        return;
    start(macroText);
}

void MacroCommands::insertEntryClick(const InsertEntry& entry)
{
    if (m_tabs.count() == 0 || MacroRunning())
        return;
    m_tabs.SynchToActiveTab();
    start(entry.macroText);
}

void MacroCommands::InsertMenuItemClick(int recordNumber)
{
    if (m_tabs.count() == 0 || MacroRunning())
        return;
    Table& inserts = m_dm.kbmTableInserts();
    // A menu left stale by deletions may name a record that is gone.
    if (!inserts.isActive() || recordNumber < 1 || recordNumber > inserts.rowCount())
        return;
    m_tabs.SynchToActiveTab();
    // Record numbers start at 1, so record 3 is row 2.
    inserts.moveTo(recordNumber - 1);
    start(inserts.text(QStringLiteral("AInsert")));
}

void MacroCommands::TodaysDate1Click()
{
    // Refused during a run: the run owns the note and its bold switch.
    if (m_tabs.count() == 0 || MacroRunning())
        return;
    m_ws.defaultNoteDate().refreshIfToday();
    // The date is pasted with the session's bold state, so it matches the surrounding text.
    paste(Dates::shortDate(m_ws.defaultNoteDate().date()), m_session.boldOn);
}

bool MacroCommands::runIntoField(const QString& macroText, int patientId,
                                 std::function<bool(const QString&)> write)
{
    if (MacroRunning())
        return false;
    // m_fieldRun lasts the whole run, while m_fieldMode ends with the first paste the field
    // accepts; no note editor is recorded.
    m_fieldRun = true;
    m_fieldMode = true;
    m_fieldPatient = patientId;
    m_fieldWrite = std::move(write);
    start(macroText, false);
    return true;
}

void MacroCommands::start(const QString& macroText, bool intoNote)
{
    m_runEditor = intoNote ? m_ws.activeEditorAs<NoteEditor>() : nullptr;
    m_ws.setMacroRunning(true);
    if (!m_runner->start(macroText))
        runEnded();
}

void MacroCommands::stopRun()
{
    m_runner->stopAndWait();
}

void MacroCommands::runEnded()
{
    // A list still waiting for a pick is withdrawn, and live spelling comes back on the note the
    // run wrote into.
    m_widgets.pickList->withdraw();
    if (m_runEditor)
        Spelling::setLive(m_runEditor, true);
    m_runEditor.clear();
    m_fieldRun = false;
    m_fieldMode = false;
    m_fieldWrite = nullptr;
    m_ws.setMacroRunning(false);
    // Told once the controls are back, so the user can act on it at once.
    if (const QString why = std::exchange(m_failure, QString()); !why.isEmpty())
        Prompter::current().error(Interrupted + QStringLiteral("\r\n") + why);
}

bool MacroCommands::paste(const QString& text, bool bold)
{
    if (m_fieldRun) {
        // A failed write keeps field mode, so that the list's next pick goes to the field too.
        if (!m_fieldMode || text.isEmpty())
            return true;
        if (!m_fieldWrite(text))
            return false;
        m_fieldMode = false;
        return true;
    }
    NoteEditor* editor = targetEditor();
    // Outside a field run, a target note that is gone makes the paste fail.
    if (!editor)
        return false;
    if (text.isEmpty())
        return true;
    // Live marking rests while the text goes in and checks it once it is there, even when the
    // insertion fails.
    Spelling::setLive(editor, false);
    const auto relive = qScopeGuard([editor] { Spelling::setLive(editor, true); });
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // Merging the weight into the current format makes the inserted text bold or normal whatever
    // it follows.
    editor->mergeCurrentCharFormat(f);
    // Any selection in the note is replaced by the inserted text.
    editor->textCursor().insertText(noteText(text));
    editor->ensureCursorVisible();
    return true;
}

Answer MacroCommands::message(MessageType type, Buttons buttons, const QString& text)
{
    return Prompter::current().message(type, buttons, text);
}

MacroRow MacroCommands::patient()
{
    Table& patients = m_dm.kbmTablePatient();
    if (m_fieldRun)
        return macroRowWithId(patients, m_fieldPatient).value_or(macroRowOf(patients));
    return macroRowOf(patients);
}

std::optional<MacroRow> MacroCommands::synchronizeData()
{
    // Read in place: moving the history cursor would post what the patient data form has
    // pending, and a pending value is what the user sees there.
    Table& history = m_dm.kbmTablePtHistory();
    if (m_fieldMode)
        return macroRowWithId(history, m_fieldPatient).value_or(MacroRow{});
    const int index = m_tabs.activeIndex();
    if (index < 0)
        return std::nullopt;
    return macroRowWithId(history, m_tabs.patientIdOf(index));
}

QDate MacroCommands::defaultNoteDate()
{
    m_ws.defaultNoteDate().refreshIfToday();
    return m_ws.defaultNoteDate().date();
}

QString MacroCommands::userName()
{
    return m_ws.currentUser();
}

QString MacroCommands::textBeforeCursor()
{
    NoteEditor* editor = targetEditor();
    if (!editor)
        return QString();
    QTextCursor c = editor->textCursor();
    // Collapsing to the start of the selection first keeps selected text out of the result.
    c.setPosition(c.selectionStart());
    c.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    // Paragraph and line breaks come back as CR LF, the line end macro texts use.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void MacroCommands::setFontSize(int size)
{
    // A size of zero or less is ignored.
    if (NoteEditor* editor = targetEditor(); editor && size > 0)
        editor->setFontPointSize(size);
}

void MacroCommands::setFontName(const QString& name)
{
    if (NoteEditor* editor = targetEditor())
        editor->setFontFamily(name);
}

bool MacroCommands::pickPrinter(const QString& argument)
{
    try {
        PickPrinter(argument);
        return true;
    } catch (const MedrovaError&) {
        return false;
    }
}
