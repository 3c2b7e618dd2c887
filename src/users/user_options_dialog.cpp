/*
 * Builds the user options dialog, fills it from the stored options of the workspace's current
 * user, and leaves the stored values, the macro file actions and the outcomes of Save and Cancel
 * to a UserOptionsEditor. The constructor lays out the controls, connects the buttons and calls
 * load. collect reads the controls back in the same order load wrote them, so the Checks table,
 * m_checks and the flag arrays in load and collect must keep one order. The editor reports macro
 * file changes through macroFilesChanged, which refills the list. After a successful save the
 * workspace reloads its options, and an open note editor takes the new default font. On the first
 * show the editor may ask for a new macro file to be made.
 */
#include "users/user_options_dialog.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "platform/note_editor.h"
#include "platform/paths.h"
#include "platform/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// A dynamic property name. Any widget holding a positive value under it gives the F1 topic for
// itself and for every widget inside it.
const char* const HelpProperty = "helpContext";

// key is both the checkbox's object name and its Main.ini key.
struct Check {
    const char* key;
    const char* caption;
};
// In the order of UserOptions' flags.
constexpr Check Checks[] = {{"PageInHeader", "Page # in header"}, {"DateInHeader", "Date in header"},
                            {"DateInFooter", "Date in footer"},   {"PageInFooter", "Page # in footer"},
                            {"SkipHeader", "Skip p1 Header"},     {"SkipFooter", "Skip p1 Footer"},
                            {"FullHeader", "Full Header"}};
// The index order, top, left, bottom and right, is shared with m_margins, load and collect.
constexpr const char* MarginKeys[] = {"TopMargin", "LeftMargin", "BottomMargin", "RightMargin"};
constexpr const char* MarginLabels[] = {"Top Margin\nIn Inches", "Left Margin\nIn Inches",
                                        "Bottom Margin\nIn Inches", "Right Margin\nIn Inches"};

// Duplicates are removed first. The sort uses the same case-free comparison that load uses after
// it adds a stored font that is missing.
QStringList installedFonts()
{
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return families;
}
} // namespace

