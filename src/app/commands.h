#pragma once
// The main window's commands by typed id. Menus, the toolbar and shortcuts share one QAction
// per command; a command is available once the part that carries it out has bound itself to
// it, and the commands that could change a running macro's note, editor or patient are off for
// as long as the run lasts.

#include <QAction>
#include <QObject>
#include <array>
#include <functional>

class Workspace;

enum class Command {
    // File
    NewNote,
    OpenOldNote,
    OpenPatientTabAndNote,
    SaveNote,
    SaveAs,
    CloseActiveTab,
    PrintSetup,
    PrintPreview,
    Print,
    PrintQueue,
    ClearQueue,
    TransferQueue,
    ReopenMenu,
    ClearMRU,
    Exit,
    // Edit
    Undo,
    Cut,
    Copy,
    Paste,
    FindAndReplace,
    Bold,
    Italic,
    Underline,
    ChangeCaseMenu,
    LowerCase,
    UpperCase,
    SentenceCase,
    TitleCase,
    ToggleCase,
    Font,
    ToggleSubscript,
    ToggleSuperscript,
    // Insert
    InsertMenu,
    EditInsertMenu,
    InsertAgeSex,
    InsertAllergies,
    InsertChronicMedList,
    InsertDefaultDate,
    InsertFirstLine,
    InsertFirstNameProper,
    InsertInterval,
    InsertPMHx,
    InsertPMHxFHxSHx,
    InsertSurgHospHx,
    // Users, Functions, Program Files
    UsersMenu,
    PickPanel,
    SpellCheck,
    BackupOrRestore,
    ImportMacros,
    SearchMacros,
    ReplaceInMacros,
    // Options
    AutoTogglePickPanel,
    DefaultDateToday,
    DefaultDateSet,
    FlickerReduction,
    QueueContinuous,
    QueueNewSheet,
    QueueOff,
    ShowPatientHints,
    ShowHints,
    ConfigureScreenBlanker,
    LoginPassword,
    PatientDataEncrypted,
    // Patient Data, Help
    ViewAndEdit,
    AddAPatient,
    PediatricImmunizations,
    ShowHelp,
    About,
    // Toolbar format buttons
    BoldButton,
    ItalicButton,
    UnderlineButton,
    CenterButton,
    AlignLeftButton,
    BulletsButton,
    // File, after "Print Pre&view"
    ExportPdf,
    Count
};

class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    explicit CommandRegistry(Workspace& workspace, QObject* parent = nullptr);
    ~CommandRegistry() override;

    // The object name a command's action carries ("NewNote", "InsertMenu", ...).
    static QString name(Command id);
    // Commands a macro run must not meet: they open, close, switch, save, print or rewrite the
    // note, move to another patient or user, or reload the tables.
    static bool refusedWhileRunning(Command id);

    // Creates the command's action (once; it starts unavailable) with its caption and shortcut.
    QAction* add(Command id, const QString& caption, const QKeySequence& shortcut = {});
    // Registers an action made elsewhere (a menu's own action) under an id.
    void adopt(Command id, QAction* action);
    // The action of a command that has been added; never null.
    QAction* action(Command id) const;

    // Binds a handler: the command becomes available and runs `handler` when triggered.
    template <class Receiver, class Handler> QAction* bind(Command id, Receiver* receiver, Handler handler)
    {
        QAction* a = action(id);
        connect(a, &QAction::triggered, receiver, handler);
        setAvailable(id, true);
        return a;
    }
    // A command whose window is not part of the program yet stays visible but unavailable.
    void setAvailable(Command id, bool available);
    bool isAvailable(Command id) const;

private:
    void apply(Command id);

    Workspace& m_workspace;
    std::array<QAction*, size_t(Command::Count)> m_actions{};
    std::array<bool, size_t(Command::Count)> m_available{};
};
