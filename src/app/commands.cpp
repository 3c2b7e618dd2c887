/*
 * Keeps one QAction per command in arrays indexed by the enum's value, next to a fixed table
 * giving each command its object name and whether a macro run refuses it. An action enters through
 * add or adopt; its enabled state is always recomputed by apply, which combines the command's
 * stored availability with the workspace's macroRunning state. setAvailable changes the first
 * input and the workspace's busyChanged signal changes the second, so both call apply again.
 * Because availability is stored per id, it can be set before the action exists and still takes
 * effect when the action is added.
 */
#include "app/commands.h"

#include "app/workspace.h"

namespace
{
// One row of the table: the command, the object name its action gets, and whether it is disabled
// while a macro runs.
struct Info {
    Command id;
    const char* name;
    bool refusedWhileRunning;
};

// In the order of the enum; checked once below.
constexpr Info Infos[] = {
    {Command::NewNote, "NewNote", true},
    {Command::OpenOldNote, "OpenOldNote", true},
    {Command::OpenPatientTabAndNote, "OpenPatientTabAndNote", true},
    {Command::SaveNote, "SaveNote", true},
    {Command::SaveAs, "SaveAs", true},
    {Command::CloseActiveTab, "CloseActiveTab", true},
    {Command::PrintSetup, "PrintSetup", true},
    {Command::PrintPreview, "PrintPreview", true},
    {Command::Print, "Print", true},
    {Command::PrintQueue, "PrintQueue", true},
    {Command::ClearQueue, "ClearQueue", true},
    {Command::TransferQueue, "TransferQueue", true},
    {Command::ReopenMenu, "ReopenMenu", true},
    {Command::ClearMRU, "ClearMRU", false},
    {Command::Exit, "Exit", false},
    {Command::Undo, "Undo", false},
    {Command::Cut, "Cut", false},
    {Command::Copy, "Copy", false},
    {Command::Paste, "Paste", false},
    {Command::FindAndReplace, "FindAndReplace", true},
    {Command::Bold, "Bold", false},
    {Command::Italic, "Italic", false},
    {Command::Underline, "Underline", false},
    {Command::ChangeCaseMenu, "ChangeCaseMenu", false},
    {Command::LowerCase, "LowerCase", false},
    {Command::UpperCase, "UpperCase", false},
    {Command::SentenceCase, "SentenceCase", false},
    {Command::TitleCase, "TitleCase", false},
    {Command::ToggleCase, "ToggleCase", false},
    {Command::Font, "Font", false},
    {Command::ToggleSubscript, "ToggleSubscript", false},
    {Command::ToggleSuperscript, "ToggleSuperscript", false},
    {Command::InsertMenu, "InsertMenu", true},
    {Command::EditInsertMenu, "EditInsertMenu", true},
    {Command::InsertAgeSex, "AgeSex1", true},
    {Command::InsertAllergies, "Allergies1", true},
    {Command::InsertChronicMedList, "ChronicMedList1", true},
    {Command::InsertDefaultDate, "TodaysDate1", true},
    {Command::InsertFirstLine, "FirstLine1", true},
    {Command::InsertFirstNameProper, "FirstNameProper1", true},
    {Command::InsertInterval, "Interval1", true},
    {Command::InsertPMHx, "PMHx1", true},
    {Command::InsertPMHxFHxSHx, "PMHxFHxSHxfromdata1", true},
    {Command::InsertSurgHospHx, "SurgicalandHospitalizationHistory1", true},
    {Command::UsersMenu, "UsersMenu", true},
    {Command::PickPanel, "PickPanelMenu", false},
    {Command::SpellCheck, "SpellCheck", true},
    {Command::BackupOrRestore, "BackupOrRestore", true},
    {Command::ImportMacros, "ImportMacros", false},
    {Command::SearchMacros, "SearchMacros", false},
    {Command::ReplaceInMacros, "ReplaceInMacros", false},
    {Command::AutoTogglePickPanel, "AutoTogglePickPanel", false},
    {Command::DefaultDateToday, "DefaultDateToday", false},
    {Command::DefaultDateSet, "DefaultDateSet", false},
    {Command::FlickerReduction, "FlickerReduction", false},
    {Command::QueueContinuous, "QueueContinuous", false},
    {Command::QueueNewSheet, "QueueNewSheet", false},
    {Command::QueueOff, "QueueOff", false},
    {Command::ShowPatientHints, "ShowPatientHints", false},
    {Command::ShowHints, "ShowHints", false},
    {Command::ConfigureScreenBlanker, "ConfigureScreenBlanker", false},
    {Command::LoginPassword, "LoginPWMenu", false},
    {Command::PatientDataEncrypted, "PtDataEncryptedMenu", false},
    {Command::ViewAndEdit, "ViewAndEdit", true},
    {Command::AddAPatient, "AddAPatient", true},
    {Command::PediatricImmunizations, "PediatricImmunizations", true},
    {Command::ShowHelp, "ShowHelp", false},
    {Command::About, "About", false},
    {Command::BoldButton, "BoldButton", false},
    {Command::ItalicButton, "ItalicButton", false},
    {Command::UnderlineButton, "UnderlineButton", false},
    {Command::CenterButton, "CenterButton", false},
    {Command::AlignLeftButton, "AlignLeftButton", false},
    {Command::BulletsButton, "BulletsButton", false},
    {Command::ExportPdf, "ExportPdf", true},
};
static_assert(std::size(Infos) == size_t(Command::Count), "every command has its entry");

// Checks at compile time that entry i holds Command(i), so info() can index the table directly. If
// the ExportPdf row were moved up next to Print, entry 9 would hold ExportPdf instead of
// PrintQueue and the build fails here instead of handing back the wrong name or flag.
constexpr bool inEnumOrder()
{
    for (size_t i = 0; i < std::size(Infos); ++i)
        if (Infos[i].id != Command(i))
            return false;
    return true;
}
static_assert(inEnumOrder(), "the entries follow the enum");

// The id must be below Command::Count; Count itself would read past the end of the table.
const Info& info(Command id)
{
    return Infos[size_t(id)];
}
} // namespace

