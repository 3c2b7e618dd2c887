/*
 * Builds the main window and runs it: a note area (toolbar, note tabs and a four-panel status bar)
 * beside a fixed-width pick panel, under menus whose actions live in m_commands and are bound
 * either to handlers here or to controller objects. Start-up needs a fixed order of calls: the
 * constructor, then SetupProgram for users and options, then attachDataModule for the note tabs,
 * panes and print queue, then createLongLivedWindows for the controllers that depend on them. The
 * Workspace m_ws is the state shared with those controllers, and its signals drive the caption,
 * hint text, pick panel and status timer. Shutdown runs through closeEvent and FormClose, and any
 * of its questions can refuse it.
 */
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/choose_date_dialog.h"
#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/single_instance.h"
#include "backup/backup_dialog.h"
#include "backup/backup_plan.h"
#include "library/diagnosis_pane.h"
#include "library/edit_insert_menu_form.h"
#include "library/edit_macro_form.h"
#include "library/find_dlg.h"
#include "library/find_replace_dlg.h"
#include "library/import_macro_form.h"
#include "library/insert_menu_snippets.h"
#include "macro/insert_entries.h"
#include "macro/macro_commands.h"
#include "macro/paste_macro_form.h"
#include "macro/pick_list_dialog.h"
#include "notes/editing_commands.h"
#include "notes/font_size_box.h"
#include "notes/note_files.h"
#include "notes/note_names.h"
#include "notes/note_recovery_keeper.h"
#include "notes/note_tabs.h"
#include "notes/patient_pane.h"
#include "notes/print_commands.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/note_editor.h"
#include "platform/prompter.h"
#include "record/patient_data_form.h"
#include "record/record_commands.h"
#include "store/data_module.h"
#include "users/users_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace
{
// The constructor fixes the panel at this width, so only its height follows the window.
constexpr int PickPanelWidth = 290;
// Design heights of the two grids of the pick panel: a header and five rows, a header and eight.
constexpr int PatientGridDesignHeight = 110;
constexpr int DiagnosisGridDesignHeight = 160;
// Passed to QToolTip::showText as the display time, so a tip goes after 3.5 seconds even if the
// cursor stays on the widget.
constexpr int TooltipMs = 3500;
// Set only by addCommand, and only when a hint is given; the tooltip gets the displayHint form
// instead.
const char* const HintProperty = "hint";        // the hint text exactly as specified
// Read by helpContextOf and by the menu branch of eventFilter; a value of 0 or below counts as
// unset, so the search goes on to the parent.
const char* const HelpProperty = "helpContext"; // F1 context number

// SetupProgram puts this in the hint panel, panel 3, while no note tab is open.
const QString NoTabHint = QStringLiteral("Choose a patient & Dx then click \"New\"");

// Hints are written with CR LF line breaks; a tooltip wants plain line feeds and no
// trailing break.
QString displayHint(QString hint)
{
    // For example, "Open an Old Note \r\nin the current patient tab\r\n" becomes "Open an Old Note
    // \nin the current patient tab" after this replace and the loop below.
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A loop rather than one chop, so every trailing break goes; an empty hint stays empty.
    while (hint.endsWith(QLatin1Char('\n')))
        hint.chop(1);
    return hint;
}
} // namespace

// Shows tooltips for TooltipMs while program hints are on and none at all while they are off.
class HintFilter : public QObject
{
public:
    using QObject::QObject;
    // Copied from the user's showHints option by applyUserOptions and ShowHintsClick, and read by
    // hintsEnabled.
    bool enabled = true;

protected:
    // Installed on the application, so it sees the tooltip request of every widget, menus and
    // toolbar buttons included.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every other event passes on untouched.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Tooltip events for objects that are not widgets are left to Qt.
        if (!w)
            return false;
        // While hints are off the event is consumed, so Qt shows no tip, and hideText removes one
        // already showing.
        if (!enabled) {
            QToolTip::hideText();
            return true;
        }
        const QString tip = w->toolTip();
        // A widget with no tooltip text is passed on to its normal handling.
        if (tip.isEmpty())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // Returning true afterwards keeps Qt from showing the tip a second time with its default
        // time-out.
        QToolTip::showText(help->globalPos(), tip, w, QRect(), TooltipMs);
        return true;
    }
};

// Builds only the frame: widgets, menus, toolbar, status bar, timer and the F1 action. The panes,
// controllers and data-bound windows come later from attachDataModule and createLongLivedWindows,
// so most controller pointers are still null once this returns.
TMainForm::TMainForm(QWidget* parent, const QString& instanceTitle) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(title());
    // Made before anything is shown, because main asks isPrimaryInstance straight after
    // construction and ends a second instance.
    m_instance = std::make_unique<SingleInstance>(instanceTitle);
    // Fires when a second instance starts. A minimised window comes back maximised, and a window
    // that is not minimised is only raised and activated.
    connect(m_instance.get(), &SingleInstance::activationRequested, this, [this] {
        if (isMinimized())
            showMaximized();
        raise();
        activateWindow();
        Q_EMIT raisedByOtherInstance();
    });

    // DisplayKeyState and ScreenBlankerClick call the key reading and the process launch through
    // these members, so assigning other functions here replaces both.
    m_keyLocks = [] { return readKeyLocks(); };
    // startDetached leaves the settings program running on its own; false means it could not be
    // started.
    m_launch = [](const ShellCommand& c) { return QProcess::startDetached(c.program, c.arguments); };

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    auto* noteArea = new QWidget(central);
    noteArea->setObjectName(QStringLiteral("NoteArea"));
    noteArea->setProperty(HelpProperty, HelpContext::NoteArea);
    auto* noteLayout = new QVBoxLayout(noteArea);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(0);
    m_toolBar = new QToolBar(QStringLiteral("Note"), noteArea);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    // Document mode draws the tabs without a frame around the pages.
    m_noteTabs = new QTabWidget(noteArea);
    m_noteTabs->setObjectName(QStringLiteral("NoteTabs"));
    m_noteTabs->setDocumentMode(true);
    m_status = new QStatusBar(noteArea);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    noteLayout->addWidget(m_toolBar);
    // Stretch 1 gives the note tabs all the height that the toolbar and status bar do not take.
    noteLayout->addWidget(m_noteTabs, 1);
    noteLayout->addWidget(m_status);

    m_pickPanel = new QWidget(central);
    m_pickPanel->setObjectName(QStringLiteral("PickPanel"));
    m_pickPanel->setProperty(HelpProperty, HelpContext::PickPanel);
    m_pickPanel->setFixedWidth(PickPanelWidth);
    m_pickLayout = new QVBoxLayout(m_pickPanel);
    m_pickLayout->setContentsMargins(2, 2, 2, 2);
    // The panel's resize events reach eventFilter, which recomputes the extra grid rows.
    m_pickPanel->installEventFilter(this);

    // The note area takes all spare width, and the pick panel keeps its fixed width on the right.
    row->addWidget(noteArea, 1);
    row->addWidget(m_pickPanel);
    setCentralWidget(central);

    m_hints = new HintFilter(this);
    // The destructor removes the filter again, checking qApp first because the application may
    // already be gone.
    qApp->installEventFilter(m_hints);

    // Menus come first, because buildToolBar fetches from m_commands the actions that buildMenus
    // registers, and buildStatusBar must run before anything writes to the status panels.
    buildMenus();
    buildToolBar();
    buildStatusBar();

    // Refreshes the font, Caps and Num panels. updateStatusTimer stops it while the window closes,
    // a macro runs or a tab close is under way.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerUpdateStatusBar"));
    m_timer->setInterval(950);
    connect(m_timer, &QTimer::timeout, this, &TMainForm::TimerUpdateStatusBar);
    m_timer->start();

    // Connected only now, after the widgets these slots change exist.
    connect(&m_ws, &Workspace::activeNoteChanged, this, &TMainForm::updateCaption);
    connect(&m_ws, &Workspace::busyChanged, this, &TMainForm::updateStatusTimer);
    connect(&m_ws, &Workspace::hintRequested, this, &TMainForm::setHintText);
    connect(&m_ws, &Workspace::pickPanelRequested, this, &TMainForm::setPickPanelShown);

    // F1 anywhere in the window opens the help topic of the control that has the focus.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // WindowShortcut makes F1 work from any child of this window. F1 inside an open menu is
    // handled separately, in eventFilter.
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        // With no focus widget the window's own context is used.
        showHelpTopic(helpContextOf(focus ? focus : this));
    });
    addAction(help);

    // A widget inside the window that has no context of its own gets NoteArea from this, not
    // Contents.
    setProperty(HelpProperty, HelpContext::NoteArea);
    resize(1000, 700);
}

