/*
 * Carries out the note area's print commands, each bound to its menu command in the constructor. A
 * note goes either straight to an output through printDocument with the patient's page setup, or,
 * while a queue mode is on, into the print queue through PrintQueueRules, which later prints with
 * margins only. Jobs reach the printer through PrinterOutput unless setPrintOutput installed
 * another output. The queue rules hold a ForwardOutput, so they follow that choice at every job.
 * Before any output the register is moved to the active tab's patient, because noteSetup reads the
 * names and birth date from the current patient record.
 */
#include "notes/print_commands.h"

#include "app/commands.h"
#include "app/workspace.h"
#include "notes/note_tabs.h"
#include "notes/print_renderer.h"
#include "notes/print_setup_dialog.h"
#include "notes/queue_dialog.h"
#include "notes/visit_date.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/note_editor.h"
#include "platform/paths.h"
#include "platform/printers.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "users/user_options.h"

#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTextCursor>
#include <QWidget>

namespace
{
// Shown in the workspace hint whenever a command finds no open note.
const QString NoTabHint = QStringLiteral("Choose a patient & Dx then click \"New\"");
const QString NoPrinter = QStringLiteral(
    "There is no printer to print on. Add a printer in the system's printer settings, or use Export as PDF.");
} // namespace

// Jobs on the current printer: the one Print Setup or {ChngPrinter} chose last.
class PrintCommands::PrinterOutput final : public PrintOutput
{
public:
    // Keeps a reference to the QPrinter owned by PrintCommands, which is declared before this
    // object and so outlives it.
    explicit PrinterOutput(QPrinter& printer) : m_printer(printer) {}
    // The printer name is taken from PrinterList at every job. A current index of -1, or one past
    // the list, raises NoPrinter before anything is painted.
    void runJob(const std::function<void(QPagedPaintDevice&)>& paint) override
    {
        const PrinterList& printers = PrinterList::current();
        const QStringList names = printers.names();
        const int index = printers.currentIndex();
        if (index < 0 || index >= names.size())
            throw MedrovaError(NoPrinter);
        // Resets the output format so the job goes to the named printer and not to a file.
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(names[index]);
        // The renderer measures everything from the paper's edge, which needs full-page
        // coordinates.
        m_printer.setFullPage(true);
        paint(m_printer);
        if (m_printer.printerState() == QPrinter::Error)
            throw MedrovaError(QStringLiteral("The printer %1 reported an error.").arg(names[index]));
    }

private:
    QPrinter& m_printer;
};

// The queue prints through output(), which a test may point elsewhere.
class PrintCommands::ForwardOutput final : public PrintOutput
{
public:
    // Resolves output() at each job, so a later setPrintOutput call also redirects the queue.
    explicit ForwardOutput(PrintCommands& commands) : m_commands(commands) {}
    void runJob(const std::function<void(QPagedPaintDevice&)>& paint) override
    {
        m_commands.output().runJob(paint);
    }

private:
    PrintCommands& m_commands;
};

