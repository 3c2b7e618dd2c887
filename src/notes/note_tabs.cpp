/*
 * Keeps the note tabs of a QTabWidget. Each page is an editor carrying its patient's ID as a
 * property, and m_openNoteFiles, a parallel list of file names, is appended on open and removed on
 * close so it stays index-aligned with the tabs. Selecting a tab moves the patient and history
 * tables to that tab's patient through vgPageControl1Change. That move is refused while a macro
 * runs or the m_tabChangeBlocked callback says so, both at the tab bar and after the fact in
 * currentChanged. Closing goes through CheckFileSave, whose saveQuestionCancelled flag stops the
 * close; closeAllForShutdown repeats this for every tab.
 */
#include "notes/note_tabs.h"

#include "app/help_topics.h"
#include "app/settings_store.h"
#include "app/workspace.h"
#include "notes/note_tab_rules.h"
#include "platform/note_editor.h"
#include "platform/prompter.h"
#include "platform/spelling.h"
#include "store/data_module.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

namespace
{
// Read back by patientIdOf, which gives 0 when there is no page.
const char* const PatientIdProperty = "patientId";
const QString NoTabHint = QStringLiteral("Choose a patient & Dx then click \"New\"");
const QString NotFound = QStringLiteral("This patient can not be found in the database.");
// Stands for a tab with no file, and is the default for any index the file list lacks.
const QString Untitled = QStringLiteral("Untitled");

// The editor's own context menu: the three clipboard commands.
class TabEditor : public NoteEditor
{
public:
    using NoteEditor::NoteEditor;

protected:
    // The menu is rebuilt for each click. Cut and Copy are enabled only with a selection, Paste
    // only when the editor can paste, and spelling suggestions are added for the clicked position.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Cu&t"), this, &QTextEdit::cut)
            ->setEnabled(textCursor().hasSelection());
        menu.addAction(QStringLiteral("&Copy"), this, &QTextEdit::copy)
            ->setEnabled(textCursor().hasSelection());
        menu.addAction(QStringLiteral("&Paste"), this, &QTextEdit::paste)->setEnabled(canPaste());
        Spelling::addSuggestions(&menu, this, event->pos());
        menu.exec(event->globalPos());
    }
};
} // namespace

NoteTabs::NoteTabs(Workspace& workspace, TDataModule1& dm, QTabWidget& tabs, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_tabs(&tabs)
{
    m_tabs->tabBar()->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, &NoteTabs::currentChanged);
}

NoteTabs::~NoteTabs() = default;

int NoteTabs::count() const
{
    return m_tabs->count();
}
int NoteTabs::activeIndex() const
{
    return m_tabs->currentIndex();
}

int NoteTabs::patientIdOf(int index) const
{
    QWidget* page = m_tabs->widget(index);
    return page ? page->property(PatientIdProperty).toInt() : 0;
}

NoteEditor* NoteTabs::editorAt(int index) const
{
    // Null for an index with no page or a page that is not a NoteEditor.
    return qobject_cast<NoteEditor*>(m_tabs->widget(index));
}
QString NoteTabs::captionOf(int index) const
{
    return m_tabs->tabText(index);
}

bool NoteTabs::tabChangeRefused() const
{
    // m_tabChangeBlocked is optional; when it is empty, only a macro run refuses.
    return m_ws.macroRunning() || (m_tabChangeBlocked && m_tabChangeBlocked());
}

