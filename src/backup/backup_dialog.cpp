/*
 * Runs the backup and restore dialog: the backup page's choices become a file list through
 * BackupPlan, and the restore page lists the *.bck archives of a folder with the title and files
 * of the one selected. Each start hands a request to the one ArchiveJob, routes its end to the
 * matching handler through listenToJob and locks the dialog with setRunning; while locked, the
 * choices are disabled, the close button cancels and the window will not close. A restore first
 * closes the register's tables and keeps a copy of what it will replace; its end handler reloads
 * the options and reopens the tables.
 */
#include "backup/backup_dialog.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "store/data_module.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Radio buttons given the same parent box are mutually exclusive, which is how each group box
// keeps exactly one choice.
QRadioButton* radio(const QString& text, const char* name, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}
} // namespace

TBackupDialog::TBackupDialog(Workspace& ws, TDataModule1& dm, QWidget* parent)
    : QDialog(parent), m_ws(ws), m_dm(dm)
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(QStringLiteral("Backup or Restore"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->addTab(buildBackupPage(), QStringLiteral("Backup"));
    m_pages->addTab(buildRestorePage(), QStringLiteral("Restore"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ProgressLabel"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    m_close->setAutoDefault(false);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BtnHelp"));
    m_help->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &TBackupDialog::CloseClick);
    connect(m_help, &QPushButton::clicked, this, &TBackupDialog::HelpClick);
    auto* f1 = new QAction(this); // F1 opens the page's topic, as the help button does
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    connect(f1, &QAction::triggered, this, &TBackupDialog::HelpClick);
    addAction(f1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_label, 1);
    buttons->addWidget(m_help);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // Called by ArchiveJob on the dialog's thread while its worker waits; Cancel stops the run.
    m_job.needDisk = [](int disk) {
        return Prompter::current().message(MessageType::Information, Buttons::OkCancel,
                                           BackupPlan::nextDiskText(disk)) == Answer::Ok;
    };
    // This connection lasts only until the first start: listenToJob disconnects and reconnects
    // progress for each run.
    connect(&m_job, &ArchiveJob::progress, this, &TBackupDialog::onProgress);

    // Setting the folder lists its archives at once, so the restore page opens showing the program
    // directory's archives.
    setArchiveFolder(ProgramDir::path());
    // Sets the start buttons and the target path controls before the dialog is first shown.
    updateEnabling();
    resize(780, 560);
}

TBackupDialog::~TBackupDialog() = default;

QWidget* TBackupDialog::buildBackupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("BackupPage"));
    auto* what = new QGroupBox(QStringLiteral("Choose What To Backup"), page);
    m_allMacros = radio(QStringLiteral("All Users' Macros"), "AllUsersMacros", what);
    m_userMacros = radio(QStringLiteral("Current User's Macros"), "CurrentUserMacros", what);
    m_noMacros = radio(QStringLiteral("No User Macros"), "NoUserMacros", what);
    m_config = new QCheckBox(QStringLiteral("Program Configuration"), what);
    m_config->setObjectName(QStringLiteral("ProgramConfiguration"));
    m_ptData = new QCheckBox(QStringLiteral("Patient Specific Data"), what);
    m_ptData->setObjectName(QStringLiteral("PatientSpecificData"));
    auto* whatLayout = new QVBoxLayout(what);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_allMacros, m_userMacros, m_noMacros, m_config, m_ptData})
        whatLayout->addWidget(w);
    whatLayout->addStretch(1);
    // Defaults: everything is backed up, all selected files, compressed.
    m_allMacros->setChecked(true);
    m_config->setChecked(true);
    m_ptData->setChecked(true);

    auto* mode = new QGroupBox(QStringLiteral("Backup Mode"), page);
    m_allFiles = radio(QStringLiteral("All Selected Files"), "AllSelectedFiles", mode);
    m_changedFiles = radio(QStringLiteral("Only Changed Files"), "OnlyChangedFiles", mode);
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(m_allFiles);
    modeLayout->addWidget(m_changedFiles);
    modeLayout->addStretch(1);
    m_allFiles->setChecked(true);

    m_compress = new QCheckBox(QStringLiteral("Compress"), page);
    m_compress->setObjectName(QStringLiteral("Compress"));
    m_compress->setChecked(true);
    m_startBackup = new QPushButton(QStringLiteral("Start &Backup"), page);
    m_startBackup->setObjectName(QStringLiteral("BtnBackup"));
    m_startBackup->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(mode);
    right->addWidget(m_compress);
    right->addStretch(1);
    right->addWidget(m_startBackup);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(what, 1);
    layout->addLayout(right);

    // Each change of what is backed up re-tests, through BackupPlan::startEnabled, whether
    // anything is chosen.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_allMacros, m_userMacros, m_noMacros, m_config, m_ptData})
        connect(b, &QAbstractButton::toggled, this, &TBackupDialog::updateEnabling);
    connect(m_startBackup, &QPushButton::clicked, this, &TBackupDialog::BtnBackupClick);
    return page;
}

