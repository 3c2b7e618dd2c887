#pragma once
// PrintQueue: the notes queued for printing together later, as one rich-text document kept in
// "Queue.rtf" in the program directory. Notes follow one another with the mode's separator: an
// empty 28-point line for continuous-feed paper, a "§" before each further note for one sheet
// per note. Printing splits the queue at every "§" into separate jobs.

#include "app/main_options.h"

#include <QTextDocument>
#include <memory>

class PrintOutput;
struct PageSetup;

class PrintQueue
{
public:
    static constexpr QChar Separator = QChar(0xA7); // "§"
    static constexpr double ContinuousGapPoints = 28.0;
    static QString fileName() { return QStringLiteral("Queue.rtf"); }

    PrintQueue();
    ~PrintQueue();

    QTextDocument& document() { return *m_doc; }
    const QTextDocument& document() const { return *m_doc; }
    bool isEmpty() const;

    // Adds a copy of the note at the end, after the mode's separator when the queue already
    // holds something. An empty note adds nothing (false). The clipboard is not used.
    bool append(const QTextDocument& note, QueueMode mode);
    void clear();

    // "Queue.rtf" in the program directory by default. Saving raises a MedrovaError and leaves
    // the file as it was; loading returns false (the queue unchanged) for a missing or
    // unreadable file.
    void save(const QString& path = QString()) const;
    bool load(const QString& path = QString());

    // The first note up to its "§" (the whole queue when there is none), as a document of its
    // own, and the queue without it and its "§".
    std::unique_ptr<QTextDocument> firstPart() const;
    void removeFirstPart();

    // Prints the queue, one job per part, with `setup` (margins, no header or footer). Each part
    // leaves the queue once printed; the emptied queue is saved. When a job fails, the parts not
    // yet printed stay queued and saved, and the failure is raised. An empty queue prints
    // nothing.
    void printAll(PrintOutput& output, const PageSetup& setup, const QDate& date);

private:
    int separatorPosition() const; // -1 when the queue holds no "§"
    std::unique_ptr<QTextDocument> m_doc;
};