TMainForm::~TMainForm()
{
    // The filter is a child of this window and goes with it, so it is taken off the application
    // first.
    if (qApp)
        qApp->removeEventFilter(m_hints);
    // The controllers watch the tab widget and the panes; they go before the widgets do, so no
    // signal or event sent while the widgets are torn down reaches a half-destroyed window.
    delete m_print;
    m_print = nullptr;
    // m_print is cleared at once, while the other pointers are cleared only after all of them have
    // been deleted.
    delete m_record;
    delete m_ptData;
    delete m_editing;
    delete m_macros;
    delete m_recovery; // copies of notes still open stay for the next start
    // The tabs are deleted last of these, because the recovery keeper, print, macro and file
    // controllers were all built over *m_tabs.
    delete m_tabs;
    m_record = nullptr;
    m_ptData = nullptr;
    m_editing = nullptr;
    m_macros = nullptr;
    m_tabs = nullptr;
}

// Gives 0 before attachDataModule has made the keeper; after that, whatever the keeper's offer
// returns.
int TMainForm::offerRecoveredNotes()
{
    return m_recovery ? m_recovery->offerRecovered() : 0;
}

bool TMainForm::isPrimaryInstance() const
{
    return m_instance->isPrimary();
}

// Registers the action in m_commands under id and adds it to menu when menu is not null. A null
// menu gives an action placed later, on the toolbar or in the Reopen menu. An empty hint leaves no
// tooltip and no hint property, and a help of 0 leaves F1 to the parents' context.
QAction* TMainForm::addCommand(QMenu* menu, Command id, const QString& caption, const QString& shortcut,
                               const QString& hint, int help)
{
    // An empty shortcut string gives an empty QKeySequence, which means no shortcut.
    QAction* a = m_commands.add(id, caption, QKeySequence(shortcut));
    if (!hint.isEmpty()) {
        a->setProperty(HintProperty, hint);
        a->setToolTip(displayHint(hint));
    }
    if (help)
        a->setProperty(HelpProperty, help);
    if (menu)
        menu->addAction(a);
    return a;
}

// Top-level menus go on the menu bar, the others under parent. Each menu is stored in m_menus
// under its id and filtered by this window so that F1 works while it is open.
QMenu* TMainForm::addMenu(QMenu* parent, Menu id, const QString& caption, int help)
{
    static const char* const names[] = {
        "FileMenu",       "ReopenMenu",          "EditMenu",         "ChangeCaseMenu", "InsertMenu",
        "UsersMenu",      "FunctionsMenu",       "ProgramFilesMenu", "OptionsMenu",    "DefaultNoteDateMenu",
        "PrintQueueMenu", "SecurityOptionsMenu", "PatientDataMenu",  "HelpMenu"};
    // Checks only the count. The names must still follow the order of the Menu values, or menus
    // get one another's object names.
    static_assert(std::size(names) == size_t(Menu::Count));
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(names[size_t(id)]));
    m->setToolTipsVisible(true);
    if (help)
        m->setProperty(HelpProperty, help);
    m->installEventFilter(this);
    m_menus[size_t(id)] = m;
    return m;
}