// Members are built in declaration order: m_printer, its PrinterOutput, m_forward and m_queue,
// then m_rules, which keeps references to m_queue and *m_forward. Reordering the member
// declarations would hand m_rules objects that do not exist yet.
PrintCommands::PrintCommands(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs,
                             CommandRegistry& commands, Parts parts, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_tabs(tabs), m_commands(commands),
      m_parts(std::move(parts)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_printerOutput(std::make_unique<PrinterOutput>(*m_printer)),
      m_forward(std::make_unique<ForwardOutput>(*this)), m_rules(m_queue, *m_forward, [this] {
          // Called at each queue print, so the user's current margins apply without rebuilding the
          // rules.
          return PageSetup::marginsOnly(UserOptions::read(m_ws.currentUser()));
      })
{
    // Default chooser, replaceable through setQueueChooser.
    m_chooser = [this] { return TQueDlg::ask(m_parts.window); };
    commands.bind(Command::Print, this, &PrintCommands::Print1Click);
    commands.bind(Command::PrintPreview, this, &PrintCommands::PrintPreview1Click);
    commands.bind(Command::PrintSetup, this, &PrintCommands::PrintSetup1Click);
    commands.bind(Command::ExportPdf, this, &PrintCommands::ExportPdfClick);
    commands.bind(Command::PrintQueue, this, &PrintCommands::PrintQueue1Click);
    commands.bind(Command::ClearQueue, this, &PrintCommands::ClearContinuousFeedDocument1Click);
    commands.bind(Command::TransferQueue, this, &PrintCommands::MenuQ2FloppyClick);
    // The three mode commands share one handler and differ only in the target mode.
    commands.bind(Command::QueueContinuous, this, [this] { MenuQueueChoiceClick(QueueMode::Continuous); });
    commands.bind(Command::QueueNewSheet, this, [this] { MenuQueueChoiceClick(QueueMode::NewSheet); });
    commands.bind(Command::QueueOff, this, [this] { MenuQueueChoiceClick(QueueMode::Off); });
}

PrintCommands::~PrintCommands() = default;

PrintOutput& PrintCommands::output()
{
    // m_output is not owned. Null falls back to the real printer.
    return m_output ? *m_output : *m_printerOutput;
}

NoteEditor* PrintCommands::activeEditor() const
{
    return m_ws.activeEditorAs<NoteEditor>();
}

// Returns null with no message while a macro runs, and after noNote's warning when no note is
// open.
NoteEditor* PrintCommands::noteToOutput(const QString& nothingWarning)
{
    if (m_ws.macroRunning() || noNote(nothingWarning))
        return nullptr;
    followActiveTab();
    return activeEditor();
}

bool PrintCommands::noNote(const QString& warning) const
{
    // Needs both a tab and an active editor. The result true means the caller must stop.
    if (m_tabs.count() > 0 && activeEditor())
        return false;
    Prompter::current().warning(warning);
    m_ws.showHint(NoTabHint);
    return true;
}

void PrintCommands::followActiveTab()
{
    // An active index of -1 changes nothing. With tab 0 on patient 12 and the register on 7, or on
    // no record, the tab change handler runs to bring the register to that tab's patient.
    const int index = m_tabs.activeIndex();
    Table& patients = m_dm.kbmTablePatient();
    if (index >= 0 &&
        (patients.isEmpty() || patients.value(QStringLiteral("ID")).toInt() != m_tabs.patientIdOf(index)))
        m_tabs.vgPageControl1Change();
}

PageSetup PrintCommands::noteSetup() const
{
    Table& patients = m_dm.kbmTablePatient();
    // DateOfBirth is stored as a day count and turned into a short date for the page setup.
    const QString dob =
        Dates::shortDate(Dates::dateFromDayCount(patients.value(QStringLiteral("DateOfBirth")).toDouble()));
    return PageSetup::forNote(UserOptions::read(m_ws.currentUser()),
                              patients.text(QStringLiteral("LastName")),
                              patients.text(QStringLiteral("FirstName")), dob, Clock::current().today());
}

void PrintCommands::markPrinted()
{
    // Without a tabs widget nothing is marked.
    if (!m_parts.tabs)
        return;
    const int index = m_parts.tabs->currentIndex();
    // Appends at each print, so printing twice gives "Note(P)(P)". ExportPdfClick removes every
    // "(P)" again.
    if (index >= 0)
        m_parts.tabs->setTabText(index, m_parts.tabs->tabText(index) + QStringLiteral("(P)"));
}

void PrintCommands::Print1Click()
{
    if (m_ws.macroRunning() || noNote(QStringLiteral("There is nothing to print.")))
        return;
    const bool queueOn = m_ws.options().queueMode != QueueMode::Off;
    // Without a printer nothing is printed, so no visit is recorded either.
    if (!queueOn && !m_output && PrinterList::current().currentIndex() < 0) {
        Prompter::current().error(NoPrinter);
        return;
    }
    if (m_parts.patientGrid)
        m_parts.patientGrid->update();
    followActiveTab();
    if (m_parts.emptyMacroPart)
        m_parts.emptyMacroPart();
    NoteEditor* editor = activeEditor();
    if (!editor)
        return;
    // Saved before queueing so the caret can be put back afterwards.
    const int caret = editor->textCursor().position();
    const QString category = m_parts.categoryText ? m_parts.categoryText() : QString();

    if (!queueOn) {
        const PageSetup setup = noteSetup();
        // The visit date is saved before printing. A print failure caught below leaves it saved
        // and skips only markPrinted.
        SaveVisitDate(m_dm, category);
        try {
            printDocument(*editor->document(), setup, Clock::current().today(), output());
            markPrinted();
        } catch (const MedrovaError& e) {
            Prompter::current().error(e.text());
        }
    } else {
        SaveVisitDate(m_dm, category);
        m_rules.queueNote(*editor->document(), m_ws.options().queueMode);
        QTextCursor c = editor->textCursor();
        // Clamped to characterCount() - 1, the last valid position. A caret at 120 in a
        // 100-character document goes to 99.
        c.setPosition(std::min(caret, editor->document()->characterCount() - 1));
        editor->setTextCursor(c);
        markPrinted();
    }
    // Runs after both paths, and also after a reported print error.
    m_ws.showPickPanel(true);
}

void PrintCommands::PrintPreview1Click()
{
    NoteEditor* editor = noteToOutput(QStringLiteral("There is nothing to preview."));
    if (!editor)
        return;
    const PageSetup setup = noteSetup();
    const QDate today = Clock::current().today();
    Table& dx = m_dm.kbmTableDx();
    // The Dx record's name is remembered so the table can be put back on it once the modal dialog
    // closes.
    const QString dxName = dx.isEmpty() ? QString() : dx.text(QStringLiteral("Dx"));
    dx.disableControls();
    {
        // The preview uses the shared printer, so choices made in Print Setup apply here. The
        // inner scope destroys the dialog before the table is restored.
        QPrintPreviewDialog preview(m_printer.get(), m_parts.window);
        preview.setObjectName(QStringLiteral("PrintPreview"));
        preview.setWindowTitle(QStringLiteral("Print Preview"));
        if (m_parts.window)
            preview.resize(m_parts.window->size() * 0.9);
        m_printer->setFullPage(true);
        // The dialog may ask for repainting several times, for example after a page change. Errors
        // are reported inside the handler and never leave the signal.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* printer) {
            try {
                PageRenderer::paint(*editor->document(), *printer, setup, today);
            } catch (const MedrovaError& e) {
                Prompter::current().error(e.text());
            }
        });
        preview.exec();
    }
    if (!dxName.isEmpty())
        dx.locate({QStringLiteral("Dx")}, {dxName});
    dx.enableControls();
    m_tabs.SetCaptions();
}

