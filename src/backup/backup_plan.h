#pragma once
// The rules of the backup and restore dialog, without a window: what the user chose, which
// files that takes and what the archive is called, which folder a restore writes into, the
// copy kept of what a restore replaces, and the texts the dialog shows.

#include "backup/backup_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace BackupPlan
{

enum class Macros { AllUsers, CurrentUser, None };

struct Choices {
    Macros macros = Macros::AllUsers;
    bool configuration = true;
    bool patientData = true;
    bool onlyChanged = false;
    bool compress = true;
};

// "Start Backup" and "Restore" are offered exactly when something is chosen.
bool startEnabled(const Choices& choices);

// "Medrova All Macros PtData Config 12-12-26.bck" and its variants; also the proposed file name.
QString archiveTitle(const Choices& choices, const QString& currentMacroFile, const QDate& today);

// The file names (in the program directory) the choices take, in archive order, without
// looking at the disk. Every user's macro file is read from the user list.
QStringList fileNames(const Choices& choices, const QString& currentMacroFile);

// A file of the program directory however its name is spelt: the exact name when it exists,
// else the one entry whose name matches without regard to letter case; nullopt when none.
std::optional<QString> findInProgramDir(const QString& name);

struct FileList {
    QStringList paths;   // full paths of the files found
    QStringList missing; // names that were listed but are not there
};
FileList backupFiles(const Choices& choices, const QString& currentMacroFile);

// A removable target takes volumes of this many bytes and asks for the next disk.
constexpr qint64 RemovableVolumeSize = 1400000;
// The drive letter ('A' or 'B') whose mapped folder holds `path`, or a null QChar for a
// fixed disk.
QChar removableDrive(const QString& path);

// Where a restore writes: an empty folder for the original paths, else the trimmed path;
// nullopt for "Other path:" with nothing typed.
std::optional<QString> restoreTarget(bool originalPath, const QString& typedPath);

// The program's files that restoring `contents` in `mode` would write over, into the stored
// paths (empty target) or into `targetFolder` by file name: those of its file list that exist
// here in any letter case (for "Newer", only those older than the stored copy). Without a file
// list, every data file of the folder counts. Files outside the program directory are not counted.
QStringList filesToBeReplaced(const ArchiveContents& contents, TRestoreMode mode,
                              const QString& targetFolder = QString());
// Copies `files` into a new folder "backup/pre-restore-<date>-<time>" of the program directory
// (keeping their paths below the program directory) and returns that folder; an empty text
// when there is nothing to copy. Raises when a copy fails: a restore must not go on then.
QString savePreRestoreCopy(const QStringList& files, const QDateTime& now);

// Texts of the dialog.
QString contentLine(const ArchiveContents& contents);
QStringList fileLines(const ArchiveContents& contents);
QString backupResultText(bool ok, int filesWritten, bool onlyChanged, int compressionRate,
                         const QStringList& missing);
QString restoreResultText(bool ok, int filesRestored, int fileCount, const QString& preRestoreCopy);
QString nextDiskText(int disk);
QString progressLabel(const QString& fileName, int percent);

// The backup reminder at shutdown: the user's LastBackup (today minus 100 days when unset or
// unreadable) and BackupInterval (7).
bool backupDue(const QString& user, const QDate& today);
// Records today as the user's last backup.
void recordBackup(const QString& user, const QDate& today);

} // namespace BackupPlan
