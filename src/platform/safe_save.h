#pragma once
// Writes a file so that a failure or a crash never leaves it half-written: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over the old file;
// the folder is then flushed too, so that a power cut after the rename keeps the new file.

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace SafeSave {
// Calls `write` with the temporary file; `write` returns false (or throws) to abandon the
// save. Returns false when anything fails; the old file is then untouched.
bool save(const QString& path, const std::function<bool(QIODevice&)>& write);
bool save(const QString& path, const QByteArray& bytes);
// The same through a temporary file of the caller's choosing (left behind only by a crash,
// so the caller knows what to clear away). `error` receives the system's reason.
bool saveVia(const QString& path, const QString& temporary, const QByteArray& bytes,
             QString* error = nullptr);

// Flushes an open file's data to the disk.
bool syncToDisk(QFileDevice& file);
// Flushes a folder's entries (renames, new and removed files) to the disk.
bool flushFolder(const QString& folder);

// For tests: while set, every save writes through the device this makes around the temporary
// file, so that a device failing part-way proves a failed write loses nothing. An empty
// function restores plain saves.
using DeviceWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice& file)>;
void setDeviceWrapperForTests(DeviceWrapper wrapper);
} // namespace SafeSave