QWidget* TBackupDialog::buildRestorePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("RestorePage"));
    m_archiveFolder = new QLineEdit(page);
    m_archiveFolder->setObjectName(QStringLiteral("ArchiveFolder"));
    m_browseArchives = new QPushButton(QStringLiteral("..."), page);
    m_browseArchives->setObjectName(QStringLiteral("BtnBrowseArchives"));
    m_browseArchives->setAutoDefault(false);
    m_archives = new QListWidget(page);
    m_archives->setObjectName(QStringLiteral("Archives"));
    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("ArchiveTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_content = new QLabel(page);
    m_content->setObjectName(QStringLiteral("ArchiveContent"));
    m_files = new QListWidget(page);
    m_files->setObjectName(QStringLiteral("ArchiveFiles"));

    auto* mode = new QGroupBox(QStringLiteral("Restore mode"), page);
    m_modeAll = radio(QStringLiteral("All"), "ModeAll", mode);
    m_modeNoOverwrite = radio(QStringLiteral("No Overwrite"), "ModeNoOverwrite", mode);
    m_modeNewer = radio(QStringLiteral("Newer"), "ModeNewer", mode);
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(m_modeAll);
    modeLayout->addWidget(m_modeNoOverwrite);
    modeLayout->addWidget(m_modeNewer);
    m_modeAll->setChecked(true);

    auto* path = new QGroupBox(QStringLiteral("Restore path"), page);
    m_originalPath = radio(QStringLiteral("Original path (overwrite original files)"), "OriginalPath", path);
    m_otherPath = radio(QStringLiteral("Other path:"), "OtherPath", path);
    // The other path starts as the program directory and stays disabled until "Other path" is
    // picked.
    m_targetPath = new QLineEdit(native(QDir::cleanPath(ProgramDir::path())), path);
    m_targetPath->setObjectName(QStringLiteral("TargetPath"));
    m_browseTarget = new QPushButton(QStringLiteral("..."), path);
    m_browseTarget->setObjectName(QStringLiteral("BtnBrowseTarget"));
    m_browseTarget->setAutoDefault(false);
    auto* other = new QHBoxLayout;
    other->addWidget(m_otherPath);
    other->addWidget(m_targetPath, 1);
    other->addWidget(m_browseTarget);
    auto* pathLayout = new QVBoxLayout(path);
    pathLayout->addWidget(m_originalPath);
    pathLayout->addLayout(other);
    m_originalPath->setChecked(true);

    m_restore = new QPushButton(QStringLiteral("&Restore"), page);
    m_restore->setObjectName(QStringLiteral("BtnRestore"));
    m_restore->setAutoDefault(false);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Folder:"), page));
    folderRow->addWidget(m_archiveFolder, 1);
    folderRow->addWidget(m_browseArchives);
    auto* right = new QVBoxLayout;
    right->addWidget(m_title);
    right->addWidget(m_content);
    right->addWidget(m_files, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_archives, 2);
    top->addLayout(right, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mode);
    bottom->addStretch(1);
    bottom->addWidget(m_restore);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(folderRow);
    layout->addLayout(top, 1);
    layout->addWidget(path);
    layout->addLayout(bottom);

    // The list is re-read when Return is pressed or the field loses focus, not at each keystroke.
    connect(m_archiveFolder, &QLineEdit::editingFinished, this, &TBackupDialog::listArchives);
    connect(m_browseArchives, &QPushButton::clicked, this, [this] {
        if (auto folder = Prompter::current().folderName(QStringLiteral("Archives"), m_archiveFolder->text()))
            setArchiveFolder(*folder);
    });
    connect(m_archives, &QListWidget::currentRowChanged, this, &TBackupDialog::showArchive);
    connect(m_originalPath, &QRadioButton::toggled, this, &TBackupDialog::updateEnabling);
    connect(m_browseTarget, &QPushButton::clicked, this, [this] {
        const QString typed = m_targetPath->text().trimmed();
        // The folder dialog opens at the typed folder when it exists, otherwise at the program
        // directory.
        const QString start = QFileInfo(typed).isDir() ? typed : ProgramDir::path();
        if (auto folder = Prompter::current().folderName(QStringLiteral("Restore to"), start))
            m_targetPath->setText(native(*folder));
    });
    connect(m_restore, &QPushButton::clicked, this, &TBackupDialog::BtnRestoreClick);
    return page;
}

