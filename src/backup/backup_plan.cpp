/*
 * Turns the backup dialog's choices into file lists, archive titles and dialog texts, and works
 * out what a restore would overwrite, all without a window. fileNames builds a list of names with
 * no duplicates from the choices. backupFiles then resolves each name in the program directory
 * through findInProgramDir and splits the found paths from the missing names. For a restore,
 * restoreTarget gives the target folder, filesToBeReplaced lists the existing program files it
 * would write over, and savePreRestoreCopy copies those aside first, throwing when a copy fails.
 * backupDue and recordBackup read and write the per-user LastBackup setting behind the shutdown
 * reminder.
 */
#include "backup/backup_plan.h"

#include "app/frame_rules.h"
#include "app/settings_store.h"
#include "backup/packed_date.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program_dir.h"
#include "platform/spell_checker.h"
#include "users/user_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace BackupPlan
{

namespace
{
// Taken for the current user when no macro file is set, and handed to Users::macroFiles when all
// users' macros are chosen.
const QString DefaultMacroFile = QStringLiteral("Dx.dxm");

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// "Dx.dxm" -> "Dx"; a name without an extension stays whole.
QString withoutExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    // The suffix is what follows the last dot, and one more character is chopped for the dot
    // itself: "a.b.dxm" has suffix "dxm" (3), so 4 characters go and "a.b" remains.
    return suffix.isEmpty() ? fileName : fileName.chopped(suffix.size() + 1);
}

QString programDir()
{
    // cleanPath drops any trailing slash and exactly one is added back, so callers can test
    // containment with startsWith without "<dir>x" matching "<dir>".
    return QDir::cleanPath(ProgramDir::path()) + QLatin1Char('/');
}
} // namespace

bool startEnabled(const Choices& c)
{
    return c.macros != Macros::None || c.configuration || c.patientData;
}

QString archiveTitle(const Choices& c, const QString& currentMacroFile, const QDate& today)
{
    // The parts come in a fixed order: macros, patient data, configuration, then the date and
    // ".bck". For example, CurrentUser with "Dr.dxm" and patient data only gives the prefix, then
    // "Dr Macros PtData ", then the date. Macros::None adds nothing for macros.
    QString title = QStringLiteral("Medrova ");
    if (c.macros == Macros::AllUsers)
        title += QStringLiteral("All Macros ");
    else if (c.macros == Macros::CurrentUser)
        title += withoutExtension(currentMacroFile) + QStringLiteral(" Macros ");
    if (c.patientData)
        title += QStringLiteral("PtData ");
    if (c.configuration)
        title += QStringLiteral("Config ");
    return title + Dates::fileNameDate(today) + QStringLiteral(".bck");
}

QStringList fileNames(const Choices& c, const QString& currentMacroFile)
{
    QStringList names;
    // Skips empty names and case-insensitive repeats and keeps the first spelling seen, so the
    // order of first appearance is the archive order.
    auto add = [&names](const QString& name) {
        if (name.isEmpty())
            return;
        for (const QString& n : std::as_const(names))
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return; // users sharing one macro file back it up once
        names << name;
    };
    if (c.macros == Macros::AllUsers) {
        for (const QString& f : Users::macroFiles(DefaultMacroFile))
            add(f);
        // Added after the user list, so a name that is already listed is dropped as a repeat, and
        // an empty current name is skipped.
        add(currentMacroFile); // the user list may not know the user who is working
    } else if (c.macros == Macros::CurrentUser) {
        // Unlike the AllUsers branch, an empty current name here falls back to the default macro
        // file.
        add(currentMacroFile.isEmpty() ? DefaultMacroFile : currentMacroFile);
    }
    if (c.patientData) {
        add(QStringLiteral("Patient.bin"));
        add(QStringLiteral("PtHistory.bin"));
    }
    if (c.configuration) {
        add(QStringLiteral("Main.ini"));
        add(QStringLiteral("Inserts.bin"));
    }
    return names;
}

