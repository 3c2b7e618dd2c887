#pragma once
// NoteRecovery: copies of the open notes in the program directory's "Recovery" folder, kept
// while they change, so that a crash or a power cut loses at most the last few seconds of a
// note. A clean end leaves the folder empty; whatever is found there at start-up was left
// behind by an unclean end and is offered back.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class NoteRecovery
{
public:
    struct Note {
        QString id;       // names the copy's files: letters, digits and '-' only
        int patientId = 0;
        QString caption;  // the tab's caption, for the question that offers it back
        QString noteFile; // the note's file name, or "Untitled"
        QDateTime saved;
        int tab = 0;      // its place among the tabs, so that they come back in their order
        QByteArray rtf;
    };

    // A copy larger than this is not read back (nothing the program writes comes near it).
    static constexpr qint64 MaxNoteBytes = 64 * 1024 * 1024;

    explicit NoteRecovery(QString folder);
    // The folder in the program directory.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Writes the copy through a safe save: the note's text first, then the small file that
    // says whose it is, so that a copy cut short by a crash keeps its previous version whole.
    bool save(const Note& note);
    void remove(const QString& id);
    // The copies in the folder in tab order, then oldest first; files that cannot be read as one are skipped.
    QList<Note> list() const;

    static bool validId(const QString& id);
    static QString newId();

private:
    QString m_folder;
};
