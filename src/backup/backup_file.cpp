/*
 * Reads and writes the backup archive format: a header with title, byte total and file count, then
 * entries of name, packed date and a data block sequence, closed by a zero length.
 * TBackupFile::Writer deflates each block on its own and, when MaxSize is set, ends a full volume
 * with a NEXT:DISK record and goes on in a numbered sibling file. TBackupFile::Reader walks the
 * same layout and checks every length against what the volume holds. WriteArchive and
 * RestoreArchive frame each run with startRun and endRun, which reports the first error recorded
 * by fail. ListFiles picks the files, the archive flag store decides which count as changed for
 * incremental backups, and ReadArchiveContents reads only the header and a leading file-ID list
 * for display.
 */
#include "backup/backup_file.h"

#include "backup/archive_flag_store.h"
#include "backup/packed_date.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Opens every data block sequence, including each continuation on a later volume; the reader
// rejects any other four bytes in that place as an invalid archive.
const QByteArray SequenceMark("EC2\0", 4);
// Name under which the file-ID list is stored as the first entry; ReadArchiveContents looks for it
// only in that position, and a restore skips its data.
const QByteArray FileListName("FILE:LIST");
// A record starting with this name, in place of an entry name, says the current file's data goes
// on in the next volume; three digits after it give that volume's number.
const QByteArray NextDiskName("NEXT:DISK");
// The nine bytes of NextDiskName plus three digits, so the reader refuses any other length for
// such a record.
constexpr int NextDiskRecordLength = 12;

// No faithful archive holds longer names; anything beyond is a broken or hostile file.
constexpr qint32 MaxNameBytes = 32768;
// The file-ID list is read into memory for display; a larger one is not ours.
constexpr qint64 MaxFileListBytes = 16 * 1024 * 1024;

// Case follows the file system: folded where names are case-insensitive, kept where they
// are not (folding there would restore into a different file).
QString foldCase(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toLower();
#else
    return path;
#endif
}

// clDefault, and any value outside the switch, falls to Z_DEFAULT_COMPRESSION, zlib's own default
// level.
int zlibLevel(TCompressionLevel level)
{
    switch (level) {
    case clFastest: return 1;
    case clNone: return 0;
    case clMax: return 9;
    case clDefault: break;
    }
    return Z_DEFAULT_COMPRESSION;
}

// Little-endian whatever the host: 0x01020304 gives the bytes 04 03 02 01, the order fromLe32
// reads back.
QByteArray le32(qint32 v)
{
    const auto u = quint32(v);
    const char b[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF)};
    return QByteArray(b, 4);
}

qint32 fromLe32(const char* b)
{
    // Unsigned bytes keep a byte of 0x80 or more from being sign-extended into the higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(b);
    return qint32(quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24);
}

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// True when a symbolic link stands at `path` or at a folder between `base` (which ends in a
// separator) and it: writing there would land wherever the link points.
bool passesLink(const QString& base, const QString& path)
{
    // The search starts at base.size(), past the base's trailing separator, so only folders below
    // the base are tested: with base "/srv/app/" and path "/srv/app/data/x.bin", "/srv/app/data"
    // is checked, then the file itself.
    for (qsizetype i = path.indexOf(QLatin1Char('/'), base.size()); i >= 0;
         i = path.indexOf(QLatin1Char('/'), i + 1))
        if (QFileInfo(path.left(i)).isSymLink())
            return true;
    return QFileInfo(path).isSymLink();
}