TFormUserOptions::TFormUserOptions(Workspace& workspace, TDataModule1& dm, bool setupRunning, QWidget* parent)
    : QDialog(parent), m_ws(workspace), m_editor(dm, workspace.currentUser(), setupRunning)
{
    setObjectName(QStringLiteral("FormUserOptions"));
    setWindowTitle(m_editor.title());
    setModal(true);
    setProperty(HelpProperty, HelpContext::UserOptions);
    // The editor calls this with the name to select whenever it changes the macro files, and the
    // list is rebuilt from the directory.
    m_editor.macroFilesChanged = [this](const QString& select) { fillMacroFiles(select); };

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The left column gets three parts of the spare width and the right column gets two.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    // Note folder.
    left->addWidget(new QLabel(QStringLiteral("Default Folder Path For User's Notes:"), this));
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("NoteFolder"));
    auto* pickFolder = new QPushButton(QStringLiteral("Select Default Note Folder"), this);
    pickFolder->setObjectName(QStringLiteral("SelectFolderButton"));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(pickFolder);
    left->addLayout(folderRow);

    // Font and size.
    auto* fontGrid = new QGridLayout;
    fontGrid->addWidget(new QLabel(QStringLiteral("Default Font"), this), 0, 0);
    fontGrid->addWidget(new QLabel(QStringLiteral("Default Font Size"), this), 0, 1);
    m_fonts = new QComboBox(this);
    m_fonts->setObjectName(QStringLiteral("FontList"));
    m_fonts->setMaxVisibleItems(20);
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("FontSize"));
    // The same range that UserOptions::read clamps to, so every stored size that is read fits the
    // box.
    m_size->setRange(UserOptions::MinFontSize, UserOptions::MaxFontSize);
    // Sizes are chosen with the arrows only.
    if (auto* text = m_size->findChild<QLineEdit*>())
        text->setReadOnly(true);
    fontGrid->addWidget(m_fonts, 1, 0);
    fontGrid->addWidget(m_size, 1, 1);
    m_sample = new QLabel(QStringLiteral("AaBbYyZz 0123"), this);
    m_sample->setObjectName(QStringLiteral("FontSample"));
    m_sample->setFrameShape(QFrame::StyledPanel);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(36);
    fontGrid->addWidget(m_sample, 2, 0, 1, 2);
    fontGrid->setColumnStretch(0, 1);
    left->addLayout(fontGrid);

    // Margins.
    auto* marginGrid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(MarginKeys[i]));
        box->setLocale(QLocale::c()); // the box's text is what Main.ini stores
        // The range and the two decimals match marginText, so a stored "0.50" shows as 0.50 and is
        // saved the same way.
        box->setRange(0.0, UserOptions::MaxMargin);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        auto* label = new QLabel(QString::fromLatin1(MarginLabels[i]), this);
        label->setBuddy(box);
        // Two rows per pair. i=0 puts its label at row 0, column 0 and its box at row 1; i=1 uses
        // column 1; i=2 and i=3 use rows 2 and 3.
        marginGrid->addWidget(label, (i / 2) * 2, i % 2);
        marginGrid->addWidget(box, (i / 2) * 2 + 1, i % 2);
        m_margins[i] = box;
    }
    left->addLayout(marginGrid);

    // Header and footer.
    auto* checks = new QGridLayout;
    for (int i = 0; i < int(std::size(Checks)); ++i) {
        auto* c = new QCheckBox(QString::fromLatin1(Checks[i].caption), this);
        c->setObjectName(QString::fromLatin1(Checks[i].key));
        // Columns of four: i=0 to 3 fill column 0, rows 0 to 3, and i=4 to 6 fill column 1, rows 0
        // to 2.
        checks->addWidget(c, i % 4, i / 4);
        // Appended in the order of Checks, which is the order load and collect use by index.
        m_checks << c;
    }
    left->addLayout(checks);
    left->addStretch();

    // Backup interval.
    right->addWidget(new QLabel(QStringLiteral("Days Between Backups"), this));
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("BackupInterval"));
    // The same range that read clamps BackupInterval to.
    m_interval->setRange(1, UserOptions::MaxBackupInterval);
    m_interval->setMaximumWidth(120);
    right->addWidget(m_interval);

    // Macro file.
    auto* group = new QGroupBox(QStringLiteral("User Default Macro File"), this);
    group->setObjectName(QStringLiteral("MacroFileGroup"));
    // With this property, F1 pressed in the list or in the New and Delete buttons shows the macro
    // file topic.
    group->setProperty(HelpProperty, HelpContext::MacroFiles);
    auto* groupLayout = new QVBoxLayout(group);
    m_files = new QListWidget(group);
    m_files->setObjectName(QStringLiteral("MacroFileList"));
    groupLayout->addWidget(m_files);
    auto* fileButtons = new QHBoxLayout;
    auto* newFile = new QPushButton(QStringLiteral("New"), group);
    newFile->setObjectName(QStringLiteral("NewButton"));
    auto* deleteFile = new QPushButton(QStringLiteral("Delete"), group);
    deleteFile->setObjectName(QStringLiteral("DeleteButton"));
    fileButtons->addWidget(newFile);
    fileButtons->addWidget(deleteFile);
    groupLayout->addLayout(fileButtons);
    right->addWidget(group, 1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save Options"), this);
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &TFormUserOptions::SaveOptionsClick);
    connect(cancel, &QPushButton::clicked, this, &TFormUserOptions::CancelClick);
    connect(pickFolder, &QPushButton::clicked, this, &TFormUserOptions::SelectFolderClick);
    connect(newFile, &QPushButton::clicked, this, &TFormUserOptions::NewMacroFileClick);
    connect(deleteFile, &QPushButton::clicked, this, &TFormUserOptions::DeleteMacroFileClick);
    connect(m_fonts, &QComboBox::currentTextChanged, this, &TFormUserOptions::showFontSample);
    // Both the font and the size redraw the sample.
    connect(m_size, &QSpinBox::valueChanged, this, &TFormUserOptions::showFontSample);

    // F1: the macro file group's topic inside it, the dialog's elsewhere.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // Walks up from the focused widget, and the first widget with a positive property wins. The
    // walk stops before the dialog itself, so the dialog's own property is never read and the
    // default topic stands in for it. With focus in the macro file list, the group supplies
    // MacroFiles.
    connect(help, &QAction::triggered, this, [this] {
        int context = HelpContext::UserOptions;
        for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
            if (w->property(HelpProperty).toInt() > 0) {
                context = w->property(HelpProperty).toInt();
                break;
            }
        showHelpTopic(context);
    });
    // The action is added to the dialog so its F1 shortcut works while the dialog's window is
    // active.
    addAction(help);

    // The controls are loaded only here; showEvent relies on that.
    load();
}

