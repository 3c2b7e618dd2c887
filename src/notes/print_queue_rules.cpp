/*
 * Applies the queue's menu commands and the queue-mode and shutdown decisions on top of
 * PrintQueue, reporting failures through the Prompter. Each change to the queue is followed by a
 * save of the queue file, so the file normally holds what memory holds. A chooser supplied by the
 * caller decides what becomes of a non-empty queue when the mode is switched off or at exit.
 * Printing uses the output and margins function given at construction, and the margins are read
 * anew at every print.
 */
#include "notes/print_queue_rules.h"

#include "app/settings_store.h"
#include "notes/print_queue.h"
#include "notes/print_renderer.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/prompter.h"

#include <QFileInfo>

namespace
{
const QString NoDiskMenu = QStringLiteral(
    "You must put a disc in drive A with suffecient space.\r\nPush OK when ready to continue.");
const QString NoDiskExit = QStringLiteral("You must put a disc in drive A with suffecient space");
const QString AlreadyOnFloppy = QStringLiteral("A Print Queue file is already on the floppy. If you do not "
                                               "want to \r\nreplace this file, insert another "
                                               "floppy before continuing.");
const QString FloppyFailed = QStringLiteral(
    "The file could not be placed on floppy A. The queue will reload \r\nnext time you start Medrova.");
const QString ClearQuestion = QStringLiteral("Are you sure you want to clear to continuous print queue?");

bool driveAHasDisk()
{
    return DriveHasDisk(QLatin1Char('A'));
}
} // namespace

// The queue and output are held by reference and must outlive these rules.
PrintQueueRules::PrintQueueRules(PrintQueue& queue, PrintOutput& printer, std::function<PageSetup()> margins)
    : m_queue(queue), m_printer(printer), m_margins(std::move(margins))
{
}

// NewSheet is stored as "NewPage". Off, and any other value, falls through to "Off".
QString PrintQueueRules::settingText(QueueMode mode)
{
    switch (mode) {
    case QueueMode::Continuous:
        return QStringLiteral("Continuous");
    case QueueMode::NewSheet:
        return QStringLiteral("NewPage");
    case QueueMode::Off:
        break;
    }
    return QStringLiteral("Off");
}

void PrintQueueRules::loadAtStart()
{
    // A missing or unreadable file leaves an empty queue.
    if (!m_queue.load())
        m_queue.clear();
}

bool PrintQueueRules::saveQueue()
{
    try {
        m_queue.save();
        return true;
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return false;
    }
}

bool PrintQueueRules::queueNote(const QTextDocument& note, QueueMode mode)
{
    if (!m_queue.append(note, mode))
        return false;
    // A failed save has already been reported. The note stays queued in memory and true is still
    // returned.
    saveQueue();
    return true;
}

bool PrintQueueRules::printQueue()
{
    try {
        m_queue.printAll(m_printer, m_margins(), Clock::current().today());
        return true;
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return false;
    }
}

void PrintQueueRules::clearQueue()
{
    // Only Yes clears. The empty queue is then saved, so the file is emptied too.
    if (Prompter::current().message(MessageType::Warning, Buttons::YesNo, ClearQuestion) != Answer::Yes)
        return;
    m_queue.clear();
    saveQueue();
}

bool PrintQueueRules::placeOnFloppy()
{
    bool emptied = false;
    try {
        // Saving the default file first is what lets the handler below reload the queue after it
        // has been emptied.
        m_queue.save();
        const auto floppy = Paths::toLocal(floppyFile());
        if (!floppy)
            throw MedrovaError(FloppyFailed);
        m_queue.save(*floppy);
        // emptied is set after clear and before the empty queue is saved, so a failure here
        // reloads from the file that still holds the notes.
        m_queue.clear();
        emptied = true;
        m_queue.save();
        return true;
    } catch (const MedrovaError&) {
        Prompter::current().warning(FloppyFailed);
        // A queue not yet emptied is still whole in memory; one emptied already comes back
        // from "Queue.rtf", which still holds it.
        if (emptied && !m_queue.load())
            m_queue.clear();
        return false;
    }
}

bool PrintQueueRules::transferToFloppy()
{
    Prompter& p = Prompter::current();
    // Without a disk, OK goes on even if no disk was inserted. placeOnFloppy then fails and warns,
    // and Cancel stops.
    if (!driveAHasDisk() && p.message(MessageType::Warning, Buttons::OkCancel, NoDiskMenu) == Answer::Cancel)
        return false;
    const auto floppy = Paths::toLocal(floppyFile());
    // Only a warning: the user may swap disks, otherwise the file is replaced.
    if (floppy && QFileInfo::exists(*floppy))
        p.warning(AlreadyOnFloppy);
    return placeOnFloppy();
}

void PrintQueueRules::savePrintQueue(const Chooser& choose)
{
    if (!m_queue.isEmpty()) {
        // The chooser is asked only for a non-empty queue, and the queue is saved in every case.
        // Failures of printing or of the transfer have already been reported there.
        switch (choose()) {
        case QueueDisposal::PrintThenClear:
            printQueue();
            break;
        case QueueDisposal::FloppyThenClear:
            transferToFloppy();
            break;
        case QueueDisposal::Keep:
            break;
        case QueueDisposal::Clear:
            m_queue.clear();
            break;
        }
    }
    saveQueue();
}

QueueMode PrintQueueRules::chooseMode(QueueMode current, QueueMode chosen, const Chooser& choose)
{
    // Switching from Off, or to any mode except Off, reloads a non-empty queue from disk. For
    // example, Continuous to NewSheet reloads, while NewSheet to Off goes to the disposal choice.
    if (current == QueueMode::Off || chosen != QueueMode::Off) {
        // The queue on disk is the one the new mode carries on with. A file that cannot be
        // read leaves the queue in memory as it was rather than losing it.
        if (!m_queue.isEmpty())
            m_queue.load();
    } else {
        savePrintQueue(choose);
    }
    try {
        // A failed write is reported, and the chosen mode is returned anyway.
        IniWriteText(QStringLiteral("Queue"), QStringLiteral("Setting"), settingText(chosen));
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    return chosen;
}

bool PrintQueueRules::exitHandling(QueueMode mode, const Chooser& choose)
{
    if (mode == QueueMode::Off || m_queue.isEmpty())
        return true;
    switch (choose()) {
    case QueueDisposal::PrintThenClear:
        return printQueue();
    case QueueDisposal::FloppyThenClear:
        // At exit a missing disk aborts the close without offering OK.
        if (!driveAHasDisk()) {
            Prompter::current().warning(NoDiskExit);
            return false;
        }
        return placeOnFloppy();
    case QueueDisposal::Keep:
        return saveQueue();
    case QueueDisposal::Clear:
        m_queue.clear();
        return saveQueue();
    }
    // Reached only for a value outside the four listed choices.
    return false;
}
