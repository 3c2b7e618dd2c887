#pragma once
// How note files are named and recognised: the name Save As proposes for a patient's visit,
// the pattern that lists one patient's notes, the visit date inside a name and the rename to
// another visit date, and the recent-file entry (file name followed by the patient ID).

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace NoteNames {

// "mm-dd-yy"; empty for a date that is not set.
QString NoSlash(const QDate& date);

// A name part with every character that cannot stand in a file name here (path separators,
// wildcards, quotes, angle brackets, the bar, control characters) replaced by '_', so that a
// patient's name never turns the proposal into a path or an unusable name.
QString fileNameSafe(const QString& text);

struct Patient {
    QString lastName;
    QString firstName; // only its first word is used
    QDate dateOfBirth;
};

// "Last, First  DOB mm-dd-yy  Visit Date mm-dd-yy", followed by " " and the presentation's
// name without \ / : * " < > when a macro has been run into the note. No extension.
QString proposedName(const Patient& patient, const QDate& noteDate, bool macroRun, const QString& dx);
// "Last, First  DOB mm-dd-yy*.RT*": the open dialog's pattern listing this patient's notes.
QString openPattern(const Patient& patient);

// The eight characters after "Visit Date" and its spaces in the file-name part of `file`;
// nullopt when the name holds no "Visit Date".
std::optional<QString> visitDateInName(const QString& file);
// `file` with the date after "Visit Date " changed to `noteDate` and the extension to "RTE".
QString renamedForVisitDate(const QString& file, const QDate& noteDate);

// Save writes compressed for the extension ".RTE" in any letter case.
bool isCompressedSaveName(const QString& file);

// A recent-file entry split into the note's file name and the patient ID text: after the three
// characters that follow the last ".", as the entries of ".RTE" and ".rtf" notes are made. Other
// documents (".md", ".docx", ".html") have extensions of other lengths; for them, and when
// `exists` says the three-character split names no file, the ID is a run of trailing digits
// (the longest whose file exists; the longest of all when none does).
struct RecentEntry {
    QString file;
    QString patientId;
};
RecentEntry splitRecentEntry(const QString& entry, const std::function<bool(const QString&)>& exists = {});

} // namespace NoteNames