void TMainForm::buildMenus()
{
    using namespace HelpContext;

    QMenu* file = addMenu(nullptr, Menu::File, QStringLiteral("File"), NoteArea);
    addCommand(file, Command::NewNote, QStringLiteral("&New Note"), QStringLiteral("Ctrl+N"),
               QStringLiteral("Select a new patient"), NoteArea);
    addCommand(file, Command::OpenOldNote, QStringLiteral("&Open Old Note..."), QStringLiteral("Ctrl+O"),
               QStringLiteral("Open an Old Note \r\nin the current patient tab\r\n"), NoteArea);
    // In no menu; buildToolBar puts it on the toolbar.
    addCommand(nullptr, Command::OpenPatientTabAndNote, QString(), QString(),
               QStringLiteral("Open Patient Tab\r\nand Old Note"), NoteArea);
    addCommand(file, Command::SaveNote, QStringLiteral("&Save Note"), QStringLiteral("Ctrl+S"), {}, NoteArea);
    addCommand(file, Command::SaveAs, QStringLiteral("Save &As..."), QStringLiteral("Ctrl+Alt+S"), {},
               NoteArea);
    addCommand(file, Command::CloseActiveTab, QStringLiteral("Close Active Tab"), QStringLiteral("Ctrl+Q"),
               QStringLiteral("Close Pateint Tab"), NoteArea);
    file->addSeparator();
    addCommand(file, Command::PrintSetup, QStringLiteral("Print Setup"), {}, {}, NoteArea);
    addCommand(file, Command::PrintPreview, QStringLiteral("Print Pre&view"), {}, {}, NoteArea);
    addCommand(file, Command::ExportPdf, QStringLiteral("Export as PDF..."), {}, {}, NoteArea);
    addCommand(file, Command::Print, QStringLiteral("&Print"), QStringLiteral("Ctrl+P"), {}, NoteArea);
    // Kept so that SetupProgram and the queueModeChanged handler can hide it, together with the
    // three queue commands, while the queue is off.
    m_queueSeparator = file->addSeparator();
    addCommand(file, Command::PrintQueue, QStringLiteral("Print Queue"), {}, {}, HelpContext::PrintQueue);
    addCommand(file, Command::ClearQueue, QStringLiteral("Clear Queue"), {}, {}, HelpContext::PrintQueue);
    addCommand(file, Command::TransferQueue, QStringLiteral("Transfer Queue to Floppy"), {}, {}, HelpContext::PrintQueue);
    file->addSeparator();
    QMenu* reopen = addMenu(file, Menu::Reopen, QStringLiteral("Reopen"), NoteArea);
    // Rebuilt every time the menu opens, so its items follow the recent-file list and whether a
    // macro is running.
    connect(reopen, &QMenu::aboutToShow, this, &TMainForm::rebuildReopenMenu);
    // The submenu's own action is registered, so m_commands reaches the Reopen entry like any
    // other command.
    m_commands.adopt(Command::ReopenMenu, reopen->menuAction());
    m_commands.setAvailable(Command::ReopenMenu, true);
    // Added to no menu here; each rebuildReopenMenu appends it at the bottom of Reopen.
    addCommand(nullptr, Command::ClearMRU, QStringLiteral("&Clear MRU List"), {}, {}, NoteArea);
    m_commands.bind(Command::ClearMRU, this, &TMainForm::ClearMRUClick);
    // This first build runs before m_noteFiles exists, so any entries are disabled until a later
    // rebuild.
    rebuildReopenMenu();
    file->addSeparator();
    addCommand(file, Command::Exit, QStringLiteral("E&xit"), QStringLiteral("Alt+X"));
    // close() goes through closeEvent, so Exit asks the same shutdown questions as closing the
    // window.
    m_commands.bind(Command::Exit, this, &QWidget::close);

    QMenu* edit = addMenu(nullptr, Menu::Edit, QStringLiteral("Edit"), NoteArea);
    addCommand(edit, Command::Undo, QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"));
    addCommand(edit, Command::Cut, QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"));
    addCommand(edit, Command::Copy, QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    addCommand(edit, Command::Paste, QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"));
    edit->addSeparator();
    addCommand(edit, Command::FindAndReplace, QStringLiteral("Find and Replace"), QStringLiteral("Ctrl+F"));
    edit->addSeparator();
    addCommand(edit, Command::Bold, QStringLiteral("&Bold"), QStringLiteral("Ctrl+B"));
    addCommand(edit, Command::Italic, QStringLiteral("&Italic"), QStringLiteral("Ctrl+I"));
    addCommand(edit, Command::Underline, QStringLiteral("&Underline"));
    QMenu* caseMenu = addMenu(edit, Menu::ChangeCase, QStringLiteral("Change Case of Selected"), NoteArea);
    addCommand(caseMenu, Command::LowerCase, QStringLiteral("lower case"));
    addCommand(caseMenu, Command::UpperCase, QStringLiteral("UPPER CASE"));
    addCommand(caseMenu, Command::SentenceCase, QStringLiteral("Sentence case."));
    addCommand(caseMenu, Command::TitleCase, QStringLiteral("Title Case"));
    addCommand(caseMenu, Command::ToggleCase, QStringLiteral("tOGGLE cASE"));
    edit->addSeparator();
    addCommand(edit, Command::Font, QStringLiteral("&Font..."));
    addCommand(edit, Command::ToggleSubscript, QStringLiteral("Toggle Subscript"));
    addCommand(edit, Command::ToggleSuperscript, QStringLiteral("Toggle Superscript"));

    QMenu* insert = addMenu(nullptr, Menu::Insert, QStringLiteral("&Insert"), NoteArea);
    addCommand(insert, Command::EditInsertMenu, QStringLiteral("Edit Insert Menu"), {}, {}, NoteArea);
    insert->addSeparator();
    // The Insert menu's own action is registered the same way as Reopen's.
    m_commands.adopt(Command::InsertMenu, insert->menuAction());
    m_commands.setAvailable(Command::InsertMenu, true);
    // Only the built-in entries are added here; the user's entries come from InsertMenuSnippets in
    // createLongLivedWindows.
    for (const InsertEntry& e : builtInInsertEntries())
        addCommand(insert, e.command, e.caption, e.shortcut, {}, NoteArea);
    insert->addSeparator();

    // Handed to UsersMenu in SetupProgram.
    QMenu* users = addMenu(nullptr, Menu::Users, QStringLiteral("&Users"), 0);
    m_commands.adopt(Command::UsersMenu, users->menuAction());
    m_commands.setAvailable(Command::UsersMenu, true);

    QMenu* functions = addMenu(nullptr, Menu::Functions, QStringLiteral("Functions"), PickPanel);
    // The panel starts shown, so the caption starts at Hide; PickPanelClick changes it on each
    // press.
    addCommand(functions, Command::PickPanel, QStringLiteral("Hide Pick Panel"), QStringLiteral("F6"), {},
               PickPanel);
    m_commands.bind(Command::PickPanel, this, &TMainForm::PickPanelClick);
    addCommand(functions, Command::SpellCheck, QStringLiteral("&Spell Check"), QStringLiteral("F7"),
               QStringLiteral("Spell Check"), SpellCheck);

    QMenu* programFiles = addMenu(nullptr, Menu::ProgramFiles, QStringLiteral("Program Files"), ProgramFiles);
    addCommand(programFiles, Command::BackupOrRestore, QStringLiteral("Backup or Restore"), {}, {}, Backup);
    addCommand(programFiles, Command::ImportMacros, QStringLiteral("Import Macros"), {}, {}, ImportMacros);
    addCommand(programFiles, Command::SearchMacros, QStringLiteral("Search Macros"), {}, {}, ProgramFiles);
    addCommand(programFiles, Command::ReplaceInMacros, QStringLiteral("Replace in Macros"), {}, {},
               ProgramFiles);

    QMenu* options = addMenu(nullptr, Menu::Options, QStringLiteral("Options"), 0);
    // Makes a checkable command bound to handler. Each handler reads the new check state back from
    // the action.
    auto checkable = [this](QMenu* m, Command id, const QString& caption, int help,
                            void (TMainForm::*handler)()) {
        QAction* a = addCommand(m, id, caption, {}, {}, help);
        a->setCheckable(true);
        m_commands.bind(id, this, handler);
        return a;
    };
    checkable(options, Command::AutoTogglePickPanel, QStringLiteral("Auto-toggle Pick Panel"), PickPanel,
              &TMainForm::AutoToggleClick);
    QMenu* noteDate = addMenu(options, Menu::DefaultNoteDate, QStringLiteral("Default Note Date"), 0);
    // A QActionGroup is exclusive by default, so Today and Set behave as radio items.
    auto* dateGroup = new QActionGroup(this);
    QAction* today = checkable(noteDate, Command::DefaultDateToday, QStringLiteral("Today"), 0,
                               &TMainForm::DefaultDateTodayClick);
    QAction* set = checkable(noteDate, Command::DefaultDateSet, QStringLiteral("Set"), 0,
                             &TMainForm::DefaultDateSetClick);
    dateGroup->addAction(today);
    dateGroup->addAction(set);
    today->setChecked(true);
    checkable(options, Command::FlickerReduction, QStringLiteral("Flicker Reduction"), 0,
              &TMainForm::FlickerReductionClick);
    QMenu* queue = addMenu(options, Menu::PrintQueue, QStringLiteral("Print Queue"), HelpContext::PrintQueue);
    auto* queueGroup = new QActionGroup(this);
    // The three modes form one exclusive group, and SetupProgram checks the one matching the
    // user's queue mode.
    for (const auto& [id, caption] : {std::pair{Command::QueueContinuous, "To Continuous Feed Paper"},
                                      std::pair{Command::QueueNewSheet, "To New Sheet Each Note"},
                                      std::pair{Command::QueueOff, "Print Queue Off"}}) {
        QAction* a = addCommand(queue, id, QString::fromLatin1(caption), {}, {}, HelpContext::PrintQueue);
        a->setCheckable(true);
        queueGroup->addAction(a);
    }
    checkable(options, Command::ShowPatientHints, QStringLiteral("Show Patient Management Hints"),
              PatientHints, &TMainForm::ShowPatientHintsClick);
    checkable(options, Command::ShowHints, QStringLiteral("Show Program Hints"), ProgramHints,
              &TMainForm::ShowHintsClick);
    QMenu* security = addMenu(options, Menu::SecurityOptions, QStringLiteral("SecurityOptions"), 0);
    addCommand(security, Command::ConfigureScreenBlanker, QStringLiteral("Configure Sreen Blanker"));
    m_commands.bind(Command::ConfigureScreenBlanker, this, &TMainForm::ScreenBlankerClick);
    addCommand(security, Command::LoginPassword, QStringLiteral("Require Login Password"));
    checkable(security, Command::PatientDataEncrypted, QStringLiteral("Patient Data Encrypted"), 0,
              &TMainForm::PtDataEncryptedMenuClick);

    QMenu* patient =
        addMenu(nullptr, Menu::PatientData, QStringLiteral("Patient &Data"), HelpContext::PatientGrid);
    addCommand(patient, Command::ViewAndEdit, QStringLiteral("View and Edit"), QStringLiteral("Ctrl+D"), {},
               HelpContext::PatientGrid);
    addCommand(patient, Command::AddAPatient, QStringLiteral("Add A Patient"), QStringLiteral("F8"), {},
               AddPatient);
    addCommand(patient, Command::PediatricImmunizations, QStringLiteral("Pediatric Immunizations"), {}, {},
               HelpContext::PatientGrid);

    QMenu* help = addMenu(nullptr, Menu::Help, QStringLiteral("Help"), Contents);
    addCommand(help, Command::ShowHelp, QStringLiteral("Show &Help"), {}, {}, Contents);
    m_commands.bind(Command::ShowHelp, this, &TMainForm::ShowHelpClick);
    addCommand(help, Command::About, QStringLiteral("&About..."), {}, {}, Contents);
    m_commands.bind(Command::About, this, &TMainForm::AboutClick);
}

// Places actions that buildMenus already made, so a toolbar button and its menu item share one
// QAction, with the same enabled state, check state and handler. Only the format buttons are new
// actions, and they sit on the toolbar alone.
void TMainForm::buildToolBar()
{
    QStyle* s = style();
    // When the style has no such icon the action is placed without one.
    auto put = [this](Command id, const QIcon& icon) {
        QAction* a = m_commands.action(id);
        if (!icon.isNull())
            a->setIcon(icon);
        m_toolBar->addAction(a);
        return a;
    };
    put(Command::NewNote, s->standardIcon(QStyle::SP_FileIcon));
    put(Command::OpenOldNote, s->standardIcon(QStyle::SP_DialogOpenButton));
    put(Command::OpenPatientTabAndNote, s->standardIcon(QStyle::SP_DirOpenIcon));
    put(Command::SaveNote, s->standardIcon(QStyle::SP_DialogSaveButton));
    put(Command::CloseActiveTab, s->standardIcon(QStyle::SP_DialogCloseButton));
    put(Command::SpellCheck, s->standardIcon(QStyle::SP_DialogApplyButton));
    m_toolBar->addSeparator();
    m_fontSize = new FontSizeBox(m_toolBar);
    m_fontSize->setEnabled(false); // until the editing commands take it over
    m_toolBar->addWidget(m_fontSize);
    // The format buttons carry their own letter or sign; they act on the note (editing commands).
    auto format = [this](Command id, const QString& text, const QString& hint) {
        // Added to no menu, so these exist only as toolbar buttons.
        QAction* a = addCommand(nullptr, id, text, {}, hint, HelpContext::NoteArea);
        m_toolBar->addAction(a);
        return a;
    };
    QAction* b = format(Command::BoldButton, QStringLiteral("B"), QStringLiteral("Bold"));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QAction* i = format(Command::ItalicButton, QStringLiteral("I"), QStringLiteral("Italic"));
    f = i->font();
    f.setItalic(true);
    i->setFont(f);
    QAction* u = format(Command::UnderlineButton, QStringLiteral("U"), QStringLiteral("Underline"));
    f = u->font();
    f.setUnderline(true);
    u->setFont(f);
    format(Command::CenterButton, QStringLiteral("Center"), QStringLiteral("Center"));
    format(Command::AlignLeftButton, QStringLiteral("Left"), QStringLiteral("Align Left"));
    format(Command::BulletsButton, QStringLiteral("Bullets"), QStringLiteral("Bullets"));
}

// The panel indexes are fixed: 0 font name, 1 Caps, 2 Num, 3 hints. DisplayKeyState, setHintText
// and statusPanel rely on that order.
void TMainForm::buildStatusBar()
{
    const QString initial[4] = {QStringLiteral("      Font"), QStringLiteral("    Caps"),
                                QStringLiteral("   Num"), QStringLiteral("Hints")};
    // There are only three widths, because the hint panel gets no minimum and takes the spare
    // width instead.
    const int widths[3] = {150, 70, 70};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(initial[i], m_status);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 3) {
            m_panels[i]->setMinimumWidth(widths[i]);
            m_status->addWidget(m_panels[i]);
        } else {
            m_status->addWidget(m_panels[i], 1);
        }
    }
    m_status->setProperty(HelpProperty, HelpContext::NoteArea);
}

// Returns false when the first-use setup is declined, and main then ends. It can run more than
// once: the users menu and its connections are made on the first call only, while the options,
// default date, queue items and recent files are applied again on each call. It clears the current
// user first, before the users menu chooses one.
bool TMainForm::SetupProgram(TDataModule1& dm)
{
    // The users first: the Users menu, then the last user made current.
    m_ws.setCurrentUser(QString());
    if (!m_users) {
        m_users = new UsersMenu(m_ws, dm, m_commands, *menu(Menu::Users), this);
        // Queued: the dialog that ended the program closes before the window does.
        connect(m_users, &UsersMenu::endProgramRequested, this, &QWidget::close, Qt::QueuedConnection);
        // The users menu reports a font size, which goes to the box or to the editing commands
        // through showFontSize.
        connect(m_users, &UsersMenu::fontSizeShown, this, &TMainForm::showFontSize);
        // From now on each change of user applies that user's options again.
        connect(&m_ws, &Workspace::userChanged, this, &TMainForm::applyUserOptions);
    }
    if (!m_users->session().SetupUserMenu())
        return false;
    m_users->session().GetUserName();

    const MainOptions& o = m_ws.options();
    applyUserOptions();
    // Each setup starts with notes dated today, whatever was chosen before.
    m_ws.defaultNoteDate().chooseToday();
    action(Command::DefaultDateToday)->setChecked(true);

    action(Command::PatientDataEncrypted)->setChecked(o.patientDataEncrypted);
    action(Command::FlickerReduction)->setChecked(o.flickerReduction);

    const QueueMode mode = o.queueMode;
    action(Command::QueueOff)->setChecked(mode == QueueMode::Off);
    action(Command::QueueContinuous)->setChecked(mode == QueueMode::Continuous);
    action(Command::QueueNewSheet)->setChecked(mode == QueueMode::NewSheet);
    // The separator and the three queue commands show only when the queue is on; the handler in
    // attachDataModule repeats this whenever the mode changes.
    const bool queueOn = mode != QueueMode::Off;
    m_queueSeparator->setVisible(queueOn);
    for (Command id : {Command::PrintQueue, Command::ClearQueue, Command::TransferQueue})
        action(id)->setVisible(queueOn);

    setHintText(NoTabHint);

    // Loaded before Reopen is rebuilt, so the menu lists them at once, still disabled until the
    // note files exist.
    m_ws.recentFiles().load();
    rebuildReopenMenu();
    // The print queue is loaded from "Queue.rtf" once the note tabs exist (attachDataModule).
    return true;
}

// Connected to userChanged, and also called by SetupProgram and after a restore. It copies the
// current options onto the check items and the hint filter.
void TMainForm::applyUserOptions()
{
    // The size new notes take (users change only while no note is open).
    const MainOptions& o = m_ws.options();
    bool ok = false;
    const int size = o.fontSize.toInt(&ok);
    // For example, a stored "12" shows 12, while "", "abc" or "0" all show 10.
    showFontSize(ok && size > 0 ? size : 10);
    action(Command::AutoTogglePickPanel)->setChecked(o.autoToggle);
    action(Command::ShowHints)->setChecked(o.showHints);
    action(Command::ShowPatientHints)->setChecked(o.showPatientHints);
    m_hints->enabled = o.showHints;
}

// Before createLongLivedWindows there are no editing commands, so the box is written directly;
// after that EditingCommands owns it.
void TMainForm::showFontSize(int size)
{
    if (m_editing)
        m_editing->showFontSize(size);
    else
        m_fontSize->setText(QString::number(size));
}

bool TMainForm::ConfirmPassword()
{
    // Without a users menu, because SetupProgram never ran, there is nothing to confirm and
    // start-up goes on.
    return !m_users || m_users->session().ConfirmPassword();
}

void TMainForm::updateCaption()
{
    // Runs on every activeNoteChanged; the caption rule itself is in FrameRules::windowCaption.
    setWindowTitle(FrameRules::windowCaption(title(), m_ws.noteOpen(), m_ws.noteFile()));
}

// Must follow SetupProgram and come before createLongLivedWindows, which uses m_dm, m_tabs and
// both panes made here. The tabs come first because the recovery keeper and PrintCommands are
// built over them.
void TMainForm::attachDataModule(TDataModule1& dm)
{
    m_dm = &dm;
    m_tabs = new NoteTabs(m_ws, dm, *m_noteTabs, this);
    m_recovery = new NoteRecoveryKeeper(m_ws, dm, *m_tabs, NoteRecovery::defaultFolder(), this);
    m_commands.bind(Command::NewNote, m_tabs, &NoteTabs::FileNewCmdExecute);
    m_commands.bind(Command::CloseActiveTab, m_tabs, &NoteTabs::CloseActiveWindowExecute);
    // A tab close in progress stops the status timer, and its end lets updateStatusTimer start it
    // again.
    connect(m_tabs, &NoteTabs::closingChanged, this, &TMainForm::updateStatusTimer);

    // The pick panel: the patient pane above the diagnosis pane, the macro buttons below.
    m_patientPane = new PatientPane(dm, m_ws, m_pickPanel);
    m_dxPane = new DiagnosisPane(dm, m_pickPanel);
    m_pickLayout->addWidget(m_patientPane);
    m_pickLayout->addWidget(m_dxPane);
    m_dxPane->ComboBoxCatAddStrings();
    // The hook holds dm by reference, and main keeps the data module alive after the window is
    // gone.
    m_dxPane->setPatientFilterHook([&dm] { return dm.kbmTablePatient().filtered(); });
    connect(m_patientPane, &PatientPane::hintRequested, this, &TMainForm::setHintText);
    connect(m_dxPane, &DiagnosisPane::hintRequested, this, &TMainForm::setHintText);
    // Resetting the patient finder also turns the diagnosis filter off.
    connect(m_patientPane, &PatientPane::finderReset, m_dxPane, [this] { m_dxPane->setFilterOn(false); });
    // Focus goes back and forth between the finders: the patient pane asks for the diagnosis
    // finder, and Enter in the diagnosis pane returns to the patient finder.
    connect(m_patientPane, &PatientPane::diagnosisFinderRequested, m_dxPane,
            [this] { m_dxPane->finder()->setFocus(); });
    connect(m_dxPane, &DiagnosisPane::enterPressed, m_patientPane,
            [this] { m_patientPane->finder()->setFocus(); });
    m_commands.bind(Command::AddAPatient, m_patientPane, &PatientPane::addPatient);

    // Printing and the print queue; the queue comes back as "Queue.rtf" left it.
    m_print = new PrintCommands(m_ws, dm, *m_tabs, m_commands,
                                {m_noteTabs, m_patientPane->grid(), this, [this] { return m_dxPane->categoryText(); },
                                 [this] {
                                     // m_pasteForm stays null until createLongLivedWindows, so a
                                     // call made before then does nothing.
                                     if (m_pasteForm)
                                         m_pasteForm->clearAndHide();
                                 }},
                                this);
    // Keeps the queue items visible only while the queue is on, as SetupProgram set them at first.
    connect(m_print, &PrintCommands::queueModeChanged, this, [this](QueueMode mode) {
        const bool on = mode != QueueMode::Off;
        m_queueSeparator->setVisible(on);
        for (Command id : {Command::PrintQueue, Command::ClearQueue, Command::TransferQueue})
            action(id)->setVisible(on);
    });
    // Loaded only now, when the note tabs it works with exist.
    m_print->loadQueue();

    // The macro buttons sit under the presentation list; they work once the run's windows exist.
    auto* buttons = new QWidget(m_pickPanel);
    buttons->setObjectName(QStringLiteral("MacroButtons"));
    buttons->setProperty(HelpProperty, HelpContext::WritingMacros);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_runMacro = new QPushButton(QStringLiteral("&Run Macro"), buttons);
    m_runMacro->setObjectName(QStringLiteral("BtnRunMacro"));
    m_runMacroPart = new QPushButton(QStringLiteral("Run Macro Part"), buttons);
    m_runMacroPart->setObjectName(QStringLiteral("BtnRunMacroPart"));
    row->addWidget(m_runMacro);
    row->addWidget(m_runMacroPart);
    m_pickLayout->addStretch(1); // what is left below a whole row of the grids
    m_pickLayout->addWidget(buttons);

    // The grids grow and shrink by whole rows with the pick panel, the patient grid first.
    m_patientPane->grid()->setFixedHeight(PatientGridDesignHeight);
    m_dxPane->grid()->setFixedHeight(DiagnosisGridDesignHeight);
    // Measured with both grids at their design heights and before the size constraint changes, so
    // this is the height that extraGridRows subtracts from the panel's real height.
    m_pickDesignHeight = m_pickLayout->sizeHint().height();
    // The panel follows the window rather than its contents, down to where both grids are at a
    // header and one row.
    m_pickLayout->setSizeConstraint(QLayout::SetNoConstraint);
    // Ignored vertically, so the panel's height comes from the window's row and not from the
    // fixed-height grids inside it.
    m_pickPanel->setSizePolicy(m_pickPanel->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    m_pickPanel->setMinimumHeight(FrameRules::smallestPickPanelHeight(
        m_pickDesignHeight, PatientGridDesignHeight, DiagnosisGridDesignHeight));
    // Each change in the row counts resizes both grids; gridHeight keeps each grid at least a
    // header and one row high.
    connect(this, &TMainForm::gridRowsChanged, this, [this](FrameRules::GridRows rows) {
        m_patientPane->grid()->setFixedHeight(FrameRules::gridHeight(PatientGridDesignHeight, rows.patient));
        m_dxPane->grid()->setFixedHeight(FrameRules::gridHeight(DiagnosisGridDesignHeight, rows.diagnosis));
    });
    // Reset to zero extra rows, which matches the design heights just set, so applySizeRule emits
    // nothing while the panel is at its design height.
    m_rows = {};
    applySizeRule();
}

// Needs attachDataModule first, since it dereferences m_dm, m_tabs and m_dxPane, and main calls it
// only after a confirmed login. MacroCommands is made before the note files, the patient data
// form, the editing commands and the Insert snippets, because all of them take it.
void TMainForm::createLongLivedWindows()
{
    // In the order of start-up; each is created once and hidden when closed.
    m_pasteForm = new TPasteMacroForm(this); // "Run Selected Macro Part"
    // The diagnosis pane gets this editor on the next line.
    m_editMacro = new TEditMacroForm(*m_dm, m_ws, this);
    m_dxPane->setMacroEditor(m_editMacro);
    m_pickList = new TDlgMenu(this);
    m_macros = new MacroCommands(m_ws, *m_dm, *m_tabs, m_commands,
                                 {m_pickList, m_pasteForm, m_runMacro, m_runMacroPart}, this);
    // Note files: saving, opening old notes and reopening recent ones.
    m_noteFiles = new NoteFiles(m_ws, *m_dm, *m_tabs, m_macros, this);
    m_commands.bind(Command::SaveNote, m_noteFiles, &NoteFiles::FileSave);
    m_commands.bind(Command::SaveAs, m_noteFiles, &NoteFiles::FileSaveAs);
    m_commands.bind(Command::OpenOldNote, m_noteFiles, &NoteFiles::FileOpenCmdExecute);
    m_commands.bind(Command::OpenPatientTabAndNote, m_noteFiles, &NoteFiles::OpenPatientTabAndNote);
    m_ptData = new TFormPtData(m_ws, *m_dm, *m_macros, this); // the patient data form
    m_record = new RecordCommands(m_ws, *m_dm, m_commands, *m_ptData, this, this);
    // While the form is open the selected patient stays put: no other patient in the list, no
    // new patient, no switch to another note tab.
    connect(m_ptData, &TFormPtData::openChanged, this, [this](bool open) {
        m_patientPane->setPatientListEnabled(!open);
        m_commands.setAvailable(Command::AddAPatient, !open);
    });
    // QPointer makes a destroyed form count as not blocking instead of reading a freed object.
    m_tabs->setTabChangeBlocked(
        [form = QPointer<TFormPtData>(m_ptData)] { return form && form->isVisible(); });
    // Every newly opened note has the record controller check its alerts.
    connect(m_tabs, &NoteTabs::newNoteOpened, m_record, &RecordCommands::CheckAlerts);
    m_findDlg = new TFindDlg(*m_dm, this);
    m_replaceDlg = new TFindReplaceDlg(*m_dm, this);
    m_insertForm = new TFormEditInsertMenu(*m_dm, m_ws, this);
    m_editing =
        new EditingCommands(m_ws, m_commands, *m_macros,
                            {m_fontSize, m_patientPane ? m_patientPane->grid() : nullptr, this}, this);
    // Font sizes reported by the tabs now go to the editing commands, which own the box.
    connect(m_tabs, &NoteTabs::fontSizeShown, m_editing, &EditingCommands::showFontSize);
    // The font panel also shows the font the editing commands report, besides the timer's refresh
    // in DisplayKeyState.
    connect(m_editing, &EditingCommands::fontNameShown, m_panels[0], &QLabel::setText);

    // The Insert menu's user commands exist from the start.
    m_snippets = new InsertMenuSnippets(
        *menu(Menu::Insert), m_ws, m_insertForm->logic(),
        [this](int record) { m_macros->InsertMenuItemClick(record); }, this);
    // Filled once now, and again whenever the edit form asks after the user's entries change.
    m_snippets->UpdateMenu();
    connect(m_insertForm, &TFormEditInsertMenu::menuUpdateRequested, m_snippets,
            &InsertMenuSnippets::UpdateMenu);
    // These commands are bound only now, because their handlers use the dialogs made above.
    m_commands.bind(Command::EditInsertMenu, this, &TMainForm::EditInsertMenu1Click);
    m_commands.bind(Command::ImportMacros, this, &TMainForm::ImportMacros1Click);
    m_commands.bind(Command::SearchMacros, this, &TMainForm::SearchMacros1Click);
    m_commands.bind(Command::ReplaceInMacros, this, &TMainForm::ReplaceinMacros1Click);
    m_commands.bind(Command::BackupOrRestore, this, &TMainForm::BackupOrRestore1Click);
}

void TMainForm::EditInsertMenu1Click()
{
    m_insertForm->exec();
}

// The import window lives in an inner block, so it is destroyed before the pane takes the
// presentation list back.
void TMainForm::ImportMacros1Click()
{
    // The diagnosis pane lets go of the presentation list while the import window shows it.
    m_dxPane->setDetached(true);
    {
        TFormImportMacro window(*m_dm, m_ws, this);
        // Categories the import adds reach the diagnosis pane while the window is still open.
        connect(&window, &TFormImportMacro::categoriesAdded, m_dxPane, &DiagnosisPane::addCategories);
        window.exec();
    }
    m_dxPane->setDetached(false);
}

void TMainForm::SearchMacros1Click()
{
    // Shown without blocking, unlike the replace dialog, and raised and activated if it is already
    // open.
    m_findDlg->show();
    m_findDlg->raise();
    m_findDlg->activateWindow();
}

void TMainForm::ReplaceinMacros1Click()
{
    m_replaceDlg->exec();
}

void TMainForm::BackupOrRestore1Click()
{
    runBackupDialog();
}

// Shared by the menu command and FormClose.
void TMainForm::runBackupDialog()
{
    // Without a data module nothing is backed up and no backup date is written.
    if (!m_dm)
        return;
    {
        TBackupDialog dialog(m_ws, *m_dm, this);
        // After a restore the tables were opened afresh: the Insert menu and the options follow.
        connect(&dialog, &TBackupDialog::tablesReloaded, this, [this] {
            if (m_snippets)
                m_snippets->UpdateMenu();
            applyUserOptions();
        });
        // Restores send tablesReloaded while the dialog runs, so the Insert menu and the options
        // are refreshed before it closes.
        dialog.exec();
    }
    // The date is written whether or not anything was backed up: the reminder rests either way.
    writeOption([this] { BackupPlan::recordBackup(m_ws.currentUser(), Clock::current().today()); });
}

bool TMainForm::pickPanelShown() const
{
    // isHidden rather than isVisible, so the result is the panel's own state even while the window
    // itself is not yet shown.
    return !m_pickPanel->isHidden();
}

void TMainForm::setPickPanelShown(bool shown)
{
    m_pickPanel->setVisible(shown);
    // The note tabs are repainted after the panel shows or hides beside them.
    m_noteTabs->update();
}

QLabel* TMainForm::statusPanel(int index) const
{
    // An index outside 0 to 3 gives null instead of reading past the array.
    return index >= 0 && index < 4 ? m_panels[index] : nullptr;
}

void TMainForm::setHintText(const QString& text)
{
    // Panel 3, the one that stretches.
    m_panels[3]->setText(text);
}

// Called when the busy or closing state changes and from FormClose. It starts the timer only if it
// is stopped, so repeated calls do not restart its interval.
void TMainForm::updateStatusTimer()
{
    // m_tabs is null before attachDataModule, so only closing and a running macro count until
    // then.
    const bool rests = m_closing || m_ws.macroRunning() || (m_tabs && m_tabs->closeInProgress());
    if (rests)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

bool TMainForm::statusTimerEnabled() const
{
    return m_timer->isActive();
}

bool TMainForm::hintsEnabled() const
{
    return m_hints->enabled;
}

void TMainForm::DisplayKeyState()
{
    // The font panel changes only when the active editor is a QTextEdit; otherwise it keeps its
    // last text.
    if (const auto* editor = m_ws.activeEditorAs<QTextEdit>())
        m_panels[0]->setText(editor->currentFont().family());
    const KeyLockState locks = m_keyLocks();
    m_panels[1]->setText(FrameRules::capsLockText(locks.capsLock));
    m_panels[2]->setText(FrameRules::numLockText(locks.numLock));
}

void TMainForm::TimerUpdateStatusBar()
{
    // A status bar that cannot be updated is not worth a message.
    try {
        DisplayKeyState();
    } catch (...) {
    }
}

// Walks from widget up through its parents and returns the first help property above 0, or
// Contents when none has one. For example, a focused line edit in the patient pane with no context
// of its own gets the pick panel's context.
int TMainForm::helpContextOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(HelpProperty);
        if (v.isValid() && v.toInt() > 0)
            return v.toInt();
    }
    return HelpContext::Contents;
}

// Runs one option write and shows a MedrovaError as an error message. The change the caller
// already made in m_ws.options stays in memory either way.
void TMainForm::writeOption(const std::function<void()>& write)
{
    try {
        write();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

void TMainForm::PickPanelClick()
{
    QAction* a = action(Command::PickPanel);
    setPickPanelShown(!pickPanelShown());
    a->setText(FrameRules::nextPickPanelCaption(a->text()));
}

void TMainForm::AutoToggleClick()
{
    // The check has already flipped when triggered fires, so isChecked gives the new state.
    const bool on = action(Command::AutoTogglePickPanel)->isChecked();
    m_ws.options().autoToggle = on;
    // Stored per user. A failed write only shows a message.
    writeOption([&] { MainOptions::writeAutoToggle(m_ws.currentUser(), on); });
}

void TMainForm::DefaultDateTodayClick()
{
    action(Command::DefaultDateToday)->setChecked(true);
    m_ws.defaultNoteDate().chooseToday();
}

void TMainForm::DefaultDateSetClick()
{
    // The radio group has already moved the check; it only stays on "Set" after OK.
    const bool wasToday = m_ws.defaultNoteDate().followsToday();
    // If notes follow today and the dialog is cancelled, Today is checked again and the date stays
    // as it was. If a set date was already chosen, Set stays checked during the dialog.
    action(wasToday ? Command::DefaultDateToday : Command::DefaultDateSet)->setChecked(true);
    TChooseDateDialog dialog(Clock::current().today(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_ws.defaultNoteDate().chooseDate(dialog.date());
    action(Command::DefaultDateSet)->setChecked(true);
}

void TMainForm::FlickerReductionClick()
{
    const bool on = action(Command::FlickerReduction)->isChecked();
    m_ws.options().flickerReduction = on;
    // Written without a user, unlike the hint and auto-toggle settings, so one value holds for all
    // users.
    writeOption([&] { MainOptions::writeFlickerReduction(on); });
}

void TMainForm::ShowHintsClick()
{
    const bool on = action(Command::ShowHints)->isChecked();
    m_ws.options().showHints = on;
    // The filter takes the change at once, and hideText removes a tip already showing.
    m_hints->enabled = on;
    if (!on)
        QToolTip::hideText();
    writeOption([&] { MainOptions::writeShowHints(m_ws.currentUser(), on); });
}

void TMainForm::ShowPatientHintsClick()
{
    const bool on = action(Command::ShowPatientHints)->isChecked();
    m_ws.options().showPatientHints = on;
    writeOption([&] { MainOptions::writeShowPatientHints(m_ws.currentUser(), on); });
}

void TMainForm::PtDataEncryptedMenuClick()
{
    const bool on = action(Command::PatientDataEncrypted)->isChecked();
    m_ws.options().patientDataEncrypted = on;
    writeOption([&] { MainOptions::writePatientDataEncrypted(on); });
}

void TMainForm::ScreenBlankerClick()
{
    Prompter& p = Prompter::current();
    p.warning(
        QStringLiteral("If your PC is in public view autominimize < 1 minute\r\nand/or a screen saver with a "
                       "password is suggested."));
    // XDG_CURRENT_DESKTOP picks the settings program; an empty optional means this desktop has no
    // known one.
    const auto command = findScreenSaverSettings(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!command) {
        p.information(
            QStringLiteral("No screen saver settings were found on this desktop. Please set a screen "
                           "lock with a password in your desktop's own settings."));
        return;
    }
    // A program that fails to start gets a message rather than failing silently.
    if (!m_launch(*command))
        p.information(
            QStringLiteral("The screen saver settings (%1) could not be started.").arg(command->program));
}

void TMainForm::ClearMRUClick()
{
    // The empty list is written to disk only at shutdown, by FormClose; the rebuild leaves just
    // Clear MRU in the menu.
    m_ws.recentFiles().clear();
    rebuildReopenMenu();
}

void TMainForm::rebuildReopenMenu()
{
    QMenu* reopen = menu(Menu::Reopen);
    reopen->clear();
    // Entries are "full file name" + patient ID; the menu shows the file-name part.
    const QStringList& entries = m_ws.recentFiles().entries();
    for (const QString& entry : entries) {
        // splitRecentEntry is given a file-existence test. The full entry is kept as the action's
        // data, and only its file part is shown.
        QString name =
            NoteNames::splitRecentEntry(entry, [](const QString& file) { return QFileInfo::exists(file); }).file;
        // Whichever of the two separators comes last counts. For example, "C:\Notes/a\smith.rtf"
        // gives "smith.rtf", and a name with no separator has cut -1, so mid(0) keeps it whole.
        const qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
        name = name.mid(cut + 1);
        // Names wider than 210 pixels lose their middle and keep their start and end.
        QAction* a = reopen->addAction(fontMetrics().elidedText(name, Qt::ElideMiddle, 210));
        a->setData(entry);
        // Disabled before the note files exist and while a macro runs. The menu is rebuilt on each
        // aboutToShow, so this follows the current state.
        a->setEnabled(m_noteFiles != nullptr && !m_ws.macroRunning());
        // The entry is captured by value, so each item reopens its own entry.
        if (m_noteFiles)
            connect(a, &QAction::triggered, m_noteFiles, [this, entry] { m_noteFiles->MRUFileListMRUItemClick(entry); });
    }
    if (!entries.isEmpty())
        reopen->addSeparator();
    reopen->addAction(action(Command::ClearMRU));
}

void TMainForm::ShowHelpClick()
{
    showHelpTopic(HelpContext::Contents);
}

void TMainForm::AboutClick()
{
    TAboutBox about(this);
    about.exec();
}

// Asks the shutdown questions in order and returns true only if the program may end. On any false
// return the scope guard clears m_closing and restarts the status timer, so the program runs on as
// before. A call made while shutdown is already under way returns false at once.
bool TMainForm::FormClose()
{
    if (m_closing)
        return false;
    m_closing = true;
    // Stops the status timer for the rest of shutdown.
    updateStatusTimer();
    auto abandon = qScopeGuard([this] {
        m_closing = false;
        updateStatusTimer();
    });
    // A run still going (its pick list open) ends first: nothing more of it reaches a note, and
    // the notes can be asked about and closed.
    if (m_macros)
        m_macros->stopRun();
    // The patient data form asks about its own pending changes; Cancel keeps the program running.
    if (m_ptData && m_ptData->isVisible() && !m_ptData->close())
        return false;
    // A queue still holding notes is printed, moved or kept first; a choice that fails keeps
    // the program running with nothing lost.
    if (m_print && !m_print->exitHandling())
        return false;
    if (m_dm) {
        // The patient table drops its filter and is refreshed before the backup question and the
        // closing of the tabs.
        Table& patients = m_dm->kbmTablePatient();
        patients.setFiltered(false);
        patients.refresh();
    }
    // Asked only when the backup plan says one is due for the current user today. Declining goes
    // straight on to closing the tabs.
    if (m_dm && BackupPlan::backupDue(m_ws.currentUser(), Clock::current().today())
        && Prompter::current().confirm(QStringLiteral("Do you want to do a backup?")))
        runBackupDialog();
    if (m_tabs) {
        // m_tabs is set only together with m_dm, in attachDataModule, so m_dm is not null here.
        Table& dx = m_dm->kbmTableDx();
        dx.disableControls();
        // The guard turns the controls back on even when closing the tabs is refused and this
        // returns false.
        const auto thaw = qScopeGuard([&dx] { dx.enableControls(); });
        dx.setFiltered(false);
        // If closing the tabs is refused, shutdown stops here and the program keeps running.
        if (!m_tabs->closeAllForShutdown())
            return false;
    }
    // Recent files are the one thing shutdown writes besides the backup date.
    try {
        m_ws.recentFiles().save();
    } catch (const MedrovaError& e) {
        // A failed save only warns, and shutdown goes on.
        Prompter::current().warning(e.text());
    }
    // Without tabs the workspace is told directly that no note is open.
    if (m_tabs)
        m_tabs->vgPageControl1Change();
    else
        m_ws.setActiveNote(false, QString());
    // Every question has been passed, so the guard is dropped: m_closing stays true and the timer
    // stays stopped until the program quits.
    abandon.dismiss();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A second close request while shutdown asks its questions is refused: the first one
    // decides whether the program ends.
    if (m_closing || !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Quitting the event loop lets app.exec return in main, whose finish then shuts down the data
    // module.
    QCoreApplication::quit();
}

// Runs on window resizes and pick panel resizes, and once from attachDataModule. It caps the
// window at the screen's work area and turns the panel's height into extra grid rows, emitting
// only when they change.
void TMainForm::applySizeRule()
{
    if (QScreen* s = screen()) {
        const QRect work = s->availableGeometry();
        setMaximumSize(work.width(), work.height() + 2);
    }
    const FrameRules::GridRows rows = FrameRules::extraGridRows(m_pickPanel->height(), m_pickDesignHeight);
    // Comparing first means a resize that does not cross a whole row leaves the grids alone.
    if (rows.patient != m_rows.patient || rows.diagnosis != m_rows.diagnosis) {
        m_rows = rows;
        Q_EMIT gridRowsChanged(rows);
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, then the size rule runs.
    QMainWindow::resizeEvent(event);
    applySizeRule();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Acts only when the window gains activation; losing it does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_noteTabs->update();
        Q_EMIT activated();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the panel handle its own resize as usual.
    if (watched == m_pickPanel && event->type() == QEvent::Resize) {
        applySizeRule();
        return false;
    }
    // F1 inside an open menu: the item under the cursor, else the menu itself.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // Menus get this filter in addMenu, so F1 pressed inside an open one arrives here.
        if (auto* m = qobject_cast<QMenu*>(watched)) {
            int context = 0;
            // An item with a context of 0 or below falls back to the menu's own context chain.
            if (QAction* a = m->activeAction())
                context = a->property(HelpProperty).toInt();
            if (context <= 0)
                context = helpContextOf(m);
            // Closes this menu and each parent menu above it, stopping at the first parent that is
            // not a menu.
            for (QWidget* w = m; w; w = qobject_cast<QMenu*>(w->parentWidget()))
                static_cast<QMenu*>(w)->close();
            showHelpTopic(context);
            // The key is consumed, so the menu does not act on F1 itself.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