std::optional<QString> findInProgramDir(const QString& name)
{
    const QString exact = ProgramDir::file(name);
    // An exact hit returns at once, cleaned, without listing the folder.
    if (QFileInfo(exact).isFile())
        return QDir::cleanPath(exact);
    // The name may hold a folder ("macros/Dr.dxm"): match the last part inside that folder.
    const QFileInfo info(exact);
    // When that folder does not exist the listing is empty and the result is nullopt.
    const QDir dir(info.absolutePath());
    // Hidden and system files are listed too, and sorting by name makes the pick stable when
    // several entries differ only in letter case: the first in name order wins.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries)
        if (e.fileName().compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(e.absoluteFilePath());
    return std::nullopt;
}

FileList backupFiles(const Choices& c, const QString& currentMacroFile)
{
    FileList list;
    // Each name lands in exactly one of paths or missing, in fileNames order; the spell checker's
    // file below is added only when found and is never reported as missing.
    for (const QString& name : fileNames(c, currentMacroFile)) {
        if (auto path = findInProgramDir(name))
            list.paths << *path;
        else
            list.missing << name;
    }
    // The spell checker's own words go with the configuration when the user has any.
    if (c.configuration)
        if (auto custom = findInProgramDir(SpellChecker::customFileName()))
            list.paths << *custom;
    return list;
}

QChar removableDrive(const QString& path)
{
    // Both the path and each drive folder are made absolute and cleaned before comparing, so
    // relative or untidy spellings still match.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (QChar letter : {QLatin1Char('A'), QLatin1Char('B')}) {
        const auto folder = Paths::driveFolder(letter);
        if (!folder || folder->isEmpty())
            continue;
        const QString root = QDir::cleanPath(QFileInfo(*folder).absoluteFilePath());
        // The added '/' keeps a sibling such as "<root>2" from counting as inside "<root>".
        if (file == root || file.startsWith(root + QLatin1Char('/')))
            return letter;
    }
    return {};
}

std::optional<QString> restoreTarget(bool originalPath, const QString& typedPath)
{
    // An empty string marks the original paths; it differs from nullopt, which means "Other path:"
    // with nothing typed.
    if (originalPath)
        return QString();
    const QString t = typedPath.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

namespace
{
// A file of `folder` named `name` in any letter case; `folder/name` when there is none.
QString spelledAsOnDisk(const QString& path)
{
    // Unlike findInProgramDir, an existing entry of any kind is accepted as it stands, the listing
    // is unsorted, and the path comes back unchanged when nothing matches.
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QFileInfoList entries =
        QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries)
        if (e.fileName().compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(e.absoluteFilePath());
    return path;
}
} // namespace

QStringList filesToBeReplaced(const ArchiveContents& contents, TRestoreMode mode, const QString& targetFolder)
{
    // This mode writes over nothing, so there is nothing to list or save.
    if (mode == rmNoOverwrite)
        return {};
    const QString dir = programDir();
    // The target gets one trailing '/', the same form as the program directory, so a target equal
    // to the program directory itself also passes the startsWith check below.
    const QString target = targetFolder.isEmpty()
                               ? QString()
                               : QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath()) + '/';
    // Only the program's own files are kept: a restore into another folder replaces nothing of it.
    if (!target.isEmpty() && !target.startsWith(dir))
        return {};
    QStringList files;
    QSet<QString> seen;
    // Repeats are dropped by exact path string and anything that is not a regular file is skipped,
    // so two archive entries that resolve to the same disk file are listed once.
    auto take = [&](const QString& path) {
        if (!seen.contains(path) && QFileInfo(path).isFile()) {
            seen.insert(path);
            files << path;
        }
    };
    // With no stored dates, rmNewer cannot compare anything, so every matching file counts in any
    // overwrite mode.
    if (!contents.hasFileList) {
        // Nothing tells which files the archive holds: keep every data file there is.
        const QStringList patterns = {QStringLiteral("*.bin"), QStringLiteral("*.dxm"),
                                      QStringLiteral("*.ini"), QStringLiteral("*.txt"),
                                      QStringLiteral("*.lst")};
        const QFileInfoList entries = QDir(target.isEmpty() ? dir : target)
                                          .entryInfoList(patterns, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& e : entries)
            take(QDir::cleanPath(e.absoluteFilePath()));
        return files;
    }
    // Matches both '/' and '\', so stored paths in either style give their last part; as a static
    // it is built once.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const ArchiveContents::FileId& id : contents.files) {
        QString path;
        if (target.isEmpty()) {
            // Entries that Paths::toLocal cannot map, or maps to a relative path, are skipped.
            const auto local = Paths::toLocal(id.path);
            if (!local || !QDir::isAbsolutePath(*local))
                continue;
            path = QDir::cleanPath(*local);
        } else {
            // Only the last part of the stored path is kept; an empty part (a path ending in a
            // separator), "." and ".." are refused, so a name cannot climb out of the target.
            const QString name = id.path.section(separators, -1);
            if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
                continue;
            path = target + name;
        }
        if (!path.startsWith(dir))
            continue; // a restore writes nothing outside the program directory
        // A stored name that differs from the disk only in letter case still finds the existing
        // file.
        path = spelledAsOnDisk(path);
        const QFileInfo existing(path);
        if (!existing.isFile())
            continue;
        // Compared as unsigned 32-bit packed dates: a disk file dated at or after the stored copy
        // is kept out, so only strictly older files are listed.
        if (mode == rmNewer && quint32(PackedDate::pack(existing.lastModified())) >= quint32(id.packedDate))
            continue;
        take(path);
    }
    return files;
}

