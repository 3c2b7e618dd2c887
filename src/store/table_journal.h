#pragma once
// The journal beside a table file ("Patient.bin" -> "Patient.journal"): each post and delete
// is appended and flushed to disk before post() returns, so the table file itself can be
// rewritten in the background. Each rewrite notes in the journal which file it made and how
// many changes that file holds; the journal is removed once the file holds them all. After an
// unclean end the next start-up finds the note that matches the table file on disk and applies
// the changes after it. Appends come from the user-interface thread, notes from the worker.

#include "store/table.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class TableJournal
{
public:
    // Which bytes a table file holds (size -1: no file).
    struct FileId {
        qint64 size = -1;
        quint32 crc = 0;
        bool operator==(const FileId&) const = default;
        static FileId of(const QByteArray& fileBytes);
    };

    explicit TableJournal(const QString& tableFile);
    ~TableJournal();
    static QString pathFor(const QString& tableFile);
    QString path() const { return m_path; }

    // The table file as it stands when the next journal begins.
    void setBase(FileId id);
    // Appends the changes and flushes them to disk. Raises "Cannot write file ..." on any
    // failure; the journal then holds what it held before (or is broken(), see below).
    // Returns the number of the last change appended.
    quint64 append(const std::vector<Table::Change>& changes);
    // True when a failed append could not be undone: only a whole new table file may follow.
    bool broken() const;
    bool exists() const;

    // The worker, before it renames a new table file holding the changes up to `through`
    // over the old one; raises on failure (the file must then not be renamed).
    void noteRewrite(FileId id, quint64 through);
    // After the rename: the journal goes when nothing newer was appended meanwhile.
    void rewritten(FileId id, quint64 through);
    // After a whole table file was written on this thread: the journal goes.
    void discard(FileId newBase);

    // What a journal left on disk holds for the table file `fileId`.
    struct Replay {
        bool matched = false; // false: the journal belongs to none of the files it noted
        std::vector<Table::Change> changes;
    };
    static Replay read(const QByteArray& journal, FileId fileId);

private:
    void openLocked();
    void closeLocked(bool remove);
    void writeLocked(const QByteArray& records);

    mutable std::mutex m_mutex;
    QString m_path;
    std::unique_ptr<QFile> m_file; // open while a journal exists
    FileId m_base;
    quint64 m_seq = 0;
    bool m_broken = false;
};