// The file a restore writes to: where a file of that name in other letter case exists (an
// archive from a system that folds case stores "patient.bin"), that file, so the restore
// replaces it rather than putting a second file beside it.
QString existingSpelling(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir(info.absolutePath());
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    // Only plain files are matched; when several differ just in case, the first one in the listing
    // wins.
    for (const QFileInfo& e : entries)
        if (e.fileName().compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(e.absoluteFilePath());
    return path;
}

// An invalid packed date leaves the modification time the write gave the file.
void setModified(const QString& path, qint32 packed)
{
    const QDateTime when = PackedDate::unpack(packed);
    if (!when.isValid())
        return;
    QFile f(path);
    // Opened for appending so the content is not truncated; setFileTime needs an open file.
    if (f.open(QIODevice::Append))
        f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// ---------------------------------------------------------------------------------------------

class TBackupFile::Writer {
public:
    // Writes one archive and its volumes for a TBackupFile, recording errors on the owner through
    // fail and adding every byte it writes for data to the owner's m_dataBytes. A failed
    // deflateInit2 is kept in m_zOk and reported at the first block.
    Writer(TBackupFile& owner, QString archivePath) : m_owner(owner), m_archivePath(std::move(archivePath))
    {
        std::memset(&m_zs, 0, sizeof m_zs);
        // Window bits 15 and memory level 8 give a plain zlib stream, the kind the reader's
        // inflateInit expects.
        m_zOk = deflateInit2(&m_zs, zlibLevel(owner.CompressionLevel), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        // One block in, one block out: a block that does not deflate into BlockSize bytes is
        // stored raw instead.
        m_in.resize(BlockSize);
        m_out.resize(BlockSize);
    }
    ~Writer()
    {
        if (m_zOk)
            deflateEnd(&m_zs);
    }

    bool create()
    {
        m_volume.setFileName(m_archivePath);
        // Truncate so an older archive of the same name leaves nothing behind.
        if (!m_volume.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_owner.fail(ErrWriteArchive);
            return false;
        }
        return true;
    }

    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool write(const char* data, qint64 size)
    {
        // A short write counts as failure; the first error is kept and the caller stops.
        if (m_volume.write(data, size) != size) {
            m_owner.fail(ErrWriteArchive);
            return false;
        }
        return true;
    }
    bool writeInt(qint32 v) { return write(le32(v)); }

    // The file's data block sequence, continued on further volumes when the limit is reached.
    bool writeSequence(QIODevice& in, const QString& displayName, qint64& done)
    {
        // Each pass writes one sequence on the current volume; when the volume fills, that
        // sequence closes with a zero length and the loop starts a fresh mark on the next volume,
        // so one file may span several volumes.
        for (;;) {
            bool volumeFull = false;
            if (!write(SequenceMark))
                return false;
            m_owner.m_dataBytes += SequenceMark.size();
            while (in.bytesAvailable() > 0) {
                // MaxSize 0 means volumes without limit; otherwise the check runs before each
                // block.
                if (m_owner.MaxSize != 0 && m_volume.pos() >= m_owner.MaxSize - VolumeReserve) {
                    volumeFull = true;
                    break;
                }
                const qint64 n = in.read(m_in.data(), BlockSize);
                if (n < 0) {
                    m_owner.fail(ErrReadFile);
                    return false;
                }
                if (n == 0)
                    break;
                if (!writeBlock(int(n)))
                    return false;
                // done counts the file's raw bytes, so progress follows the input rather than the
                // archive's growth.
                done += n;
                if (!m_owner.progress(displayName, done))
                    return false;
            }
            if (!writeInt(0))
                return false;
            m_owner.m_dataBytes += 4;
            if (!volumeFull)
                return true;
            if (!nextVolume())
                return false;
        }
    }

    bool finish()
    {
        // A closed volume reports success, so nextVolume and WriteArchive may both call this.
        if (!m_volume.isOpen())
            return true;
        // Flush and the device error are checked before closing, since close itself reports
        // nothing.
        const bool ok = m_volume.flush() && m_volume.error() == QFileDevice::NoError;
        m_volume.close();
        if (!ok)
            m_owner.fail(ErrWriteArchive);
        return ok;
    }

private:
    bool writeBlock(int n)
    {
        // Every block is a zlib stream of its own, reset each time, so the reader can expand any
        // block without the ones before it.
        if (!m_zOk || deflateReset(&m_zs) != Z_OK) {
            m_owner.fail(ErrCompression);
            return false;
        }
        m_zs.next_in = reinterpret_cast<Bytef*>(m_in.data());
        m_zs.avail_in = uInt(n);
        m_zs.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_zs.avail_out = BlockSize;
        const int r = deflate(&m_zs, Z_FINISH);
        qint32 length;
        if (r == Z_STREAM_END) {
            length = qint32(BlockSize - m_zs.avail_out);
            if (!writeInt(length) || !write(m_out.constData(), length))
                return false;
        } else if (r == Z_OK || r == Z_BUF_ERROR) {
            // The stream does not fit in a block: store the bytes as they are.
            length = -n;
            // n bytes that did not fit are written as length -n followed by the raw bytes; the
            // negative sign tells the reader to copy the block instead of inflating it.
            if (!writeInt(length) || !write(m_in.constData(), n))
                return false;
        } else {
            m_owner.fail(ErrCompression);
            return false;
        }
        // The length field counts too, so CompressionRate sets all stored data bytes against the
        // files' total.
        m_owner.m_dataBytes += 4 + qAbs(length);
        return true;
    }

    bool nextVolume()
    {
        // m_number starts at 1 for the archive path itself, so the first continuation is volume 2,
        // named with ".002" by VolumeName.
        ++m_number;
        if (m_number > 999) { // the record has room for three digits
            m_owner.fail(ErrWriteArchive);
            return false;
        }
        const QByteArray record = NextDiskName + QByteArray::number(m_number).rightJustified(3, '0');
        // The record goes where the reader expects the next entry's name length, and the full
        // volume is closed before the next disk is asked for.
        if (!writeInt(NextDiskRecordLength) || !write(record) || !finish())
            return false;
        // A refusal counts as cancellation, not as an error.
        if (!m_owner.askForDisk(m_number)) {
            m_owner.m_cancelled = true;
            return false;
        }
        m_volume.setFileName(VolumeName(m_archivePath, m_number));
        if (!m_volume.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_owner.fail(ErrWriteArchive);
            return false;
        }
        return true;
    }

    TBackupFile& m_owner;
    QString m_archivePath;
    QFile m_volume;
    int m_number = 1;
    z_stream m_zs;
    bool m_zOk = false;
    QByteArray m_in;
    QByteArray m_out;
};

// ---------------------------------------------------------------------------------------------

class TBackupFile::Reader {
public:
    // Reads an archive volume by volume for a TBackupFile; each length taken from the archive is
    // checked against the bytes left in the current volume before anything is allocated or read,
    // and errors go to the owner through fail.
    explicit Reader(TBackupFile& owner) : m_owner(owner)
    {
        std::memset(&m_zs, 0, sizeof m_zs);
        m_zOk = inflateInit(&m_zs) == Z_OK;
        m_in.resize(BlockSize);
        m_out.resize(BlockSize);
    }
    ~Reader()
    {
        if (m_zOk)
            inflateEnd(&m_zs);
    }

    bool open(const QString& path)
    {
        // Closing first lets one reader move on to the next volume.
        m_volume.close();
        m_volume.setFileName(path);
        return m_volume.open(QIODevice::ReadOnly);
    }
    void close() { m_volume.close(); }
    qint64 remaining() const { return m_volume.size() - m_volume.pos(); }

    // Reading past the volume's end is refused up front rather than left to a short read.
    bool readExact(char* data, qint64 n) { return n >= 0 && n <= remaining() && m_volume.read(data, n) == n; }
    bool readInt(qint32& v)
    {
        char b[4];
        if (!readExact(b, 4))
            return false;
        v = fromLe32(b);
        return true;
    }
    // Bytes whose length came from the archive: checked against what the volume holds.
    std::optional<QByteArray> readBytes(qint32 n)
    {
        if (n < 0 || n > remaining())
            return std::nullopt;
        QByteArray bytes(n, Qt::Uninitialized);
        if (!readExact(bytes.data(), n))
            return std::nullopt;
        return bytes;
    }

    struct Header {
        QString title;
        qint32 total = 0;
        qint32 fileCount = 0;
    };
    // Title length, title in code page 1252, byte total and file count, each number a
    // little-endian 32-bit value.
    std::optional<Header> readHeader()
    {
        Header h;
        qint32 titleLength = 0;
        if (!readInt(titleLength))
            return std::nullopt;
        const auto title = readBytes(titleLength);
        if (!title || !readInt(h.total) || !readInt(h.fileCount))
            return std::nullopt;
        h.title = CodePage::fromCp1252(*title);
        return h;
    }

    // Reads one data block sequence into `out`, or past it when `out` is null.
    bool readSequence(QIODevice* out, const QString& displayName, qint64& done, qint64 outputLimit = -1)
    {
        char mark[4];
        if (!readExact(mark, 4)) {
            m_owner.fail(ErrReadArchive);
            return false;
        }
        if (QByteArray(mark, 4) != SequenceMark) {
            m_owner.fail(ErrInvalidArchive);
            return false;
        }
        qint64 written = 0;
        for (;;) {
            qint32 n = 0;
            if (!readInt(n)) {
                m_owner.fail(ErrReadArchive);
                return false;
            }
            // A zero length ends the sequence on this volume.
            if (n == 0)
                return true;
            // INT_MIN has no positive counterpart; no writer makes blocks beyond BlockSize.
            if (n == INT_MIN || qAbs(n) > BlockSize || qAbs(n) > remaining()) {
                m_owner.fail(ErrInvalidArchive);
                return false;
            }
            const int size = qAbs(n);
            qint64 produced = size; // bytes of the file this block stands for, as far as known
            if (!out) {
                // Without output the block is skipped by seeking; done then grows by the stored
                // size, as the expanded size is unknown.
                if (!m_volume.seek(m_volume.pos() + size)) {
                    m_owner.fail(ErrReadArchive);
                    return false;
                }
            } else {
                if (!readExact(m_in.data(), size)) {
                    m_owner.fail(ErrReadArchive);
                    return false;
                }
                const char* data = m_in.constData();
                qint64 length = size;
                if (n > 0) {
                    if (!expand(size, length))
                        return false;
                    data = m_out.constData();
                }
                written += length;
                produced = length;
                // The limit counts expanded bytes, so small stored blocks cannot grow the output
                // past it; ReadArchiveContents relies on this for the file-ID list.
                if (outputLimit >= 0 && written > outputLimit) {
                    m_owner.fail(ErrInvalidArchive);
                    return false;
                }
                if (out->write(data, length) != length) {
                    m_owner.fail(ErrReadFile);
                    return false;
                }
            }
            // When the progress callback asks to stop, the owner is marked cancelled and the
            // sequence ends.
            done += produced;
            if (!m_owner.progress(displayName, done))
                return false;
        }
    }

private:
    // One complete zlib stream into at most BlockSize bytes.
    bool expand(int size, qint64& length)
    {
        if (!m_zOk || inflateReset(&m_zs) != Z_OK) {
            m_owner.fail(ErrCompression);
            return false;
        }
        m_zs.next_in = reinterpret_cast<Bytef*>(m_in.data());
        m_zs.avail_in = uInt(size);
        m_zs.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_zs.avail_out = BlockSize;
        // One inflate call with Z_FINISH must see the whole stream end, matching how the writer
        // made each block.
        if (inflate(&m_zs, Z_FINISH) != Z_STREAM_END) {
            m_owner.fail(ErrCompression); // corrupt, truncated, or more than a block's worth
            return false;
        }
        length = BlockSize - m_zs.avail_out;
        return true;
    }

    TBackupFile& m_owner;
    QFile m_volume;
    z_stream m_zs;
    bool m_zOk = false;
    QByteArray m_in;
    QByteArray m_out;
};

// ---------------------------------------------------------------------------------------------

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

// Fixed English text for each code; NoError and values outside the enum give an empty string.
QString TBackupFile::ErrorText(ErrorCode code)
{
    switch (code) {
    case NoError: return {};
    case ErrReadFile: return QStringLiteral("Cannot read file");
    case ErrOverwriteFile: return QStringLiteral("Overwriting file failed");
    case ErrReadArchive: return QStringLiteral("Cannot read archive");
    case ErrWriteArchive: return QStringLiteral("Cannot write to archive");
    case ErrInvalidArchive: return QStringLiteral("Invalid archive type");
    case ErrCompression: return QStringLiteral("Compression error");
    case ErrFileIdTemp: return QStringLiteral("Cannot create temporary file to save the file IDs");
    case ErrUnsafeName: return QStringLiteral("Refused to restore a file outside the restore folder");
    }
    return {};
}

// Replaces the last suffix with a three-digit volume number: "backup.arc" and 2 give "backup.002",
// "backup.tar.gz" gives "backup.tar.002", and "backup" gains ".002".
QString TBackupFile::VolumeName(const QString& archivePath, int number)
{
    const QFileInfo info(archivePath);
    QString base = archivePath;
    if (!info.suffix().isEmpty())
        base.chop(info.suffix().size() + 1);
    return base + QLatin1Char('.') + QString::number(number).rightJustified(3, QLatin1Char('0'));
}

int TBackupFile::CompressionRate() const
{
    if (m_total <= 0)
        return 0; // nothing to compress: no saving, no loss
    // Files of 1000 bytes stored in 400 bytes of data give 100 - 40 = 60; marks and length fields
    // count as data, so stored-raw input can give a negative rate.
    return 100 - qRound(100.0 * double(m_dataBytes) / double(m_total));
}

void TBackupFile::startRun()
{
    // m_busy keeps a second run from starting on this object until endRun.
    m_busy = true;
    m_filesCount = 0;
    m_total = 0;
    m_dataBytes = 0;
    m_error = NoError;
    m_errorText.clear();
    m_cancelled = false;
}

void TBackupFile::endRun()
{
    m_busy = false;
    // A run ending without an error, cancelled ones included, reports nothing; otherwise OnError
    // gets it, or the current Prompter shows the text.
    if (m_error == NoError)
        return;
    if (OnError)
        OnError(m_error, m_errorText);
    else
        Prompter::current().error(m_errorText);
}

void TBackupFile::fail(ErrorCode code, const QString& detail)
{
    if (m_error != NoError)
        return; // the first error is the one reported
    m_error = code;
    m_errorText = ErrorText(code);
    // The detail, such as a refused entry name, follows after a colon.
    if (!detail.isEmpty())
        m_errorText += QStringLiteral(": ") + detail;
}

bool TBackupFile::progress(const QString& fileName, qint64 done)
{
    if (!OnProgress)
        return true;
    // done 250 of 1000 gives 25; the cap at 100 covers files that grew since the total was
    // measured, and no total gives 100.
    const int percent = m_total > 0 ? int(qMin<qint64>(100, done * 100 / m_total)) : 100;
    bool go = true;
    OnProgress(fileName, percent, go);
    if (!go)
        m_cancelled = true;
    return go;
}

bool TBackupFile::askForDisk(int number)
{
    // OnNeedDisk decides when set; otherwise the user is asked and only OK continues.
    if (OnNeedDisk)
        return OnNeedDisk(number);
    return Prompter::current().message(MessageType::Information, Buttons::OkCancel,
                                       QStringLiteral("Please insert disk %1 and click OK to continue.").arg(number))
        == Answer::Ok;
}

// Expands the patterns into absolute, cleaned paths in pattern order, with no duplicates and
// without the archive itself; in incremental mode only files whose flag is set in the store are
// listed.
QStringList TBackupFile::ListFiles(const QStringList& patterns, const QString& archivePath) const
{
    QStringList files;
    QSet<QString> seen;
    // Folded like the listed paths, so the comparison below follows the file system's case rules.
    const QString archive = archivePath.isEmpty() ? QString() : foldCase(cleanAbsolute(archivePath));
    std::optional<ArchiveFlagStore> flags;
    if (BackupMode == bmIncremental)
        flags.emplace(ArchiveFlagStorePath.isEmpty() ? ArchiveFlagStore() : ArchiveFlagStore(ArchiveFlagStorePath));

    // " /s" at the end asks for the subfolders too. Only that ending counts: "/s" inside a
    // path ("/srv/...") is part of the path.
    static const QRegularExpression recurseSwitch(QStringLiteral("\\s+/[sS]\\s*$"));

    // A std::function so the lambda can call itself for each subfolder.
    std::function<void(const QString&)> listPattern = [&](const QString& text) {
        QString pattern = foldCase(text.trimmed());
        bool recursive = false;
        const QRegularExpressionMatch m = recurseSwitch.match(pattern);
        if (m.hasMatch()) {
            recursive = true;
            pattern = pattern.left(m.capturedStart()).trimmed();
        }
        const QFileInfo info(pattern);
        const QString name = info.fileName();
        // A pattern ending in a separator names no file and lists nothing.
        if (name.isEmpty())
            return;
        const QDir dir(info.absolutePath());
        // Name filters without QDir::CaseSensitive match regardless of case, so the file
        // names the program uses are found however a list spells them.
        const QFileInfoList matches = dir.entryInfoList(QStringList{name}, QDir::Files | QDir::Hidden | QDir::System,
                                                        QDir::Name);
        for (const QFileInfo& f : matches) {
            const QString path = foldCase(QDir::cleanPath(f.absoluteFilePath()));
            // seen keeps only the first listing of a file when patterns overlap.
            if (seen.contains(path) || path == archive)
                continue;
            if (flags && !flags->isSet(path))
                continue;
            seen.insert(path);
            files << path;
        }
        if (recursive) {
            // Linked folders are not followed: a link to a parent would never end.
            const QFileInfoList subs =
                dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& sub : subs)
                listPattern(sub.absoluteFilePath() + QLatin1Char('/') + name + QStringLiteral(" /s"));
        }
    };
    for (const QString& p : patterns)
        listPattern(p);
    return files;
}

// Returns false at once while a run is going; otherwise true only when every entry was stored, the
// end mark written and the last volume closed without error.
bool TBackupFile::WriteArchive(const QStringList& patterns, const QString& archivePath)
{
    if (m_busy)
        return false;
    startRun();
    // The flag setting stays on after the run.
    if (BackupMode == bmIncremental)
        SetArchiveFlag = true;

    struct Item {
        QString path;
        bool isFileList = false;
    };
    QList<Item> items;
    QByteArray listText;
    qint32 fileCount = 0;
    for (const QString& path : ListFiles(patterns, archivePath)) {
        const QFileInfo info(path);
        // Files gone since listing count neither in the total nor in the file count.
        if (!info.exists())
            continue;
        m_total += info.size();
        ++fileCount;
        items.append({path, false});
        if (SaveFileID) {
            // One line per file: path in code page 1252, a tab, the packed date, '=', the size,
            // CRLF, the form ReadArchiveContents parses.
            listText += CodePage::toCp1252(path) + '\t'
                + QByteArray::number(PackedDate::pack(info.lastModified())) + '=' + QByteArray::number(info.size())
                + "\r\n";
        }
    }

    if (MaxSize < 0 || (MaxSize > 0 && MaxSize < MinMaxSize)) {
        // Below this a volume cannot take a single block and volumes would never end.
        fail(ErrWriteArchive);
        endRun();
        return false;
    }

    // Kept until the function returns, so the temporary file still exists while the writer reads
    // it by name.
    QTemporaryFile fileIds(QDir::tempPath() + QStringLiteral("/FIDXXXXXX"));
    if (SaveFileID) {
        if (!fileIds.open() || fileIds.write(listText) != listText.size() || !fileIds.flush()) {
            fail(ErrFileIdTemp);
            endRun();
            return false;
        }
        // Placed first so ReadArchiveContents finds it as the first entry; its bytes count in the
        // total but not in the file count.
        items.prepend({fileIds.fileName(), true});
        m_total += listText.size();
    }

    bool endMarkWritten = false;
    std::optional<ArchiveFlagStore> flags;
    if (SetArchiveFlag)
        flags.emplace(ArchiveFlagStorePath.isEmpty() ? ArchiveFlagStore() : ArchiveFlagStore(ArchiveFlagStorePath));
    {
        Writer writer(*this, archivePath);
        const QByteArray title = CodePage::toCp1252(BackupTitle);
        // The total is capped at INT_MAX to fit its 32-bit field.
        if (writer.create() && writer.writeInt(qint32(title.size())) && writer.write(title)
            && writer.writeInt(qint32(qMin<qint64>(m_total, INT_MAX))) && writer.writeInt(fileCount)) {
            qint64 done = 0;
            for (const Item& item : std::as_const(items)) {
                if (failed())
                    break;
                QFile in(item.path);
                // A file deleted between listing and writing is skipped.
                if (!in.exists())
                    continue;
                const QFileInfo info(item.path);
                // Size and time are taken before reading; these are the values archived and given
                // to the flag store.
                const qint64 sizeAtRead = info.size();
                const QDateTime modifiedAtRead = info.lastModified();
                if (!in.open(QIODevice::ReadOnly)
                    || (!item.isFileList && !CodePage::fitsCp1252(item.path))) { // the name could not be stored
                    fail(ErrReadFile);
                    break;
                }
                const QByteArray name = item.isFileList ? FileListName : CodePage::toCp1252(item.path);
                const QString displayName = item.isFileList ? QString::fromLatin1(FileListName) : item.path;
                // Entry layout: name length, name, packed date, data sequence; the progress call
                // shows the file first and may cancel.
                if (!progress(displayName, done) || !writer.writeInt(qint32(name.size())) || !writer.write(name)
                    || !writer.writeInt(PackedDate::pack(modifiedAtRead)) || !writer.writeSequence(in, displayName, done))
                    break;
                in.close();
                if (!item.isFileList) {
                    ++m_filesCount;
                    if (flags)
                        flags->clear(item.path, modifiedAtRead.toMSecsSinceEpoch(), sizeAtRead);
                }
            }
            // A zero where the next name length would be marks the archive's end.
            if (!failed() && writer.writeInt(0))
                endMarkWritten = true;
        }
        // finish runs even after a failure so the volume gets closed; a failing flush cancels
        // success.
        if (!writer.finish())
            endMarkWritten = false;
    }
    // Saved after failures too, so flags of files already stored stay cleared.
    if (flags)
        flags->save();
    endRun();
    return endMarkWritten && !failed();
}

// Restores entries in archive order, asking for further volumes as records demand; returns false
// while a run is going or when the path is no file, and throws when the header cannot be read.
bool TBackupFile::RestoreArchive(const QString& archivePath, const QString& targetFolder)
{
    if (m_busy || !QFileInfo(archivePath).isFile())
        return false;
    startRun();

    Reader reader(*this);
    std::optional<Reader::Header> header;
    if (reader.open(archivePath))
        header = reader.readHeader();
    if (!header) {
        // endRun is not reached on this path, so m_busy is cleared before throwing.
        m_busy = false;
        throw MedrovaError(ErrorText(ErrReadArchive));
    }
    m_total = qMax<qint32>(0, header->total);

    QString target;
    // Without a target folder each entry goes back to its own absolute path, which must lie below
    // the program directory.
    if (!targetFolder.isEmpty())
        target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath()) + QLatin1Char('/');
    const QString programDir = QDir::cleanPath(ProgramDir::path()) + QLatin1Char('/');
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));

    // Where an entry goes, or nullopt when it would land outside its folder.
    auto resolve = [&](const QString& name) -> std::optional<QString> {
        // NUL and any ".." component are refused before a path is built, with either separator.
        if (name.contains(QChar(0)) || name.split(separators).contains(QStringLiteral("..")))
            return std::nullopt;
        QString path;
        QString base;
        if (target.isEmpty()) {
            const auto local = Paths::isDrivePath(name) ? Paths::toLocal(name)
                                                        : std::optional<QString>(QString(name).replace('\\', '/'));
            if (!local || !QDir::isAbsolutePath(*local))
                return std::nullopt;
            path = QDir::cleanPath(*local);
            base = programDir;
        } else {
            QString rel;
            if (RestoreFullPath) {
                // Below the target folder without the drive (or the root, for local paths).
                rel = Paths::isDrivePath(name) ? name.mid(3) : name;
                rel.replace('\\', '/');
                while (rel.startsWith('/'))
                    rel.remove(0, 1);
            } else {
                // Only the file name is kept: "C:\data\pt.bin" becomes "pt.bin" in the target
                // folder.
                rel = name.section(separators, -1);
            }
            if (rel.isEmpty() || rel == QLatin1String("."))
                return std::nullopt;
            path = QDir::cleanPath(target + rel);
            base = target;
        }
        // The path must lie strictly below the base; the base itself, or anything outside it after
        // cleaning, is refused.
        if (!path.startsWith(base) || path.size() == base.size())
            return std::nullopt;
        return existingSpelling(path);
    };

    ArchiveFlagStore flags = ArchiveFlagStorePath.isEmpty() ? ArchiveFlagStore() : ArchiveFlagStore(ArchiveFlagStorePath);
    // The file being restored stays uncommitted until its data is complete (it may go on on
    // the next volume), so a broken or cancelled restore never leaves a truncated file behind.
    std::unique_ptr<QSaveFile> pending;
    QString pendingPath;
    qint32 pendingDate = 0;
    auto commitPending = [&]() {
        if (!pending)
            return true;
        // commit replaces the old file with the complete data; only after it are the date and the
        // flag set.
        const bool ok = pending->commit();
        pending.reset();
        if (!ok) {
            fail(ErrReadFile);
            return false;
        }
        setModified(pendingPath, pendingDate);
        flags.set(pendingPath); // a restored file counts as changed, as a newly written one
        ++m_filesCount;
        return true;
    };

    qint64 done = 0;
    bool finished = false;
    while (!failed()) {
        qint32 length = 0;
        if (!reader.readInt(length)) {
            fail(ErrReadArchive);
            break;
        }
        if (length == 0) {
            // Only the end mark, reached after committing the last file, makes the restore
            // finished.
            finished = commitPending();
            break;
        }
        if (length < 0)
            continue;
        if (length > MaxNameBytes) {
            fail(ErrInvalidArchive);
            break;
        }
        const auto rawName = reader.readBytes(length);
        if (!rawName) {
            fail(ErrInvalidArchive);
            break;
        }
        if (rawName->startsWith(NextDiskName)) {
            const QByteArray digits = rawName->mid(NextDiskName.size());
            bool ok = false;
            const int disk = digits.toInt(&ok);
            // Exactly twelve bytes, three decimal digits and a number from 2 up; anything else was
            // not made by the writer.
            if (length != NextDiskRecordLength || !ok || disk < 2
                || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                fail(ErrInvalidArchive);
                break;
            }
            reader.close();
            const QString volume = VolumeName(archivePath, disk);
            bool go = askForDisk(disk);
            // Asked again until the volume file is there or the user refuses.
            while (go && !QFileInfo(volume).isFile())
                go = askForDisk(disk);
            if (!go) {
                m_cancelled = true;
                break;
            }
            if (!reader.open(volume)) {
                fail(ErrReadArchive);
                break;
            }
            // The continuation goes into the same pending file, or is skipped when the entry is
            // not being written.
            reader.readSequence(pending.get(), pendingPath, done);
            continue;
        }
        // A new entry ends the previous one, so that file is committed now.
        if (!commitPending())
            break;
        qint32 date = 0;
        if (!reader.readInt(date)) {
            fail(ErrReadArchive);
            break;
        }
        const QString name = CodePage::fromCp1252(*rawName);
        // The file-ID list is only for display; its data is skipped.
        if (*rawName == FileListName) {
            reader.readSequence(nullptr, name, done);
            continue;
        }
        const std::optional<QString> path = resolve(name);
        if (!path) {
            // A single refused name stops the whole restore and is reported with the name.
            fail(ErrUnsafeName, name);
            break;
        }
        const QFileInfo existing(*path);
        bool write = true;
        switch (RestoreMode) {
        case rmAll: break;
        case rmNoOverwrite: write = !existing.exists(); break;
        case rmNewer:
            // Packed dates compared as unsigned: the archived file is written only when its date
            // is later than the one on disk.
            write = !existing.exists() || quint32(PackedDate::pack(existing.lastModified())) < quint32(date);
            break;
        case rmExisting: write = existing.exists(); break;
        }
        // Checked only for files that will be written, since a link on the way would redirect the
        // write.
        if (write && passesLink(target.isEmpty() ? programDir : target, *path)) {
            fail(ErrUnsafeName, name);
            break;
        }
        if (write) {
            pending = std::make_unique<QSaveFile>(*path);
            pendingPath = *path;
            pendingDate = date;
            // Missing folders are created; the QSaveFile writes aside until committed.
            if (!QDir().mkpath(existing.absolutePath()) || !pending->open(QIODevice::WriteOnly)) {
                pending.reset();
                fail(ErrReadFile);
                break;
            }
        }
        // With pending null the entry's data is skipped.
        reader.readSequence(pending.get(), name, done);
    }
    pending.reset(); // an unfinished file is discarded; the old one stays
    // Saved after failures too, for the files committed so far.
    flags.save();
    endRun();
    return finished && !failed();
}

