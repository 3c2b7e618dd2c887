/*
 * Writes files so that the old one stays in place until the new one is complete and on disk. save
 * relies on QSaveFile, which writes beside the target and commits by renaming; saveVia writes a
 * temporary the caller names, syncs it and renames it itself. Both then sync the folder so the
 * rename survives a power cut. A test hook, set through setDeviceWrapperForTests and read once per
 * save under a mutex, can put another device between the writer and the temporary file.
 */
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace SafeSave {

namespace {
// Every read and write of the wrapper takes this lock.
std::mutex wrapperMutex;
DeviceWrapper wrapper;

// A copy is returned, so one save keeps the same wrapper from start to end even if it is replaced
// meanwhile.
DeviceWrapper currentWrapper()
{
    std::lock_guard lock(wrapperMutex);
    return wrapper;
}
} // namespace

void setDeviceWrapperForTests(DeviceWrapper w)
{
    std::lock_guard lock(wrapperMutex);
    wrapper = std::move(w);
}

bool syncToDisk(QFileDevice& file)
{
    // Qt's own buffer must reach the system first; fsync alone would miss bytes still held in it.
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

bool flushFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail unless the path is a folder; syncing the folder's descriptor
    // makes its entries, such as a rename, durable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool save(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const DeviceWrapper wrap = currentWrapper();
    const std::unique_ptr<QIODevice> wrapped = wrap ? wrap(file) : nullptr;
    QIODevice& target = wrapped ? *wrapped : static_cast<QIODevice&>(file);
    bool ok = false;
    // On a throw the temporary is discarded and the exception goes on to the caller unchanged.
    try {
        ok = write(target);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // The file's own error state counts too, so a write error recorded by QSaveFile fails the save
    // even when write returned true.
    if (!ok || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) // flushes, syncs to disk and renames
        return false;
    // The result is ignored: the new file already stands under its name, so the save reports
    // success.
    flushFolder(QFileInfo(path).absolutePath());
    return true;
}

bool save(const QString& path, const QByteArray& bytes)
{
    return save(path, [&bytes](QIODevice& dev) { return dev.write(bytes) == bytes.size(); });
}

bool saveVia(const QString& path, const QString& temporary, const QByteArray& bytes, QString* error)
{
    QFile file(temporary);
    // Closes and deletes the temporary, so only a crash leaves it behind; it returns false so each
    // failure reads as return fail(...).
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        file.close();
        QFile::remove(temporary);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    const DeviceWrapper wrap = currentWrapper();
    const std::unique_ptr<QIODevice> wrapped = wrap ? wrap(file) : nullptr;
    QIODevice& target = wrapped ? *wrapped : static_cast<QIODevice&>(file);
    // When a wrapper is set, the error text comes from it rather than from the file.
    if (target.write(bytes) != bytes.size())
        return fail(target.errorString());
    if (!syncToDisk(file))
        return fail(file.errorString());
    // The file is closed before the rename.
    file.close();
#ifdef Q_OS_UNIX
    // One rename that replaces the old file: the name never stands empty.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
#else
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path))
        return fail(file.errorString());
#endif
    flushFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace SafeSave