BackupPlan::Choices TBackupDialog::choices() const
{
    BackupPlan::Choices c;
    // The macro radio buttons are exclusive, so at most one is checked; with neither of the first
    // two checked the plan backs up no macros.
    c.macros = m_allMacros->isChecked()    ? BackupPlan::Macros::AllUsers
               : m_userMacros->isChecked() ? BackupPlan::Macros::CurrentUser
                                           : BackupPlan::Macros::None;
    c.configuration = m_config->isChecked();
    c.patientData = m_ptData->isChecked();
    c.onlyChanged = m_changedFiles->isChecked();
    c.compress = m_compress->isChecked();
    return c;
}

void TBackupDialog::updateEnabling()
{
    // While a run goes every start and browse control is off; the target path is usable only with
    // "Other path" chosen, and both start buttons need the backup choices to select something.
    const bool running = m_job.isRunning();
    const bool any = BackupPlan::startEnabled(choices());
    m_startBackup->setEnabled(any && !running);
    m_restore->setEnabled(any && !running);
    const bool other = m_otherPath->isChecked();
    m_targetPath->setEnabled(other && !running);
    m_browseTarget->setEnabled(other && !running);
    m_browseArchives->setEnabled(!running);
}

void TBackupDialog::setArchiveFolder(const QString& folder)
{
    m_archiveFolder->setText(native(QDir::cleanPath(folder)));
    listArchives();
}

void TBackupDialog::listArchives()
{
    // The selected archive is remembered by name so that a re-listing, for instance after a
    // backup, keeps it selected while the file is still there.
    const QString keep = m_archives->currentItem() ? m_archives->currentItem()->text() : QString();
    // Blocking the list's signals stops clear and addItem from calling showArchive at each change;
    // it is called once at the end instead.
    const QSignalBlocker block(m_archives);
    m_archives->clear();
    const QDir dir(QDir::fromNativeSeparators(m_archiveFolder->text().trimmed()));
    // Only files ending in .bck, in name order; a folder that does not exist gives an empty list.
    for (const QString& name : dir.entryList({QStringLiteral("*.bck")}, QDir::Files, QDir::Name))
        m_archives->addItem(name);
    const auto found = m_archives->findItems(keep, Qt::MatchExactly);
    if (!found.isEmpty())
        m_archives->setCurrentItem(found.first());
    showArchive();
}

void TBackupDialog::showArchive()
{
    // The panes are cleared first so that no selection or a failed read never leaves the previous
    // archive's details showing.
    m_title->clear();
    m_content->clear();
    m_files->clear();
    QListWidgetItem* item = m_archives->currentItem();
    if (!item)
        return;
    const QString path =
        QDir(QDir::fromNativeSeparators(m_archiveFolder->text().trimmed())).filePath(item->text());
    TBackupFile file; // its errors are shown as they come
    const std::optional<ArchiveContents> contents = file.ReadArchiveContents(path);
    if (!contents)
        return;
    m_title->setText(contents->title);
    m_content->setText(BackupPlan::contentLine(*contents));
    m_files->addItems(BackupPlan::fileLines(*contents));
}

