/*
 * Keeps an append-only journal file: a four-byte signature, then records that each hold a payload
 * length, a CRC-32 of the payload, and a payload of kind, sequence number and body. append()
 * encodes each change as a change record numbered on from m_seq. The file is created on the first
 * append with a rewrite record naming m_base and the current number. noteRewrite() adds rewrite
 * records for the files the worker makes, rewritten() and discard() close and remove the journal,
 * and read() returns the change records newer than the last rewrite record that matches the file
 * on disk. One mutex guards all state, and the methods ending in Locked expect it to be held.
 */
#include "store/table_journal.h"

#include "platform/errors.h"
#include "platform/safe_save.h"
#include "store/lzh_container.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {
const QByteArray Magic = QByteArrayLiteral("MDJ1");
enum Kind : quint8 { ChangeRecord = 1, RewriteRecord = 2 };

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void put64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
// A record: payload length, CRC-32 of the payload, payload (kind, number, body).
void record(QByteArray& out, Kind kind, quint64 number, const QByteArray& body)
{
    // Kind (1 byte) and number (8 bytes) come first, so every payload is at least 9 bytes, the
    // smallest size read() accepts; the length and CRC cover the payload only.
    QByteArray payload;
    payload.reserve(9 + body.size());
    payload.append(char(kind));
    put64(payload, number);
    payload.append(body);
    put32(out, quint32(payload.size()));
    put32(out, LzhContainer::crc32(payload));
    out.append(payload);
}
QByteArray rewriteBody(TableJournal::FileId id)
{
    // The body is 12 bytes, the size as 64 bits and then the CRC, which is what read() looks for
    // after the number.
    QByteArray body;
    put64(body, quint64(id.size));
    put32(body, id.crc);
    return body;
}

// Reads little-endian numbers and byte runs; every length is checked against what is left.
class Cursor
{
public:
    Cursor(const char* p, qsizetype n) : m_p(p), m_end(p + n) {}
    // Negative counts give false, so a length read from the file cannot move the cursor backwards.
    bool has(qsizetype n) const { return n >= 0 && n <= m_end - m_p; }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    quint64 u64() { return qFromLittleEndian<quint64>(take(8)); }
    quint8 u8() { return quint8(*take(1)); }
    // Moves without checking; each caller checks with has() first.
    const char* take(qsizetype n)
    {
        const char* p = m_p;
        m_p += n;
        return p;
    }
    qsizetype left() const { return m_end - m_p; }

private:
    const char* m_p;
    const char* m_end;
};
} // namespace

TableJournal::FileId TableJournal::FileId::of(const QByteArray& fileBytes)
{
    return {fileBytes.size(), LzhContainer::crc32(fileBytes)};
}

TableJournal::TableJournal(const QString& tableFile) : m_path(pathFor(tableFile)) {}

TableJournal::~TableJournal()
{
    std::unique_lock lock(m_mutex);
    if (m_file)
        m_file->close(); // kept on disk: the table file may not hold its changes yet
}

QString TableJournal::pathFor(const QString& tableFile)
{
    const QFileInfo info(tableFile);
    // "/data/Patient.bin" gives "/data/Patient.journal"; completeBaseName keeps inner dots, so
    // "a.b.bin" gives "a.b.journal".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".journal");
}

void TableJournal::setBase(FileId id)
{
    std::unique_lock lock(m_mutex);
    m_base = id;
}

bool TableJournal::broken() const
{
    std::unique_lock lock(m_mutex);
    return m_broken;
}

bool TableJournal::exists() const
{
    std::unique_lock lock(m_mutex);
    return m_file != nullptr;
}

void TableJournal::openLocked()
{
    if (m_file)
        return;
    auto file = std::make_unique<QFile>(m_path);
    // Truncate empties any journal already at this path, so the records of a leftover file are
    // gone from here on.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw MedrovaError(QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(m_path), file->errorString()));
    // The journal starts at the table file as it stands, holding every change so far.
    QByteArray start = Magic;
    // Numbered with m_seq: a later read() against a file equal to m_base replays only the changes
    // numbered above it.
    record(start, RewriteRecord, m_seq, rewriteBody(m_base));
    // m_file must be set first because writeLocked() writes through it; if that write fails,
    // before is 0 and the file is closed and removed again.
    m_file = std::move(file);
    writeLocked(start);
    // A new file's name must survive a power cut as well as its bytes.
    SafeSave::flushFolder(QFileInfo(m_path).absolutePath());
}

