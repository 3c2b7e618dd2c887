#pragma once
// PrintCommands: the printing commands of the note area: Print (or queue), Print Preview, Print
// Setup, Export as PDF, the print queue commands and the queue mode. It owns the print queue
// and the printer the notes go to; the page layout and the queue rules are the core's.

#include "app/main_options.h"
#include "notes/print_queue.h"
#include "notes/print_queue_rules.h"
#include "notes/print_setup.h"

#include <QObject>
#include <functional>
#include <memory>

class CommandRegistry;
class NoteEditor;
class NoteTabs;
class QPrinter;
class QTabWidget;
class QWidget;
class TDataModule1;
class Workspace;

class PrintCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts {
        QTabWidget* tabs = nullptr;            // the note tabs' widget, whose captions get "(P)"
        QWidget* patientGrid = nullptr;        // redrawn when a visit is stamped
        QWidget* window = nullptr;             // parent of the dialogs
        std::function<QString()> categoryText; // the diagnosis pane's category box
        std::function<void()> emptyMacroPart;  // empties and closes "Run Selected Macro Part"
    };
    PrintCommands(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs, CommandRegistry& commands,
                  Parts parts, QObject* parent = nullptr);
    ~PrintCommands() override;

    PrintQueue& queue() { return m_queue; }
    PrintQueueRules& queueRules() { return m_rules; }
    QPrinter& printer() { return *m_printer; }

    // Jobs go to `output` in place of the printer (tests print to PDF files); nullptr restores
    // the printer.
    void setPrintOutput(PrintOutput* output) { m_output = output; }
    // The queue dialog, replaceable for tests; by default TQueDlg.
    void setQueueChooser(PrintQueueRules::Chooser chooser) { m_chooser = std::move(chooser); }

    // Start-up: the queue left in "Queue.rtf", whatever the mode.
    void loadQueue();
    // Shutdown: what becomes of a queue still holding notes; false keeps the program running.
    bool exitHandling();

    // The page set-up a note of the current register record prints with.
    PageSetup noteSetup() const;

    void Print1Click();
    void PrintPreview1Click();
    void PrintSetup1Click();
    void ExportPdfClick();
    void PrintQueue1Click();
    void ClearContinuousFeedDocument1Click();
    void MenuQ2FloppyClick();
    void MenuQueueChoiceClick(QueueMode mode);

Q_SIGNALS:
    // The queue mode changed: the menu shows the queue items exactly while it is on.
    void queueModeChanged(QueueMode mode);

private:
    class PrinterOutput;
    class ForwardOutput;
    NoteEditor* activeEditor() const;
    bool noNote(const QString& warning) const;
    // The active note's editor, with the register on its patient; none (after the warning) when
    // a macro runs or no note is open.
    NoteEditor* noteToOutput(const QString& nothingWarning);
    void followActiveTab();
    void markPrinted();
    PrintOutput& output();

    Workspace& m_ws;
    TDataModule1& m_dm;
    NoteTabs& m_tabs;
    CommandRegistry& m_commands;
    Parts m_parts;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrinterOutput> m_printerOutput;
    PrintOutput* m_output = nullptr;
    std::unique_ptr<ForwardOutput> m_forward;
    PrintQueue m_queue;
    PrintQueueRules m_rules;
    PrintQueueRules::Chooser m_chooser;
};