void PrintCommands::PrintSetup1Click()
{
    // The dialog edits m_printer directly, which printing and preview both use.
    TPrintSetupDlg dialog(*m_printer, m_parts.window);
    dialog.exec();
}

void PrintCommands::ExportPdfClick()
{
    NoteEditor* editor = noteToOutput(QStringLiteral("There is nothing to export."));
    if (!editor)
        return;
    const PageSetup setup = noteSetup();
    const QString noteFile = m_ws.noteFile();
    // The note file's base name is proposed. An empty one, or "Untitled" in any case, falls back
    // to the current tab caption.
    QString proposal = QFileInfo(noteFile).completeBaseName();
    if (proposal.isEmpty() || proposal.compare(QLatin1String("Untitled"), Qt::CaseInsensitive) == 0)
        proposal = m_parts.tabs ? m_parts.tabs->tabText(m_parts.tabs->currentIndex()) : QString();
    // Removes status marks and the path separator: a caption "Note 3(P)*" proposes "Note 3.pdf".
    proposal.remove(QStringLiteral("(P)"));
    proposal.remove(QLatin1Char('*'));
    proposal.remove(QLatin1Char('/'));
    FileDialogRequest request;
    request.caption = QStringLiteral("Export as PDF");
    // An empty folder when the note folder has no local form.
    request.folder = Paths::toLocal(m_ws.options().noteFolder).value_or(QString());
    request.fileName = proposal.trimmed() + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF documents (*.pdf);;All files (*)");
    request.defaultSuffix = QStringLiteral("pdf");
    Prompter& p = Prompter::current();
    const auto chosen = p.saveFileName(request);
    // A cancelled dialog or an empty name exports nothing.
    if (!chosen || chosen->isEmpty())
        return;
    // Any answer except Yes leaves the existing file untouched.
    if (QFileInfo::exists(*chosen) &&
        p.message(MessageType::Confirmation, Buttons::YesNo,
                  QStringLiteral("OK to overwrite %1").arg(*chosen)) != Answer::Yes)
        return;
    try {
        // The PDF title is the chosen file's base name. Export does not mark the tab as printed.
        PdfFileOutput pdf(*chosen, QFileInfo(*chosen).completeBaseName());
        printDocument(*editor->document(), setup, Clock::current().today(), pdf);
    } catch (const MedrovaError& e) {
        p.error(e.text());
    }
}

void PrintCommands::loadQueue()
{
    m_rules.loadAtStart();
}

bool PrintCommands::exitHandling()
{
    // False keeps the program running.
    return m_rules.exitHandling(m_ws.options().queueMode, m_chooser);
}

void PrintCommands::PrintQueue1Click()
{
    m_rules.printQueue();
}

void PrintCommands::ClearContinuousFeedDocument1Click()
{
    m_rules.clearQueue();
}

void PrintCommands::MenuQ2FloppyClick()
{
    m_rules.transferToFloppy();
}

void PrintCommands::MenuQueueChoiceClick(QueueMode mode)
{
    // chooseMode returns the chosen mode. The options and the three checked menu items are then
    // set from it, and the signal is emitted even when the mode did not change.
    const QueueMode now = m_rules.chooseMode(m_ws.options().queueMode, mode, m_chooser);
    m_ws.options().queueMode = now;
    m_commands.action(Command::QueueContinuous)->setChecked(now == QueueMode::Continuous);
    m_commands.action(Command::QueueNewSheet)->setChecked(now == QueueMode::NewSheet);
    m_commands.action(Command::QueueOff)->setChecked(now == QueueMode::Off);
    Q_EMIT queueModeChanged(now);
}
