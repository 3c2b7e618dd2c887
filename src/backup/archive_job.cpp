/*
 * Runs one backup or restore on a worker thread: start creates a TBackupFile there, attach sends
 * its progress, disk and error callbacks back through the job, and the work function fills an
 * ArchiveJobResult. A queued call carries the result to the job's thread, where m_running is
 * cleared and finished is emitted, so isRunning stays true until that moment. m_cancel is shared
 * by both threads and is read at each progress callback and at each disk question.
 */
#include "backup/archive_job.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

ArchiveJob::ArchiveJob(QObject* parent) : QObject(parent)
{
    // Registered so that finished can carry the result through a queued connection.
    qRegisterMetaType<ArchiveJobResult>();
}

ArchiveJob::~ArchiveJob()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

bool ArchiveJob::askForDisk(int disk)
{
    if (m_cancel)
        return false;
    bool go = false;
    // The worker waits here until the question has been answered on the job's thread.
    QMetaObject::invokeMethod(
        this, [this, disk, &go] { go = needDisk ? needDisk(disk) : false; }, Qt::BlockingQueuedConnection);
    // A cancel that arrives while the question is open still stops the run, whatever the answer
    // was.
    return go && !m_cancel;
}

void ArchiveJob::attach(TBackupFile& file, ArchiveJobResult& result)
{
    file.OnProgress = [this](const QString& name, int percent, bool& go) {
        Q_EMIT progress(name, percent);
        // Clearing go is how a cancel reaches TBackupFile, at its next progress call.
        if (m_cancel)
            go = false;
    };
    file.OnNeedDisk = [this](int disk) { return askForDisk(disk); };
    file.OnError = [&result](TBackupFile::ErrorCode, const QString& text) {
        // Only the first error's text is kept; later errors of the same run are dropped.
        if (result.error.isEmpty())
            result.error = text;
    };
}

bool ArchiveJob::start(std::function<ArchiveJobResult(TBackupFile&)> work)
{
    if (m_running)
        return false;
    // The previous run has already queued its end, since m_running is cleared only there; waiting
    // lets its thread finish before the thread object is destroyed.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_running = true;
    m_cancel = false;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        TBackupFile file;
        ArchiveJobResult result;
        try {
            result = work(file);
        } catch (const MedrovaError& e) {
            result.ok = false;
            if (result.error.isEmpty())
                result.error = e.text();
        }
        // Any one of the three signs of a cancel marks the run cancelled, and a cancelled run is
        // never reported as ok, even when the archive was complete.
        result.cancelled = result.cancelled || file.Cancelled() || m_cancel;
        if (result.cancelled)
            result.ok = false;
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_running = false;
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}

bool ArchiveJob::startBackup(const BackupRequest& r)
{
    return start([this, r](TBackupFile& file) {
        ArchiveJobResult result;
        attach(file, result);
        file.BackupTitle = r.title;
        file.BackupMode = r.onlyChanged ? bmIncremental : bmAll;
        file.CompressionLevel = r.compress ? clDefault : clNone;
        file.MaxSize = r.maxSize;
        file.SetArchiveFlag = true;
        file.SaveFileID = true;
        file.ArchiveFlagStorePath = r.flagStorePath;
        // An archive of one file is written beside its name and put in place when complete,
        // so a failed or cancelled backup never destroys an earlier archive of that name.
        // Volumes for removable disks are named after the archive and written in place.
        const bool inPlace = r.maxSize > 0;
        const QString target = QDir::cleanPath(QFileInfo(r.archivePath).absoluteFilePath());
        const QString writing = inPlace ? target : target + QStringLiteral(".part");
        result.ok = file.WriteArchive(r.files, writing);
        if (!inPlace) {
            if (result.ok) {
                // Trace for a target a.bck: a stale a.bck.old is removed, the existing a.bck
                // becomes a.bck.old, a.bck.part becomes a.bck, and a.bck.old is removed; if a
                // rename fails and a.bck is gone, a.bck.old is renamed back first.
                QFile::remove(target + QStringLiteral(".old"));
                const bool hadOld = QFileInfo::exists(target);
                if ((hadOld && !QFile::rename(target, target + QStringLiteral(".old"))) ||
                    !QFile::rename(writing, target)) {
                    if (hadOld && !QFileInfo::exists(target))
                        QFile::rename(target + QStringLiteral(".old"), target);
                    result.ok = false;
                    result.error = TBackupFile::ErrorText(TBackupFile::ErrWriteArchive);
                }
                QFile::remove(target + QStringLiteral(".old"));
            }
            // After a successful rename the part file no longer exists; after a failure this
            // removes the partial archive.
            QFile::remove(writing);
        }
        result.files = file.FilesCount();
        result.total = file.Total();
        result.compressionRate = file.CompressionRate();
        result.cancelled = file.Cancelled();
        return result;
    });
}

bool ArchiveJob::startRestore(const RestoreRequest& r)
{
    return start([this, r](TBackupFile& file) {
        ArchiveJobResult result;
        attach(file, result);
        file.RestoreMode = r.mode;
        file.RestoreFullPath = false;
        file.ArchiveFlagStorePath = r.flagStorePath;
        try {
            result.ok = file.RestoreArchive(r.archivePath, r.targetFolder);
        } catch (const MedrovaError& e) {
            result.ok = false;
            result.error = e.text();
        }
        // A failure that left no text, was not a cancel and whose archive path is not a file gets
        // the read-archive error text.
        if (!result.ok && result.error.isEmpty() && !file.Cancelled() && !QFileInfo(r.archivePath).isFile())
            result.error = TBackupFile::ErrorText(TBackupFile::ErrReadArchive);
        result.files = file.FilesCount();
        result.total = file.Total();
        result.cancelled = file.Cancelled();
        return result;
    });
}