QString savePreRestoreCopy(const QStringList& files, const QDateTime& now)
{
    if (files.isEmpty())
        return QString();
    const QString dir = programDir();
    const QString stem =
        dir + QStringLiteral("backup/pre-restore-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString folder = stem;
    // When the timestamp folder already exists, "-2", "-3" and so on are tried until a free name
    // is found.
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = stem + QLatin1Char('-') + QString::number(n);
    for (const QString& file : files) {
        // Files below the program directory keep their relative path inside the copy; any other
        // file is placed flat by its file name.
        const QString rel = file.startsWith(dir) ? file.mid(dir.size()) : QFileInfo(file).fileName();
        const QString to = folder + QLatin1Char('/') + rel;
        // mkpath creates the folders in between; the first failure throws, and files already
        // copied stay in the new folder.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(file, to))
            throw MedrovaError(QStringLiteral("Cannot copy \"%1\" to \"%2\". Nothing was restored.")
                                   .arg(native(file), native(to)));
    }
    return folder;
}

QString contentLine(const ArchiveContents& c)
{
    if (c.title.isEmpty())
        return QString();
    // Example: a total of 1536 bytes is 1.5 KB, which qRound64 shows as 2 KB. An empty title means
    // nothing is known of the archive, so no line is shown.
    return QStringLiteral("Content: %1 files, %2 KB total").arg(c.fileCount).arg(qRound64(c.total / 1024.0));
}

QStringList fileLines(const ArchiveContents& c)
{
    if (!c.hasFileList)
        return {QStringLiteral("No extended file information in this archive")};
    QStringList lines;
    for (const ArchiveContents::FileId& id : c.files) {
        // A packed date that cannot be unpacked is shown as "?".
        const QDateTime when = PackedDate::unpack(id.packedDate);
        lines << QStringLiteral("%1 from %2, %3 bytes")
                     .arg(id.path, when.isValid() ? Dates::shortDate(when.date()) : QStringLiteral("?"))
                     .arg(id.size);
    }
    // Sorted as text, so the lines follow the path names and not the archive order.
    lines.sort();
    return lines;
}

QString backupResultText(bool ok, int filesWritten, bool onlyChanged, int compressionRate,
                         const QStringList& missing)
{
    // ok wins. Otherwise, nothing written while only changed files were chosen reads as "nothing
    // changed", and any other case is a failure. The missing list is appended in every case, with
    // CRLF breaks.
    QString text;
    if (ok)
        text = QStringLiteral("Backup sucessful. Compression rate = %1 %").arg(compressionRate);
    else if (filesWritten == 0 && onlyChanged)
        text = QStringLiteral("No files had changed so none were backed up");
    else
        text = QStringLiteral("Backup failed or aborted");
    if (!missing.isEmpty())
        text += QStringLiteral("\r\n\r\nThese files were not found, so they are not in the archive:\r\n") +
                missing.join(QStringLiteral("\r\n"));
    return text;
}

QString restoreResultText(bool ok, int filesRestored, int fileCount, const QString& preRestoreCopy)
{
    QString text = ok ? QStringLiteral("Restore successfully finished, %1 files of %2 restored")
                            .arg(filesRestored)
                            .arg(fileCount)
                      : QStringLiteral("Restore failed or user has canceled");
    // The copy folder is named whenever one was made, also after a failed or cancelled restore.
    if (!preRestoreCopy.isEmpty())
        text += QStringLiteral("\r\n\r\nThe files as they were before the restore are kept in \"%1\".")
                    .arg(native(preRestoreCopy));
    return text;
}

QString nextDiskText(int disk)
{
    return QStringLiteral("Please insert disk %1 and click OK to continue").arg(disk);
}

QString progressLabel(const QString& fileName, int percent)
{
    // From 100 percent on, a fixed writing label replaces the name; below that, the name without
    // its folder is shown.
    if (percent > 99)
        return QStringLiteral("Writing to Disk ...... ");
    return QFileInfo(fileName).fileName();
}

bool backupDue(const QString& user, const QDate& today)
{
    // Today minus 100 days stands in when LastBackup is unset; the decision itself rests with
    // FrameRules::backupDue.
    const QDate fallback = today.addDays(-100);
    QDate last = fallback;
    // A MedrovaError from reading is swallowed, so the fallback date stays in force.
    try {
        last = IniReadDate(user, QStringLiteral("LastBackup"), QDateTime(fallback, QTime())).date();
    } catch (const MedrovaError&) {
        // A date nobody can read is as good as none: the reminder comes.
    }
    const int interval = IniReadNumber(user, QStringLiteral("BackupInterval"), 7);
    return FrameRules::backupDue(last, today, interval);
}

void recordBackup(const QString& user, const QDate& today)
{
    IniWriteText(user, QStringLiteral("LastBackup"), Dates::shortDate(today));
}

} // namespace BackupPlan
