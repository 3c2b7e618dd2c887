#pragma once
// TMainForm: the program's main window, the frame around the note area and the pick panel. It
// lays out the menus, toolbar, status bar, note tabs and panes and wires them to the Workspace,
// which holds the run-time state they share; it runs the shutdown sequence. Nothing outside
// src/app includes this header: panes and controllers get the Workspace, the data module and
// their own widgets, and answer with signals.

#include "app/commands.h"
#include "app/frame_rules.h"
#include "app/key_locks.h"
#include "app/screen_saver.h"
#include "app/workspace.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class DiagnosisPane;
class EditingCommands;
class FontSizeBox;
class InsertMenuSnippets;
class MacroCommands;
class NoteRecoveryKeeper;
class NoteTabs;
class NoteFiles;
class PatientPane;
class PrintCommands;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;
class RecordCommands;
class SingleInstance;
class TDataModule1;
class TDlgMenu;
class TEditMacroForm;
class TFindDlg;
class TFindReplaceDlg;
class TFormEditInsertMenu;
class TFormPtData;
class TPasteMacroForm;
class UsersMenu;

// The main window's menus, for the parts that put their own items into one.
enum class Menu {
    File,
    Reopen,
    Edit,
    ChangeCase,
    Insert,
    Users,
    Functions,
    ProgramFiles,
    Options,
    DefaultNoteDate,
    PrintQueue,
    SecurityOptions,
    PatientData,
    Help,
    Count
};

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the single-instance check under `instanceTitle` (tests pass a name of their own).
    explicit TMainForm(QWidget* parent = nullptr, const QString& instanceTitle = title());
    ~TMainForm() override;
    static QString title() { return QStringLiteral("Medrova"); }

    // False when another instance was running; that one was asked to come to the front and
    // this one must not show itself.
    bool isPrimaryInstance() const;

    // The start-up sequence calls these once each, in this order.
    // Configuration from the settings, the users first (the first-use setup when there are
    // none yet). False when the user ended the program during the setup.
    bool SetupProgram(TDataModule1& dm);
    // The panes and the note tabs over the opened tables.
    void attachDataModule(TDataModule1& dm);
    // The login check: false when the user cancelled it and the program ends, having shown no
    // patient and no presentation.
    bool ConfirmPassword();
    // The long-lived windows, created after the login check, and the commands that use them.
    void createLongLivedWindows();

    // After an unclean end: offers back, each in a tab, the notes that were left open. Returns
    // the number reopened.
    int offerRecoveredNotes();
    NoteRecoveryKeeper* noteRecovery() const { return m_recovery; }

    // The shutdown sequence; false when it was abandoned and the program keeps running.
    bool FormClose();

    Workspace& workspace() { return m_ws; }
    CommandRegistry& commands() { return m_commands; }
    QAction* action(Command id) const { return m_commands.action(id); }
    QMenu* menu(Menu id) const { return m_menus[size_t(id)]; }

    TDataModule1* dataModule() const { return m_dm; }
    NoteTabs* noteTabs() const { return m_tabs; }
    MacroCommands* macroCommands() const { return m_macros; }
    NoteFiles* noteFiles() const { return m_noteFiles; }
    PatientPane* patientPane() const { return m_patientPane; }
    UsersMenu* usersMenu() const { return m_users; }
    DiagnosisPane* diagnosisPane() const { return m_dxPane; }
    TDlgMenu* pickList() const { return m_pickList; }
    TPasteMacroForm* pasteMacroForm() const { return m_pasteForm; }
    TEditMacroForm* editMacroForm() const { return m_editMacro; }
    TFindDlg* findDlg() const { return m_findDlg; }
    TFindReplaceDlg* findReplaceDlg() const { return m_replaceDlg; }
    TFormEditInsertMenu* editInsertMenuForm() const { return m_insertForm; }
    InsertMenuSnippets* insertMenuSnippets() const { return m_snippets; }
    TFormPtData* patientDataForm() const { return m_ptData; }
    RecordCommands* recordCommands() const { return m_record; }
    PrintCommands* printCommands() const { return m_print; }
    QTabWidget* noteTabWidget() const { return m_noteTabs; }
    QPushButton* runMacroButton() const { return m_runMacro; }
    QPushButton* runMacroPartButton() const { return m_runMacroPart; }
    QToolBar* toolBar() const { return m_toolBar; }
    FontSizeBox* fontSizeBox() const { return m_fontSize; }
    EditingCommands* editingCommands() const { return m_editing; }

    // The pick panel. Showing and hiding it leaves the "Hide Pick Panel" caption alone
    // (printing, closing a tab and a macro run do this).
    QWidget* pickPanel() const { return m_pickPanel; }
    bool pickPanelShown() const;
    void setPickPanelShown(bool shown);
    FrameRules::GridRows gridRows() const { return m_rows; }

    // Status bar: panels 0 font, 1 Caps Lock, 2 Num Lock, 3 hints and instructions.
    QLabel* statusPanel(int index) const;
    void setHintText(const QString& text);
    // The 950 ms tick runs unless a macro runs, a tab is being closed or shutdown has begun.
    bool statusTimerEnabled() const;
    void DisplayKeyState();
    void setKeyLockReader(std::function<KeyLockState()> reader) { m_keyLocks = std::move(reader); }
    void setShellLauncher(std::function<bool(const ShellCommand&)> launcher)
    {
        m_launch = std::move(launcher);
    }

    bool hintsEnabled() const;

    // F1: the context number of a widget (its own or the nearest parent's).
    static int helpContextOf(const QWidget* widget);

