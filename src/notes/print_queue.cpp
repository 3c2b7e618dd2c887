/*
 * Holds the print queue as one QTextDocument that notes are appended to, with a separator chosen
 * by the queue mode, and stores it as RTF, by default in the program directory. Printing takes the
 * text before the first separator character as a document of its own, prints it, removes it
 * together with its separator, and repeats until the queue is empty, so each part is a separate
 * job. The file is rewritten after the loop, or in the handler when a job fails, so it holds what
 * has not yet been printed.
 */
#include "notes/print_queue.h"

#include "notes/print_renderer.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "platform/safe_save.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace
{
// An empty path selects the default file in the program directory.
QString queuePath(const QString& path)
{
    return path.isEmpty() ? ProgramDir::file(PrintQueue::fileName()) : path;
}
} // namespace

PrintQueue::PrintQueue() : m_doc(std::make_unique<QTextDocument>()) {}

PrintQueue::~PrintQueue() = default;

bool PrintQueue::isEmpty() const
{
    return m_doc->isEmpty();
}

bool PrintQueue::append(const QTextDocument& note, QueueMode mode)
{
    if (note.isEmpty())
        return false;
    QTextCursor c(m_doc.get());
    c.movePosition(QTextCursor::End);
    // The first note goes in with no separator in front.
    if (!isEmpty()) {
        c.beginEditBlock();
        if (mode == QueueMode::Continuous) {
            // The previous note's last line ends; an empty line set in 28 points follows.
            QTextCharFormat gap;
            gap.setFontPointSize(ContinuousGapPoints);
            // The empty gap line carries the 28-point format so it has that height. The next block
            // is plain, so the note does not start in the large size.
            c.insertBlock(QTextBlockFormat(), gap);
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        } else {
            // The separator starts a new line and the note's text follows it directly, which
            // firstPart relies on.
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            c.insertText(QString(Separator), QTextCharFormat());
        }
        c.endEditBlock();
    }
    c.movePosition(QTextCursor::End);
    c.insertFragment(QTextDocumentFragment(&note));
    return true;
}

void PrintQueue::clear()
{
    m_doc->clear();
}

void PrintQueue::save(const QString& path) const
{
    const QString file = queuePath(path);
    if (!SafeSave::save(file, RtfWriter::write(*m_doc)))
        throw MedrovaError(QStringLiteral("The print queue could not be saved to %1.").arg(file));
}

bool PrintQueue::load(const QString& path)
{
    QFile f(queuePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Reads into a fresh document and swaps only on success, so a failed read keeps the queue as
    // it was.
    auto doc = std::make_unique<QTextDocument>();
    if (!RtfReader::read(&f, doc.get()))
        return false;
    m_doc = std::move(doc);
    return true;
}

int PrintQueue::separatorPosition() const
{
    // Finds the first separator. A "§" typed inside a note is also a split point.
    const QTextCursor found = m_doc->find(QString(Separator), 0);
    return found.isNull() ? -1 : found.selectionStart();
}

std::unique_ptr<QTextDocument> PrintQueue::firstPart() const
{
    const int sep = separatorPosition();
    if (sep < 0)
        return std::unique_ptr<QTextDocument>(m_doc->clone());
    QTextCursor c(m_doc.get());
    c.setPosition(0);
    int end = sep;
    // The separator sits at the start of the next note's first line; the line break before it
    // belongs to neither note.
    if (end > 0 && m_doc->characterAt(end - 1) == QChar::ParagraphSeparator)
        --end;
    c.setPosition(end, QTextCursor::KeepAnchor);
    auto part = std::make_unique<QTextDocument>();
    // Keeps the queue's default font, which the renderer uses for header and footer bands.
    part->setDefaultFont(m_doc->defaultFont());
    QTextCursor(part.get()).insertFragment(c.selection());
    return part;
}

void PrintQueue::removeFirstPart()
{
    const int sep = separatorPosition();
    if (sep < 0) {
        clear();
        return;
    }
    QTextCursor c(m_doc.get());
    c.setPosition(0);
    // Takes the separator along. In "A", break, "§", "B" the separator is at 2, so positions 0 to
    // 3 go and "B" is left.
    c.setPosition(sep + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void PrintQueue::printAll(PrintOutput& output, const PageSetup& setup, const QDate& date)
{
    try {
        while (!isEmpty()) {
            const std::unique_ptr<QTextDocument> part = firstPart();
            if (!part->isEmpty()) // a "§" at the very start, or two in a row
                printDocument(*part, setup, date, output);
            removeFirstPart();
            // The window repaints between jobs; nothing the user does reaches the queue meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        // What was not printed stays queued, on disk as well.
        try {
            // A failed save is swallowed so that the job's own error is the one rethrown.
            save();
        } catch (const MedrovaError&) {
        }
        throw;
    }
    save();
}