QCheckBox* TFormUserOptions::checkBox(const QString& key) const
{
    // The lookup is by object name, which is the Main.ini key. An unknown key gives nullptr.
    for (QCheckBox* c : m_checks)
        if (c->objectName() == key)
            return c;
    return nullptr;
}

QPushButton* TFormUserOptions::button(const QString& objectName) const
{
    // findChild searches the whole tree, so buttons inside the group box, such as "NewButton", are
    // found too.
    return findChild<QPushButton*>(objectName);
}

void TFormUserOptions::load()
{
    const UserOptions o = m_editor.stored();
    m_folder->setText(o.noteFolder);
    // A stored font that is not installed stays in the list, so that saving keeps it.
    QStringList fonts = installedFonts();
    // The case-free test keeps a stored "arial" from being added next to the installed "Arial".
    if (!fonts.contains(o.fontName, Qt::CaseInsensitive)) {
        fonts << o.fontName;
        std::sort(fonts.begin(), fonts.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    m_fonts->clear();
    m_fonts->addItems(fonts);
    // MatchFixedString ignores letter case, so a stored "arial" selects "Arial".
    m_fonts->setCurrentIndex(m_fonts->findText(o.fontName, Qt::MatchFixedString));
    m_size->setValue(o.fontSize);
    const double margins[4] = {o.topMargin, o.leftMargin, o.bottomMargin, o.rightMargin};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
    // Listed in the order of Checks, to match m_checks.
    const bool flags[] = {o.pageInHeader, o.dateInHeader, o.dateInFooter, o.pageInFooter,
                          o.skipHeader,   o.skipFooter,   o.fullHeader};
    for (int i = 0; i < m_checks.size(); ++i)
        m_checks[i]->setChecked(flags[i]);
    m_interval->setValue(o.backupInterval);
    fillMacroFiles(m_editor.currentMacroFile());
    // Draws the sample again once every value is in place.
    showFontSample();
}

void TFormUserOptions::fillMacroFiles(const QString& select)
{
    m_files->clear();
    m_files->addItems(MacroFiles::list());
    // The match ignores letter case, so "dx.DXM" selects "Dx.dxm". With no match nothing is
    // selected, and selectedMacroFile then returns an empty name.
    const auto found = m_files->findItems(select, Qt::MatchFixedString);
    m_files->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    if (found.isEmpty())
        m_files->clearSelection();
}

QString TFormUserOptions::selectedMacroFile() const
{
    const auto selected = m_files->selectedItems();
    // An empty name reaches the editor's save when no row is selected.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TFormUserOptions::showFontSample()
{
    // A family that is not installed is shown in whatever font Qt substitutes for it.
    QFont f(m_fonts->currentText());
    f.setPointSize(m_size->value());
    m_sample->setFont(f);
}

UserOptions TFormUserOptions::collect() const
{
    // Every field is overwritten below, so no stored value carries through.
    UserOptions o;
    o.noteFolder = m_folder->text();
    o.fontName = m_fonts->currentText();
    o.fontSize = m_size->value();
    o.topMargin = m_margins[0]->value();
    o.leftMargin = m_margins[1]->value();
    o.bottomMargin = m_margins[2]->value();
    o.rightMargin = m_margins[3]->value();
    // Pointers in the order of Checks, matching m_checks.
    bool* flags[] = {&o.pageInHeader, &o.dateInHeader, &o.dateInFooter, &o.pageInFooter,
                     &o.skipHeader,   &o.skipFooter,   &o.fullHeader};
    for (int i = 0; i < m_checks.size(); ++i)
        *flags[i] = m_checks[i]->isChecked();
    o.backupInterval = m_interval->value();
    return o;
}

void TFormUserOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The controls were loaded when the dialog was made; loading them again on every
    // activation would throw away what the user changed whenever a message box closed.
    if (m_activated)
        return;
    m_activated = true;
    // The zero-delay timer runs after the show has finished. isVisible skips the question if the
    // dialog closed before the timer fired.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && m_editor.askForOwnMacroFile())
            NewMacroFileClick();
    });
}