bool NoteTabs::eventFilter(QObject* watched, QEvent* event)
{
    // A refused tab change never gets as far as the tab bar: clicks, keys and the wheel on it
    // are dropped while a macro runs, the patient form is open or shutdown closes the tabs.
    if (watched == m_tabs->tabBar() && (m_detached || tabChangeRefused())) {
        // Only input that could pick a tab is swallowed; other events, painting among them, still
        // reach the bar.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void NoteTabs::currentChanged(int index)
{
    // Changes caused while a tab is added, closed or shut down are skipped here; the code causing
    // them syncs the tables itself.
    if (!m_tabs || m_opening || m_closing || m_detached)
        return;
    // The blocker keeps setting the index back from re-entering this slot.
    if (tabChangeRefused() && m_shownIndex >= 0 && m_shownIndex < count() && index != m_shownIndex) {
        // A change that slipped past the tab bar (a shortcut) is undone.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_shownIndex);
        return;
    }
    vgPageControl1Change();
}

// Called before each locate so that any patient in the register can be found, not just the
// filtered ones.
void NoteTabs::switchPatientFilterOff()
{
    Table& p = m_dm.kbmTablePatient();
    p.disableControls();
    p.setFiltered(false);
    p.refresh();
    p.enableControls();
}

void NoteTabs::showFontSizeOf(NoteEditor* editor)
{
    if (!editor)
        return;
    Q_EMIT fontSizeShown(qRound(editor->selectionFontSize()));
}

void NoteTabs::FileNewCmdExecute()
{
    // No tab opens during a macro run, and none without a patient to attach it to.
    if (m_ws.macroRunning())
        return;
    Table& patients = m_dm.kbmTablePatient();
    if (!patients.isActive() || patients.isEmpty()) {
        // Nobody to write about: a tab without a patient could never follow the register.
        m_ws.showHint(NoTabHint);
        return;
    }
    m_ws.showHint(QStringLiteral("Hints"));
    m_ws.setMacroRunFlag(false);
    Q_EMIT macroPagesReset();
    // clear() below fires textChanged. This flag makes editorChanged swallow that one change
    // instead of adding '*' to the new caption.
    m_notUserChange = true;

    // The new tab belongs to the patient on the table's current row.
    const int id = patients.value(QStringLiteral("ID")).toInt();
    auto* editor = new TabEditor;
    editor->setProperty(PatientIdProperty, id);
    editor->setProperty("helpContext", HelpContext::NoteArea);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setLineWrapMode(QTextEdit::WidgetWidth);
    editor->setTabChangesFocus(false);
    editor->setDoubleBuffered(m_ws.options().flickerReduction);
    connect(editor, &QTextEdit::textChanged, this, [this, editor] { editorChanged(editor); });
    Spelling::attach(editor);

    {
        m_opening = true;
        // While m_opening is set, the currentChanged signals from addTab and setCurrentIndex are
        // ignored. The guard resets the flag on any exit.
        const auto done = qScopeGuard([this] { m_opening = false; });
        const int index =
            m_tabs->addTab(editor, NoteTabRules::caption(patients.text(QStringLiteral("LastName")),
                                                         patients.text(QStringLiteral("FirstName"))));
        m_ws.setActiveNote(true, Untitled);
        // addTab places the page last, so appending here keeps the file list aligned with the tab
        // indexes.
        m_openNoteFiles.append(Untitled);
        m_tabs->setCurrentIndex(index);
        // Set by hand because vgPageControl1Change was skipped for this change.
        m_shownIndex = index;
    }
    m_ws.setActiveEditor(editor);
    editor->clear();

    const QString user = m_ws.currentUser();
    bool ok = false;
    const int size = IniReadText(user, QStringLiteral("FontSize"), QStringLiteral("10")).toInt(&ok);
    // A stored size that is not a number, or is not positive, falls back to 10. Example: "0" gives
    // 10.
    editor->setDefaultFontSize(ok && size > 0 ? size : 10);
    editor->setDefaultFontName(IniReadText(user, QStringLiteral("FontName"), QStringLiteral("Arial")));
    // Cleared so that a note left empty does not count as modified.
    editor->setModified(false);
    // The empty note has had no change of its own to absorb the mark; the first change to
    // come is the user's.
    m_notUserChange = false;
    showFontSizeOf(editor);
    // The next keystroke belongs in the new note, not in the box that chose its patient.
    editor->setFocus(Qt::OtherFocusReason);
    // NoteRecoveryKeeper listens for this to start keeping a copy of the new editor.
    Q_EMIT newNoteOpened(id);
}

void NoteTabs::editorChanged(NoteEditor* editor)
{
    const int index = m_tabs->currentIndex();
    if (index < 0)
        return;
    const QString caption = m_tabs->tabText(index);
    // The caption carries at most one '*'; once it is marked, further changes leave it alone.
    if (caption.contains(QLatin1Char('*')))
        return;
    // Absorbs exactly one change, the one that setup itself caused.
    if (m_notUserChange) {
        m_notUserChange = false;
        return;
    }
    // Only the active tab's editor is typed or pasted into.
    if (m_tabs->widget(index) == editor)
        m_tabs->setTabText(index, NoteTabRules::changedCaption(caption));
}

void NoteTabs::vgPageControl1Change()
{
    const int index = m_tabs->currentIndex();
    // With no tab left, the workspace is told there is no active note.
    if (index < 0) {
        m_shownIndex = -1;
        m_ws.setActiveNote(false, QString());
        return;
    }
    Q_EMIT macroPagesReset();
    m_changing = true;
    const auto done = qScopeGuard([this] { m_changing = false; });

    Q_EMIT m_dm.patientGridRepaint();
    switchPatientFilterOff();
    Table& patients = m_dm.kbmTablePatient();
    const int id = patientIdOf(index);
    // For a patient missing from the register, m_shownIndex still moves here so that refusals
    // return to this tab. The editor is not made active.
    if (!patients.locate({QStringLiteral("ID")}, {id})) {
        m_shownIndex = index;
        Prompter::current().warning(NotFound);
        return;
    }
    Table& history = m_dm.kbmTablePtHistory();
    // The history table follows only when it is open; a miss there is ignored.
    if (history.isActive())
        history.locate({QStringLiteral("ID")}, {id});
    QCoreApplication::processEvents();

    m_dm.rememberedPatient.lastName = patients.text(QStringLiteral("LastName"));
    m_dm.rememberedPatient.firstName = patients.text(QStringLiteral("FirstName"));
    m_ws.setMacroRunFlag(false);

    m_shownIndex = index;
    NoteEditor* editor = editorAt(index);
    // value() gives "Untitled" when the list is shorter than the tabs.
    m_ws.setActiveNote(true, m_openNoteFiles.value(index, Untitled));
    m_ws.setActiveEditor(editor);
    Q_EMIT m_dm.patientGridRepaint();
    showFontSizeOf(editor);
    QCoreApplication::processEvents();
}

void NoteTabs::SynchToActiveTab()
{
    const int index = m_tabs->currentIndex();
    if (index < 0)
        return;
    m_dm.tabSync = true;
    // tabSync stays true for the whole sync and is reset on any return.
    const auto done = qScopeGuard([this] { m_dm.tabSync = false; });
    const int id = patientIdOf(index);
    Table& patients = m_dm.kbmTablePatient();
    // A full tab change runs only when the patient row is not already this tab's patient.
    if (patients.isEmpty() || patients.value(QStringLiteral("ID")).toInt() != id)
        vgPageControl1Change();
    Table& history = m_dm.kbmTablePtHistory();
    if (!history.isActive() || !patients.locate({QStringLiteral("ID")}, {id}))
        return;
    // A patient without a history row gets one holding just the ID.
    if (!history.locate({QStringLiteral("ID")}, {id})) {
        history.insert();
        history.setValue(QStringLiteral("ID"), id);
        history.post();
    }
}

void NoteTabs::SetCaptions()
{
    const int index = m_tabs->currentIndex();
    if (index < 0)
        return;
    Table& patients = m_dm.kbmTablePatient();
    if (patients.isEmpty())
        return;
    NoteEditor* editor = editorAt(index);
    // The caption is rebuilt from the current patient row and keeps the editor's modified mark.
    m_tabs->setTabText(index,
                       NoteTabRules::rebuiltCaption(patients.text(QStringLiteral("LastName")),
                                                    patients.text(QStringLiteral("FirstName")),
                                                    m_tabs->tabText(index), editor && editor->isModified()));
}

void NoteTabs::CheckFileSave()
{
    const int index = m_tabs->currentIndex();
    NoteEditor* editor = editorAt(index);
    if (!editor)
        return;
    const QString file = m_openNoteFiles.value(index, Untitled);
    // NoteTabRules decides from the caption, the modified flag, the file name and whether the note
    // is empty if the question is needed at all.
    if (!NoteTabRules::needsSaveQuestion(m_tabs->tabText(index), editor->isModified(), file,
                                         editor->document()->isEmpty()))
        return;
    const Answer a = Prompter::current().message(MessageType::Confirmation, Buttons::YesNoCancel,
                                                 NoteTabRules::saveQuestion(file));
    // Cancel stops the close; No lets the note close without saving.
    if (a == Answer::Cancel)
        saveQuestionCancelled = true;
    // A save the user cancelled in its dialog, or one that failed, keeps the note open: closing
    // it then would throw away what the user just asked to keep.
    if (a == Answer::Yes && (!m_save || !m_save()))
        saveQuestionCancelled = true;
}

void NoteTabs::setOpenNoteFile(int index, const QString& file)
{
    // An index outside the file list is ignored.
    if (index < 0 || index >= m_openNoteFiles.size())
        return;
    m_openNoteFiles[index] = file;
    // For the active tab, the workspace's current note name changes as well.
    if (index == activeIndex())
        m_ws.setActiveNote(true, file);
}

void NoteTabs::removeTab(int index)
{
    NoteEditor* editor = editorAt(index);
    // Removed before the tab itself so that both lists shift together.
    if (index < m_openNoteFiles.size())
        m_openNoteFiles.removeAt(index);
    // Cleared before the delete below, so the workspace never keeps a pointer to a destroyed
    // editor.
    if (m_ws.activeEditor() == editor)
        m_ws.setActiveEditor(nullptr);
    m_tabs->removeTab(index);
    // The editor's destroyed signal reaches NoteRecoveryKeeper::forget, which removes its recovery
    // copy.
    delete editor;
    // No tab counts as shown until vgPageControl1Change below or the next selection.
    m_shownIndex = -1;
}

void NoteTabs::setClosing(bool closing)
{
    m_closing = closing;
    Q_EMIT closingChanged(closing);
}

void NoteTabs::CloseActiveWindowExecute()
{
    // A close already under way (its save question is open) or a macro run keeps the tab.
    if (m_closing || m_ws.macroRunning())
        return;
    setClosing(true);
    // The guard clears the flag on each early return.
    const auto done = qScopeGuard([this] { setClosing(false); });
    const int index = m_tabs->currentIndex();
    if (index < 0) {
        m_ws.showHint(NoTabHint);
        return;
    }
    switchPatientFilterOff();

    saveQuestionCancelled = false;
    CheckFileSave();
    if (saveQuestionCancelled) {
        saveQuestionCancelled = false;
        return;
    }
    const QString file = m_openNoteFiles.value(index, Untitled);
    const QString entry = NoteTabRules::recentEntry(file, patientIdOf(index));
    // An empty entry, as NoteTabRules gives it, adds nothing to Reopen.
    if (!entry.isEmpty())
        m_ws.recentFiles().add(entry);
    removeTab(index);
    m_ws.showPickPanel(true);
    QCoreApplication::processEvents();
    setClosing(false); // the tab now active follows as after a click
    // Called directly because the currentChanged raised by removeTab was ignored while m_closing
    // was set.
    vgPageControl1Change();
}

bool NoteTabs::closeAllForShutdown()
{
    // While m_detached is set, currentChanged is ignored and the tab bar takes no input, so each
    // round syncs its tab by hand.
    m_detached = true;
    const auto attach = qScopeGuard([this] { m_detached = false; });
    while (count() > 0) {
        SynchToActiveTab();
        // Each round takes whichever tab QTabWidget made current after the previous removal.
        const int index = activeIndex();
        m_ws.setActiveEditor(editorAt(index));
        m_ws.setActiveNote(true, m_openNoteFiles.value(index, Untitled));
        QCoreApplication::processEvents();
        saveQuestionCancelled = false;
        CheckFileSave();
        if (saveQuestionCancelled) {
            saveQuestionCancelled = false;
            m_ws.setMacroRunFlag(false);
            // Cancel ends the shutdown; the remaining tabs, this one among them, stay open.
            return false;
        }
        const QString entry =
            NoteTabRules::recentEntry(m_openNoteFiles.value(index, Untitled), patientIdOf(index));
        if (!entry.isEmpty())
            m_ws.recentFiles().add(entry);
        removeTab(index);
        QCoreApplication::processEvents();
    }
    return true;
}