// Returns the header and, when the archive starts with a file-ID list, its parsed lines; nullopt
// while a run is going or when anything is malformed, then reported as one ErrInvalidArchive.
std::optional<ArchiveContents> TBackupFile::ReadArchiveContents(const QString& archivePath)
{
    if (m_busy)
        return std::nullopt;
    // Only the error state is reset; m_busy is not set for this read.
    m_error = NoError;
    m_errorText.clear();
    m_cancelled = false;

    auto invalid = [this]() -> std::optional<ArchiveContents> {
        m_error = NoError; // whatever went wrong, it is shown as one error
        fail(ErrInvalidArchive);
        endRun();
        return std::nullopt;
    };

    Reader reader(*this);
    if (!reader.open(archivePath))
        return invalid();
    const auto header = reader.readHeader();
    if (!header)
        return invalid();
    ArchiveContents contents;
    contents.title = header->title;
    contents.total = header->total;
    contents.fileCount = header->fileCount;

    qint32 length = 0;
    if (!reader.readInt(length))
        return invalid();
    // A first entry whose name length differs from FILE:LIST's cannot be the list, so the header
    // alone is returned.
    if (length != FileListName.size())
        return contents; // the end mark or another first entry: no list
    const auto name = reader.readBytes(length);
    qint32 date = 0;
    if (!name || !reader.readInt(date))
        return invalid();
    if (*name != FileListName)
        return contents;

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    qint64 done = 0;
    // The list is read without progress reports; the callback is put back afterwards.
    const auto savedProgress = std::move(OnProgress);
    OnProgress = nullptr;
    const bool ok = reader.readSequence(&buffer, QString(), done, MaxFileListBytes);
    OnProgress = savedProgress;
    if (!ok)
        return invalid();

    contents.hasFileList = true;
    for (const QByteArray& line : buffer.data().split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (l.isEmpty())
            continue;
        // The last tab and the last '=' split the line: "C:\pt\a.bin\t123=4567" gives path
        // "C:\pt\a.bin", date 123, size 4567.
        const int tab = l.lastIndexOf('\t');
        const int eq = l.lastIndexOf('=');
        bool okDate = false, okSize = false;
        ArchiveContents::FileId id;
        if (tab > 0 && eq > tab) {
            id.path = CodePage::fromCp1252(l.left(tab));
            id.packedDate = l.mid(tab + 1, eq - tab - 1).toInt(&okDate);
            id.size = l.mid(eq + 1).toLongLong(&okSize);
        }
        // Any bad line, a negative size included, rejects the whole archive.
        if (!okDate || !okSize || id.size < 0)
            return invalid();
        contents.files.append(id);
    }
    return contents;
}