void TBackupDialog::setRunning(bool running)
{
    // Each setRunning(true) pushes one override cursor and each setRunning(false) pops one, so
    // calls must come in pairs.
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_progress->setValue(0);
    m_progress->setVisible(running);
    if (!running)
        m_label->clear();
    // While a run goes, the close button cancels it instead of closing.
    m_close->setText(running ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    // Locks every choice on both pages; updateEnabling then sets the start buttons, the target
    // path and the browse buttons, which depend on more than the run.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_allMacros, m_userMacros, m_noMacros, m_config, m_ptData, m_allFiles, m_changedFiles,
             m_compress, m_archives, m_archiveFolder, m_modeAll, m_modeNoOverwrite, m_modeNewer,
             m_originalPath, m_otherPath})
        w->setEnabled(!running);
    updateEnabling();
}

void TBackupDialog::onProgress(const QString& fileName, int percent)
{
    m_progress->setValue(percent);
    m_label->setText(BackupPlan::progressLabel(fileName, percent));
}

// ---- backup ------------------------------------------------------------------------------

bool TBackupDialog::offerErase(const QString& archivePath, QChar drive)
{
    // Only when the last run since the dialog opened moved more bytes than this drive has free
    // and the disk itself is short of a volume.
    const QStorageInfo current(ProgramDir::path());
    // A drive with no folder skips the check and the backup goes on.
    const auto folder = Paths::driveFolder(drive);
    if (!folder)
        return true;
    const QStorageInfo disk(*folder);
    // Example: the last run saw 900 MB, the program's drive has 300 MB free and the disk has less
    // free than RemovableVolumeSize, so the erase question appears; with 1 GB free on the
    // program's drive it does not.
    if (m_previousTotal <= current.bytesAvailable() ||
        disk.bytesAvailable() >= BackupPlan::RemovableVolumeSize)
        return true;
    const Answer a = Prompter::current().message(
        MessageType::Warning, Buttons::OkCancel,
        QStringLiteral(
            "The Disc does not have enough free space, click \"OK\" to erase the disc or \"Cancel\" if "
            "you will insert an empty disk then try again"));
    // Cancel stops this backup so that another disk can be inserted; the caller returns without
    // starting a run.
    if (a != Answer::Ok)
        return false;
    // Erasing takes the earlier archives off the disk, never anything else that is on it.
    const QDir root(*folder);
    const QString chosen = QFileInfo(archivePath).fileName();
    for (const QFileInfo& f : root.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Matches names ending in .bck or three digits, in any case: on a disk holding a.bck,
        // a.001 and notes.txt with b.bck chosen, a.bck and a.001 are removed and notes.txt stays;
        // a file named like the chosen archive is left alone.
        static const QRegularExpression volume(QStringLiteral("\\.(bck|\\d{3})$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (volume.match(f.fileName()).hasMatch() && f.fileName() != chosen)
            QFile::remove(f.absoluteFilePath());
    }
    return true;
}

void TBackupDialog::BtnBackupClick()
{
    // Guards against a second start, and against a click arriving when nothing is chosen.
    if (m_job.isRunning())
        return;
    const BackupPlan::Choices c = choices();
    if (!BackupPlan::startEnabled(c))
        return;
    Prompter& p = Prompter::current();
    // The register's latest changes may still be on their way into its file: they go in first.
    try {
        m_dm.finishSaves();
    } catch (const MedrovaError& e) {
        p.error(e.text());
        return;
    }
    const BackupPlan::FileList list = BackupPlan::backupFiles(c, m_dm.macroFileName);
    // With only changed files asked for, a probe using the same flag store lists what would be
    // written; an empty list is reported at once, before any file name is asked.
    if (c.onlyChanged) {
        TBackupFile probe;
        probe.BackupMode = bmIncremental;
        probe.ArchiveFlagStorePath = m_flagStore;
        if (probe.ListFiles(list.paths).isEmpty()) {
            p.information(BackupPlan::backupResultText(false, 0, true, 0, list.missing));
            return;
        }
    }
    const QString title = BackupPlan::archiveTitle(c, m_dm.macroFileName, Clock::current().today());
    FileDialogRequest request;
    request.caption = QStringLiteral("Create Backup");
    request.folder = ProgramDir::path();
    request.fileName = title;
    request.filter = QStringLiteral("Backup archives (*.bck)");
    request.defaultSuffix = QStringLiteral("bck");
    const std::optional<QString> chosen = p.saveFileName(request);
    // A cancelled or blank name ends here with nothing started.
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString archive = QDir::fromNativeSeparators(chosen->trimmed());
    // A name without a suffix gets .bck; a name with any other suffix keeps it.
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".bck");

    ArchiveJob::BackupRequest r;
    r.files = list.paths;
    r.archivePath = archive;
    r.title = title;
    r.compress = c.compress;
    r.onlyChanged = c.onlyChanged;
    r.flagStorePath = m_flagStore;
    // A null drive means the archive is not on a removable drive; otherwise maxSize makes the job
    // write volumes in place, and the erase offer may still stop the backup.
    const QChar drive = BackupPlan::removableDrive(archive);
    if (!drive.isNull()) {
        r.maxSize = BackupPlan::RemovableVolumeSize;
        if (!offerErase(archive, drive))
            return;
    }
    // Kept for backupFinished, whose result carries neither the missing files nor the mode.
    m_missing = list.missing;
    m_onlyChanged = c.onlyChanged;
    // Connected before the start, so the end of this run reaches backupFinished and not a restore
    // handler left from an earlier run.
    listenToJob(&TBackupDialog::backupFinished);
    // A refused start leaves the dialog unlocked.
    if (m_job.startBackup(r))
        setRunning(true);
}

void TBackupDialog::backupFinished(const ArchiveJobResult& result)
{
    // This total is what offerErase compares with the free space on the next backup.
    m_previousTotal = result.total;
    // Unlocked before the messages, so the cursor is back and the controls are usable while the
    // messages are shown.
    setRunning(false);
    Prompter& p = Prompter::current();
    if (!result.error.isEmpty())
        p.error(result.error);
    // The summary is shown even after an error message.
    p.information(BackupPlan::backupResultText(result.ok, result.files, m_onlyChanged, result.compressionRate,
                                               m_missing));
    // Re-lists the folder so that a new archive in it appears.
    listArchives();
}

void TBackupDialog::listenToJob(void (TBackupDialog::*finished)(const ArchiveJobResult&))
{
    // Removes every connection from the job to this dialog, the previous run's end handler
    // included, so progress has to be connected again here.
    m_job.disconnect(this, nullptr);
    connect(&m_job, &ArchiveJob::progress, this, &TBackupDialog::onProgress);
    connect(&m_job, &ArchiveJob::finished, this, finished);
}

void TBackupDialog::reopenTables()
{
    try {
        m_dm.reopenAfterRestore();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // Emitted even when reopening raised an error.
    Q_EMIT tablesReloaded();
}

// ---- restore -----------------------------------------------------------------------------

void TBackupDialog::BtnRestoreClick()
{
    if (m_job.isRunning())
        return;
    Prompter& p = Prompter::current();
    // An open note belongs to a patient of the register a restore may replace.
    if (m_ws.noteOpen()) {
        p.information(QStringLiteral("Please close the open notes before restoring."));
        return;
    }
    // Closing the tables would drop a record half edited in another window.
    for (Table* t :
         {&m_dm.kbmTablePatient(), &m_dm.kbmTablePtHistory(), &m_dm.kbmTableDx(), &m_dm.kbmTableInserts()})
        if (t->isActive() && t->state() != TableState::Browse) {
            p.information(QStringLiteral("Please save or cancel the record being edited before restoring."));
            return;
        }
    QListWidgetItem* item = m_archives->currentItem();
    if (!item) {
        p.information(QStringLiteral("Please choose the archive to restore from the list."));
        return;
    }
    const QString archive =
        QDir(QDir::fromNativeSeparators(m_archiveFolder->text().trimmed())).filePath(item->text());
    // An empty result means the chosen target cannot be used; nothing has been closed yet at this
    // point.
    const std::optional<QString> target =
        BackupPlan::restoreTarget(m_originalPath->isChecked(), m_targetPath->text());
    if (!target) {
        p.warning(QStringLiteral("Please enter a target path"));
        return;
    }
    // Newer is tested first; the radio buttons are exclusive, so at most one is checked and All is
    // the fallback.
    const TRestoreMode mode = m_modeNewer->isChecked()         ? rmNewer
                              : m_modeNoOverwrite->isChecked() ? rmNoOverwrite
                                                               : rmAll;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard pops this cursor on every return; setRunning pushes its own, which stays until the
    // run ends.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        m_dm.closeForRestore();
    } catch (const MedrovaError& e) {
        p.error(e.text() + QStringLiteral("\r\n\r\nNothing was restored."));
        // Tables left closed by the failed attempt are opened again before returning.
        if (m_dm.closedForRestore())
            reopenTables();
        return;
    }
    // What this restore will write over of the program's files is kept first, so that a wrong
    // archive chosen in a hurry can be undone.
    m_preRestoreCopy.clear();
    TBackupFile reader;
    // The header read here shows no errors of its own; an unreadable header gives a file count of
    // 0 and no pre-restore copy.
    reader.OnError = [](TBackupFile::ErrorCode, const QString&) {};
    const std::optional<ArchiveContents> contents = reader.ReadArchiveContents(archive);
    m_archiveFileCount = contents ? contents->fileCount : 0;
    try {
        // An archive whose header does not read restores nothing: there is nothing to keep.
        if (contents)
            m_preRestoreCopy = BackupPlan::savePreRestoreCopy(
                BackupPlan::filesToBeReplaced(*contents, mode, *target), Clock::current().now());
    } catch (const MedrovaError& e) {
        p.error(e.text());
        // When the copy cannot be made the restore does not start, and the closed tables are
        // opened again.
        reopenTables();
        return;
    }

    ArchiveJob::RestoreRequest r;
    r.archivePath = archive;
    r.targetFolder = *target;
    r.mode = mode;
    r.flagStorePath = m_flagStore;
    listenToJob(&TBackupDialog::restoreFinished);
    if (m_job.startRestore(r))
        setRunning(true);
}

void TBackupDialog::restoreFinished(const ArchiveJobResult& result)
{
    m_previousTotal = result.total;
    Prompter& p = Prompter::current();
    // Whatever the outcome, the options and the tables are what is on disk now.
    m_ws.reloadOptions();
    reopenTables();
    // The dialog stays locked until the options and the tables have been reloaded.
    setRunning(false);
    if (!result.error.isEmpty())
        p.error(result.error);
    // m_archiveFileCount and m_preRestoreCopy come from before the run: the number of files the
    // header listed and the copy that was kept.
    p.information(
        BackupPlan::restoreResultText(result.ok, result.files, m_archiveFileCount, m_preRestoreCopy));
}

// ---- closing -----------------------------------------------------------------------------

void TBackupDialog::CloseClick()
{
    // Cancel only asks the job to stop; the dialog stays open and locked until the end handler
    // runs.
    if (m_job.isRunning()) {
        m_job.cancel();
        return;
    }
    accept();
}

void TBackupDialog::reject()
{
    // Escape and any other reject do nothing while a run goes.
    if (m_job.isRunning())
        return; // the run ends first; the close button cancels it
    QDialog::reject();
}

void TBackupDialog::closeEvent(QCloseEvent* event)
{
    // The window's own close is ignored during a run, as reject is.
    if (m_job.isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TBackupDialog::HelpClick()
{
    // Page 0 is the Backup tab, added first in the constructor; any other page opens the restore
    // topic.
    showHelpTopic(m_pages->currentIndex() == 0 ? HelpContext::Backup : HelpContext::Restore);
}
