/*
 * Stores each recovery copy as two files in one folder, both named by the copy's id. One holds the
 * note's RTF text; the other is a small ".note" file of key=value lines saying whose it is. save
 * writes the text first and the info file second, both through SafeSave. remove deletes both, and
 * list reads every pair back. A copy is listed only when its info file exists, both files are
 * within their size limits and a patient ID parses.
 */
#include "notes/note_recovery.h"

#include "platform/program_dir.h"
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace
{
const QString TextSuffix = QStringLiteral(".rtf");
const QString InfoSuffix = QStringLiteral(".note");
// Cap on the size of an info file read back in list.
constexpr qint64 MaxInfoBytes = 16 * 1024;

// *ok becomes true only when the file opens and holds at most `limit` bytes. An empty file counts
// as ok. Reading limit+1 bytes also catches a file that grew after the size check.
QByteArray readAtMost(const QString& path, qint64 limit, bool* ok)
{
    QFile f(path);
    *ok = false;
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit)
        return {};
    QByteArray bytes = f.read(limit + 1);
    *ok = bytes.size() <= limit;
    return bytes;
}

// Key=value lines; values are one line each (line breaks in them are written as spaces).
QString oneLine(QString text)
{
    // Example: a caption "A\r\nB" is stored as "A  B", so it cannot start a new key line.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

NoteRecovery::NoteRecovery(QString folder) : m_folder(std::move(folder))
{
    // With the trailing '/', every path below is the folder plus the file name joined directly.
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QString NoteRecovery::defaultFolder()
{
    return ProgramDir::file(QStringLiteral("Recovery"));
}

bool NoteRecovery::validId(const QString& id)
{
    // Ids hold 1 to 64 letters, digits or '-', so an id never contains a path separator or a dot.
    // The braceless UUID from newId (36 hex digits and dashes) fits.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

QString NoteRecovery::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool NoteRecovery::save(const Note& note)
{
    // mkpath creates the folder, with any missing parents, when it does not exist yet.
    if (!validId(note.id) || !QDir().mkpath(m_folder))
        return false;
    if (!SafeSave::save(m_folder + note.id + TextSuffix, note.rtf))
        return false;
    QByteArray info;
    info += "PatientID=" + QByteArray::number(note.patientId) + '\n';
    info += "Caption=" + oneLine(note.caption).toUtf8() + '\n';
    info += "File=" + oneLine(note.noteFile).toUtf8() + '\n';
    // Stored in UTC with milliseconds.
    info += "Saved=" + note.saved.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    info += "Tab=" + QByteArray::number(note.tab) + '\n';
    return SafeSave::save(m_folder + note.id + InfoSuffix, info);
}

void NoteRecovery::remove(const QString& id)
{
    if (!validId(id))
        return;
    // The info file goes first; without it, a leftover text file is never listed.
    QFile::remove(m_folder + id + InfoSuffix);
    QFile::remove(m_folder + id + TextSuffix);
    SafeSave::flushFolder(m_folder);
}

QList<NoteRecovery::Note> NoteRecovery::list() const
{
    QList<Note> notes;
    const QDir dir(m_folder);
    const QFileInfoList infos = dir.entryInfoList({QStringLiteral("*") + InfoSuffix}, QDir::Files);
    for (const QFileInfo& fi : infos) {
        Note n;
        // completeBaseName drops only the last suffix, leaving the id.
        n.id = fi.completeBaseName();
        if (!validId(n.id))
            continue;
        bool ok = false;
        const QByteArray info = readAtMost(fi.filePath(), MaxInfoBytes, &ok);
        if (!ok)
            continue;
        bool hasPatient = false;
        for (const QByteArray& line : info.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            // Trimming also drops the '\r' of a line that ends in "\r\n". When a key repeats, its
            // later line wins.
            const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
            // hasPatient is true only when the value parses as an int. A copy without one is
            // skipped below.
            if (key == "PatientID")
                n.patientId = value.toInt(&hasPatient);
            else if (key == "Caption")
                n.caption = value;
            else if (key == "File")
                n.noteFile = value;
            else if (key == "Saved")
                n.saved = QDateTime::fromString(value, Qt::ISODateWithMs);
            else if (key == "Tab")
                n.tab = value.toInt();
        }
        // The text is read only after its info file has been accepted, with the larger note limit.
        n.rtf = readAtMost(m_folder + n.id + TextSuffix, MaxNoteBytes, &ok);
        if (!ok || !hasPatient)
            continue;
        if (!n.saved.isValid())
            n.saved = fi.lastModified();
        notes << n;
    }
    // stable_sort keeps the directory order for copies that have the same tab and time.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.tab != b.tab ? a.tab < b.tab : a.saved < b.saved; });
    return notes;
}