void TFormUserOptions::SaveOptionsClick()
{
    const UserOptions o = collect();
    // When the editor refuses, the dialog stays open with the user's values as they were.
    if (!m_editor.save(o, selectedMacroFile()))
        return;
    m_ws.reloadOptions();
    // fontSizeShown is emitted whenever a note is open. The font is only applied when the active
    // editor is a NoteEditor, because activeEditorAs otherwise gives null.
    if (m_ws.noteOpen()) {
        if (auto* editor = m_ws.activeEditorAs<NoteEditor>()) {
            editor->setDefaultFontName(o.fontName);
            editor->setDefaultFontSize(o.fontSize);
        }
        Q_EMIT fontSizeShown(o.fontSize);
    }
    accept();
}

void TFormUserOptions::CancelClick()
{
    // The editor decides. StaysOpen keeps the dialog open, and EndsProgram sets m_ended before the
    // dialog closes.
    switch (m_editor.cancel()) {
    case UserOptionsEditor::CancelResult::StaysOpen:
        return;
    case UserOptionsEditor::CancelResult::EndsProgram:
        m_ended = true;
        break;
    case UserOptionsEditor::CancelResult::Closes:
        break;
    }
    // This calls the base class, because the override would loop back into CancelClick.
    QDialog::reject();
}

// Escape calls reject, so it reaches the editor's cancel rule like the Cancel button does.
void TFormUserOptions::reject()
{
    CancelClick();
}

void TFormUserOptions::SelectFolderClick()
{
    // When the text cannot be turned into a local path, the folder picker starts with no folder.
    const QString initial = Paths::toLocal(m_folder->text()).value_or(QString());
    const auto folder = Prompter::current().folderName(QStringLiteral("Select Default Note Folder"), initial);
    // A cancelled or empty choice leaves the box unchanged.
    if (!folder || folder->isEmpty())
        return;
    // Native separators and a trailing separator give the stored shape, for example "C:/Notes"
    // becomes "C:\Notes\" on Windows.
    QString path = QDir::toNativeSeparators(*folder);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    m_folder->setText(path);
}

void TFormUserOptions::NewMacroFileClick()
{
    const UserOptionsEditor::NewResult result = m_editor.newMacroFile();
    if (!result.changed)
        return;
    // Selects the editor's current macro file in the refilled list.
    fillMacroFiles(m_editor.currentMacroFile());
    // The import request is emitted only after the list shows the new file.
    if (result.importRequested)
        Q_EMIT importMacrosRequested();
}

void TFormUserOptions::DeleteMacroFileClick()
{
    // The list is refilled only if the editor calls macroFilesChanged.
    m_editor.deleteMacroFile(selectedMacroFile());
}
