#pragma once
// One backup or restore run on a worker thread, so that the window stays responsive: progress
// and the end come back as signals, a cancel request stops the run at the next block, and the
// question for the next disk is asked on the thread that owns the job while the worker waits.

#include "backup/backup_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

struct ArchiveJobResult {
    bool ok = false;
    bool cancelled = false;
    int files = 0;           // files written into the archive, or restored
    int compressionRate = 0; // backups
    qint64 total = 0;        // the byte total the run saw
    QString error;           // the first error's text, empty when none
};

class ArchiveJob : public QObject
{
    Q_OBJECT
public:
    struct BackupRequest {
        QStringList files;
        QString archivePath;
        QString title;
        bool compress = true;
        bool onlyChanged = false;
        qint64 maxSize = 0;    // volume size for removable disks, 0 for one file
        QString flagStorePath; // empty: the program directory's
    };
    struct RestoreRequest {
        QString archivePath;
        QString targetFolder; // empty: the stored paths
        TRestoreMode mode = rmAll;
        QString flagStorePath;
    };

    explicit ArchiveJob(QObject* parent = nullptr);
    // Waits for a run still going (after asking it to stop).
    ~ArchiveJob() override;

    // Asked, on this object's thread, for the next volume; false stops the run.
    std::function<bool(int disk)> needDisk;

    // Both refuse (false) while a run is going.
    bool startBackup(const BackupRequest& request);
    bool startRestore(const RestoreRequest& request);
    void cancel() { m_cancel = true; }
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void progress(const QString& fileName, int percent);
    void finished(const ArchiveJobResult& result);

private:
    bool start(std::function<ArchiveJobResult(TBackupFile&)> work);
    void attach(TBackupFile& file, ArchiveJobResult& result);
    bool askForDisk(int disk);

    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancel = false;
    bool m_running = false;
};

Q_DECLARE_METATYPE(ArchiveJobResult)