// When a macro run starts or ends, only the added commands that are refused while running need
// their enabled state redone; the others ignore the running state, so they are skipped.
CommandRegistry::CommandRegistry(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace)
{
    connect(&workspace, &Workspace::busyChanged, this, [this] {
        for (size_t i = 0; i < m_actions.size(); ++i)
            if (m_actions[i] && info(Command(i)).refusedWhileRunning)
                apply(Command(i));
    });
}

// Actions made by add have this registry as their parent, so Qt deletes them along with it.
CommandRegistry::~CommandRegistry() = default;

QString CommandRegistry::name(Command id)
{
    return QString::fromLatin1(info(id).name);
}

bool CommandRegistry::refusedWhileRunning(Command id)
{
    return info(id).refusedWhileRunning;
}

// A second add for the same id returns the first action and ignores the new caption and shortcut.
// The new action starts disabled because m_available is zero-initialised, unless setAvailable was
// called earlier.
QAction* CommandRegistry::add(Command id, const QString& caption, const QKeySequence& shortcut)
{
    if (QAction* existing = m_actions[size_t(id)])
        return existing;
    auto* a = new QAction(caption, this);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    adopt(id, a);
    return a;
}

// The assert forbids registering an id twice. The object name comes from the table, not from the
// enum, so InsertAgeSex becomes "AgeSex1". apply then gives the action its enabled state at once.
void CommandRegistry::adopt(Command id, QAction* action)
{
    Q_ASSERT(action && !m_actions[size_t(id)]);
    action->setObjectName(name(id));
    m_actions[size_t(id)] = action;
    apply(id);
}

// The assert only fires in debug builds; in a release build a command that was never added yields
// null.
QAction* CommandRegistry::action(Command id) const
{
    QAction* a = m_actions[size_t(id)];
    Q_ASSERT_X(a, "CommandRegistry::action", "command used before it was added");
    return a;
}

// The flag is stored even before the action exists; apply does nothing then, and add or adopt
// picks the flag up later.
void CommandRegistry::setAvailable(Command id, bool available)
{
    m_available[size_t(id)] = available;
    apply(id);
}

bool CommandRegistry::isAvailable(Command id) const
{
    return m_available[size_t(id)];
}

// Enabled means available and not blocked by a run. During a run an available SaveNote is
// disabled, while Copy stays enabled. An id with no action is left alone.
void CommandRegistry::apply(Command id)
{
    if (QAction* a = m_actions[size_t(id)])
        a->setEnabled(m_available[size_t(id)] &&
                      !(m_workspace.macroRunning() && info(id).refusedWhileRunning));
}
