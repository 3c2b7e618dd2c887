#pragma once
// TBackupDialog, "Backup or Restore": saves the macro libraries, the patient data and the
// configuration into one archive and restores archives, closing and reopening the tables.

#include "backup/archive_job.h"
#include "backup/backup_plan.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDataModule1;
class Workspace;

class TBackupDialog : public QDialog
{
    Q_OBJECT
public:
    TBackupDialog(Workspace& ws, TDataModule1& dm, QWidget* parent = nullptr);
    ~TBackupDialog() override;

    BackupPlan::Choices choices() const;
    bool running() const { return m_job.isRunning(); }
    // The folder whose archives the restore page lists.
    void setArchiveFolder(const QString& folder);
    // Where archive flags are kept (tests); the program directory's store when empty.
    void setFlagStorePath(const QString& path) { m_flagStore = path; }

    void BtnBackupClick();
    void BtnRestoreClick();
    // Refused while a backup or restore runs.
    void reject() override;

Q_SIGNALS:
    // The tables were opened again after a restore: whatever shows them refreshes.
    void tablesReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    void updateEnabling();
    void listArchives();
    void showArchive();
    void setRunning(bool running);
    void onProgress(const QString& fileName, int percent);
    void backupFinished(const ArchiveJobResult& result);
    void restoreFinished(const ArchiveJobResult& result);
    // The job's progress and its end go to this dialog, the end to `finished`.
    void listenToJob(void (TBackupDialog::*finished)(const ArchiveJobResult&));
    // The tables open again from what is on disk (a failure is shown) and the windows reload.
    void reopenTables();
    void CloseClick();
    void HelpClick();
    bool offerErase(const QString& archivePath, QChar drive);

    Workspace& m_ws;
    TDataModule1& m_dm;
    ArchiveJob m_job;
    QString m_flagStore;
    qint64 m_previousTotal = 0; // byte total of the last run since the dialog opened

    // What the running backup or restore needs at its end.
    QStringList m_missing;
    bool m_onlyChanged = false;
    QString m_preRestoreCopy;
    int m_archiveFileCount = 0;

    QTabWidget* m_pages = nullptr;
    QRadioButton* m_allMacros = nullptr;
    QRadioButton* m_userMacros = nullptr;
    QRadioButton* m_noMacros = nullptr;
    QCheckBox* m_config = nullptr;
    QCheckBox* m_ptData = nullptr;
    QRadioButton* m_allFiles = nullptr;
    QRadioButton* m_changedFiles = nullptr;
    QCheckBox* m_compress = nullptr;
    QPushButton* m_startBackup = nullptr;

    QLineEdit* m_archiveFolder = nullptr;
    QPushButton* m_browseArchives = nullptr;
    QListWidget* m_archives = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_content = nullptr;
    QListWidget* m_files = nullptr;
    QRadioButton* m_modeAll = nullptr;
    QRadioButton* m_modeNoOverwrite = nullptr;
    QRadioButton* m_modeNewer = nullptr;
    QRadioButton* m_originalPath = nullptr;
    QRadioButton* m_otherPath = nullptr;
    QLineEdit* m_targetPath = nullptr;
    QPushButton* m_browseTarget = nullptr;
    QPushButton* m_restore = nullptr;

    QProgressBar* m_progress = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
};
