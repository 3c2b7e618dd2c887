#pragma once
// PrintQueueRules: the print queue's commands (print, clear, transfer to the floppy drive),
// what becomes of a queue that is switched off or left at exit, and the queue mode setting.
// The queue dialog is asked through a chooser, every message through the Prompter.

#include "app/main_options.h"

#include <functional>

class PrintOutput;
class PrintQueue;
struct PageSetup;

// The queue dialog's choices, in its order.
enum class QueueDisposal { PrintThenClear = 0, FloppyThenClear = 1, Keep = 2, Clear = 3 };

class PrintQueueRules
{
public:
    // Shows the queue dialog (preset to Keep) and returns the choice.
    using Chooser = std::function<QueueDisposal()>;

    // `margins` gives the page setup the queue prints with (the user's margins, no header or
    // footer), read at each print.
    PrintQueueRules(PrintQueue& queue, PrintOutput& printer, std::function<PageSetup()> margins);

    static QString floppyFile() { return QStringLiteral("a:\\Queue.RTF"); }

    // Start-up: the queue as "Queue.rtf" left it, whatever the mode; empty when it cannot be read.
    void loadAtStart();
    // Queues a note and saves the queue; false (nothing queued) for an empty note. A queue that
    // cannot be saved is told to the user and stays queued in memory.
    bool queueNote(const class QTextDocument& note, QueueMode mode);

    // "Print Queue"; false, after telling the user, when a job failed (the rest stays queued).
    bool printQueue();
    // "Clear Queue", after the user's confirmation.
    void clearQueue();
    // "Transfer Queue to Floppy"; false when it was cancelled or failed.
    bool transferToFloppy();

    // A queue mode chosen from the menu: the queue of the old mode reloaded or disposed of, the
    // setting written. Returns the mode now in force.
    QueueMode chooseMode(QueueMode current, QueueMode chosen, const Chooser& choose);
    // Shutdown: with the queue on and not empty, the user decides what becomes of it. False
    // when the close must be abandoned (no disk, or a choice that failed): nothing is lost.
    bool exitHandling(QueueMode mode, const Chooser& choose);

    static QString settingText(QueueMode mode);

private:
    // Saves to "Queue.rtf" and the floppy, then empties the queue; on failure the queue stays
    // (or comes back from "Queue.rtf") and the user is told. False on failure.
    bool placeOnFloppy();
    bool saveQueue();
    void savePrintQueue(const Chooser& choose);

    PrintQueue& m_queue;
    PrintOutput& m_printer;
    std::function<PageSetup()> m_margins;
};