Q_SIGNALS:
    void gridRowsChanged(FrameRules::GridRows rows);
    void activated();
    // A second instance asked this one to come to the front.
    void raisedByOtherInstance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, Command id, const QString& caption, const QString& shortcut = QString(),
                        const QString& hint = QString(), int help = 0);
    QMenu* addMenu(QMenu* parent, Menu id, const QString& caption, int help);
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void applySizeRule();
    void updateCaption();
    void updateStatusTimer();
    // The check marks and the size box that follow the current user's options.
    void applyUserOptions();
    // The size box shows a size without applying it to the note.
    void showFontSize(int size);

    void PickPanelClick();
    void AutoToggleClick();
    void DefaultDateTodayClick();
    void DefaultDateSetClick();
    void FlickerReductionClick();
    void ShowHintsClick();
    void ShowPatientHintsClick();
    void ScreenBlankerClick();
    void PtDataEncryptedMenuClick();
    void ClearMRUClick();
    void rebuildReopenMenu();
    void ShowHelpClick();
    void AboutClick();
    void EditInsertMenu1Click();
    void ImportMacros1Click();
    void SearchMacros1Click();
    void ReplaceinMacros1Click();
    void BackupOrRestore1Click();
    // The backup dialog, modal; the user's LastBackup becomes today afterwards.
    void runBackupDialog();
    void TimerUpdateStatusBar();
    void writeOption(const std::function<void()>& write);

    Workspace m_ws;
    CommandRegistry m_commands{m_ws};
    std::unique_ptr<SingleInstance> m_instance;
    TDataModule1* m_dm = nullptr;
    NoteTabs* m_tabs = nullptr;
    NoteRecoveryKeeper* m_recovery = nullptr;
    MacroCommands* m_macros = nullptr;
    NoteFiles* m_noteFiles = nullptr;
    UsersMenu* m_users = nullptr;
    PatientPane* m_patientPane = nullptr;
    DiagnosisPane* m_dxPane = nullptr;
    TDlgMenu* m_pickList = nullptr;
    TPasteMacroForm* m_pasteForm = nullptr;
    TEditMacroForm* m_editMacro = nullptr;
    TFindDlg* m_findDlg = nullptr;
    TFindReplaceDlg* m_replaceDlg = nullptr;
    TFormEditInsertMenu* m_insertForm = nullptr;
    InsertMenuSnippets* m_snippets = nullptr;
    TFormPtData* m_ptData = nullptr;
    RecordCommands* m_record = nullptr;
    PrintCommands* m_print = nullptr;
    QPushButton* m_runMacro = nullptr;
    QPushButton* m_runMacroPart = nullptr;

    std::array<QMenu*, size_t(Menu::Count)> m_menus{};
    QToolBar* m_toolBar = nullptr;
    FontSizeBox* m_fontSize = nullptr;
    EditingCommands* m_editing = nullptr;
    QTabWidget* m_noteTabs = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_panels[4] = {};
    QWidget* m_pickPanel = nullptr;
    QVBoxLayout* m_pickLayout = nullptr;
    QAction* m_queueSeparator = nullptr;
    QTimer* m_timer = nullptr;
    FrameRules::GridRows m_rows;
    int m_pickDesignHeight = 412; // the pick panel's height with both grids at their design heights
    std::function<KeyLockState()> m_keyLocks;
    std::function<bool(const ShellCommand&)> m_launch;
    class HintFilter* m_hints = nullptr;
    bool m_closing = false; // shutdown has begun
};