void TableJournal::writeLocked(const QByteArray& records)
{
    const qint64 before = m_file->size();
    // Appends at the end and syncs; success needs all three steps.
    if (m_file->seek(before) && m_file->write(records) == records.size() && SafeSave::syncToDisk(*m_file))
        return;
    const QString reason = m_file->errorString();
    // Take the torn tail away again, so that later records stay readable.
    if (!(m_file->resize(before) && SafeSave::syncToDisk(*m_file)))
        m_broken = true;
    // Nothing stood in the file before, so it was just opened by openLocked(); it is removed so
    // that the next append starts a new one with its rewrite record.
    if (before == 0)
        closeLocked(true);
    throw MedrovaError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(m_path), reason));
}

void TableJournal::closeLocked(bool remove)
{
    if (!m_file)
        return;
    m_file->close();
    if (remove)
        QFile::remove(m_path);
    m_file.reset();
}

quint64 TableJournal::append(const std::vector<Table::Change>& changes)
{
    std::unique_lock lock(m_mutex);
    // No file is created for an empty list.
    if (changes.empty())
        return m_seq;
    if (m_broken)
        throw MedrovaError(QStringLiteral("Cannot write file \"%1\".").arg(QDir::toNativeSeparators(m_path)));
    openLocked();
    QByteArray records;
    // Counts on a copy, e.g. m_seq 5 and three changes give records 6, 7 and 8 and a return of 8.
    quint64 seq = m_seq;
    for (const Table::Change& c : changes) {
        QByteArray body;
        body.reserve(8 + c.before.size() + c.after.size());
        put32(body, quint32(c.before.size()));
        body.append(c.before);
        put32(body, quint32(c.after.size()));
        body.append(c.after);
        record(records, ChangeRecord, ++seq, body);
    }
    writeLocked(records);
    // Advanced only after the write succeeded, so an append that throws leaves the numbering as it
    // was.
    m_seq = seq;
    return m_seq;
}

void TableJournal::noteRewrite(FileId id, quint64 through)
{
    std::unique_lock lock(m_mutex);
    if (!m_file)
        return; // nothing journaled: the file alone is the truth either way
    QByteArray note;
    // read() takes `through` as the number up to which this file holds the changes.
    record(note, RewriteRecord, through, rewriteBody(id));
    writeLocked(note);
}

void TableJournal::rewritten(FileId id, quint64 through)
{
    std::unique_lock lock(m_mutex);
    m_base = id;
    // If an append came in after the worker's file, e.g. m_seq 9 against through 8, the journal
    // stays, and the next start-up replays change 9 onto that file.
    if (m_seq == through && !m_broken)
        closeLocked(true);
}

void TableJournal::discard(FileId newBase)
{
    std::unique_lock lock(m_mutex);
    m_base = newBase;
    closeLocked(true);
    // Also removes a journal file at this path when none is open.
    QFile::remove(m_path);
    m_broken = false;
}

TableJournal::Replay TableJournal::read(const QByteArray& journal, FileId fileId)
{
    struct Change {
        quint64 number;
        Table::Change change;
    };
    std::vector<Change> changes;
    Replay replay;
    quint64 covered = 0;
    // A journal without the signature gives matched false and no changes.
    if (!journal.startsWith(Magic))
        return replay;
    Cursor in(journal.constData() + Magic.size(), journal.size() - Magic.size());
    // Records up to the first one cut short or damaged (the append a crash interrupted).
    while (in.has(8)) {
        const quint32 size = in.u32();
        const quint32 crc = in.u32();
        // A payload under 9 bytes cannot hold a kind and a number.
        if (size < 9 || !in.has(size))
            break;
        const QByteArray payload(in.take(size), size);
        if (LzhContainer::crc32(payload) != crc)
            break;
        Cursor p(payload.constData(), payload.size());
        const quint8 kind = p.u8();
        const quint64 number = p.u64();
        // A record of any other kind, or one too short for its body, is skipped and reading goes
        // on.
        if (kind == RewriteRecord && p.has(12)) {
            FileId id;
            id.size = qint64(p.u64());
            id.crc = p.u32();
            // A later matching note overwrites covered, so the last match counts.
            if (id == fileId) {
                replay.matched = true;
                covered = number;
            }
        } else if (kind == ChangeRecord && p.has(4)) {
            Table::Change c;
            const quint32 before = p.u32();
            // Widened before adding 4 so that a length near 2^32 does not wrap.
            if (!p.has(qsizetype(before) + 4))
                break;
            c.before = QByteArray(p.take(before), before);
            const quint32 after = p.u32();
            if (!p.has(after))
                break;
            c.after = QByteArray(p.take(after), after);
            changes.push_back({number, std::move(c)});
        }
    }
    if (!replay.matched)
        return replay;
    // With a match through 8 and changes 6 to 10, only 9 and 10 are returned, in file order.
    for (Change& c : changes)
        if (c.number > covered)
            replay.changes.push_back(std::move(c.change));
    return replay;
}
