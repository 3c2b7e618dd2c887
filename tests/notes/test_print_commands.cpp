/*
 * Exercises the main window's print, preview, PDF-export and print-queue commands end to end.
 * PrintFixture builds the program with printing sent to a JobFolder of PDF files, so tests count
 * jobs and read their page text. A fixed clock installed in setUp and removed in cleanup makes
 * visit stamps and page headers use Today. Each test opens a note with openNote, triggers command
 * actions and answers prompts through the prompter or whenModal. It then checks the queue
 * document, Queue.rtf, tab captions, LastVisit and the INI setting, and restart rebuilds the
 * window to show what persists.
 */
#include "support/main_window_fixture.h"
#include "support/modal_steps.h"
#include "support/test_case.h"

#include "app/settings_store.h"
#include "library/diagnosis_pane.h"
#include "notes/note_tabs.h"
#include "notes/print_commands.h"
#include "notes/print_renderer.h"
#include "notes/queue_dialog.h"
#include "platform/clock.h"
#include "platform/note_editor.h"
#include "platform/rich_text_reader.h"
#include "print_pdf.h"
#include "users/user_options.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using PrintPdf::JobFolder;

namespace
{
// Date of the fixed clock, so any visit stamped by printing equals Today and page headers print it
// as 12/8/2026.
const QDate Today(2026, 12, 8);
// LastVisit that openNote writes before any command runs; a test that still reads Earlier
// afterwards shows nothing stamped the visit.
const QDate Earlier(2025, 3, 4);

// Reads the RTF queue file into a document and returns its plain text, so tests compare content
// and not RTF markup; an empty file gives an empty string.
QString queueFileText(const QString& path)
{
    QFile f(path);
    // An unopenable file yields "<missing>" rather than empty text, so a missing file cannot pass
    // a check that expects an empty queue.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    QTextDocument doc;
    RtfReader::read(f.readAll(), &doc);
    return doc.toPlainText();
}

// The running program with printing sent to PDF files, one per job.
struct PrintFixture : MainWindowFixture {
    // Declared before jobs because members initialise in declaration order and jobs takes this
    // directory's path.
    QTemporaryDir jobsDir;
    JobFolder jobs{jobsDir.path()};

    // Output is redirected in the constructor, before any test triggers a command, so no job
    // reaches a real printer.
    PrintFixture() { print().setPrintOutput(&jobs); }
    PrintCommands& print() { return *form->printCommands(); }
    // A new main window over the same program directory, as the next start would make it.
    void restart()
    {
        // Counts restarts within the process so each new window gets a name distinct from the
        // earlier ones, combined with the process id.
        static int n = 0;
        // The old window is destroyed before the new one is built, so only one window exists over
        // the program directory at a time.
        form.reset();
        form = std::make_unique<TMainForm>(
            nullptr,
            QStringLiteral("MedrovaPrintRestart%1-%2").arg(QCoreApplication::applicationPid()).arg(++n));
        // Same setup order the fixture's window goes through: program setup, data module, then
        // long-lived windows.
        form->SetupProgram(dm);
        form->attachDataModule(dm);
        form->createLongLivedWindows();
        // The new window brings its own PrintCommands, so output must be sent to jobs again or
        // later jobs would not be counted.
        print().setPrintOutput(&jobs);
    }
    QAction* action(Command id) { return form->action(id); }

    // A patient last seen earlier, with a note tab holding `text`.
    int openNote(const QString& last, const QString& first, const QString& text)
    {
        const int id = addPatient(last, first, QStringLiteral("F"), QDate(1950, 1, 2));
        Table& p = dm.kbmTablePatient();
        p.edit();
        // LastVisit is stored as a day count; setting it to Earlier lets tests tell a stamped
        // visit from an untouched one.
        p.setValue(QStringLiteral("LastVisit"), Dates::toDayCount(Earlier));
        // The flag is raised only around this post and lowered at once; print tests check it is
        // back to false after printing.
        dm.visitStamp = true;
        p.post();
        dm.visitStamp = false;
        selectPatient(id);
        form->noteTabs()->FileNewCmdExecute();
        editor()->setPlainText(text);
        editor()->setModified(false); // as a saved note
        // Refreshes tab captions so the caption reads "Doe, Jane" before any "(P)" mark is added.
        form->noteTabs()->SetCaptions();
        return id;
    }
    NoteEditor* editor() { return form->noteTabs()->editorAt(form->noteTabs()->activeIndex()); }
    QString caption() { return form->noteTabWidget()->tabText(form->noteTabWidget()->currentIndex()); }
    QDate lastVisit(int id)
    {
        selectPatient(id);
        // Reselects the patient first, since the table row is only current for the selected
        // patient, then turns the stored day count back into a date.
        return Dates::dateFromDayCount(dm.kbmTablePatient().value(QStringLiteral("LastVisit")).toDouble());
    }
    void setCategory(const QString& text)
    {
        QComboBox* box = form->diagnosisPane()->categoryBox();
        // Blocks the box's signals so setting the text runs no change handlers; only the edit text
        // the print code reads is changed.
        const QSignalBlocker block(box);
        box->setEditText(text);
    }
};
} // namespace

class TestPrintCommands : public MedrovaTestCase
{
    Q_OBJECT
    std::unique_ptr<FixedClock> m_clock;

    void setUp() override
    {
        // Fixed at 9:00 on Today; every test gets a fresh clock.
        m_clock = std::make_unique<FixedClock>(QDateTime(Today, QTime(9, 0)));
        Clock::install(m_clock.get());
    }

private Q_SLOTS:
    void cleanup()
    {
        // Uninstalled before the reset so the global clock never points at a freed object.
        Clock::install(nullptr);
        m_clock.reset();
    }

    // On a printer the body keeps its margins from the paper's edge whether the printer
    // reserves margins of its own or prints on the full page.
    void printerKeepsMarginsFromPaperEdge_data()
    {
        QTest::addColumn<bool>("fullPage");
        QTest::newRow("full page") << true;
        QTest::newRow("printer margins") << false;
    }
    void printerKeepsMarginsFromPaperEdge()
    {
        QFETCH(bool, fullPage);
        QTemporaryDir dir;
        // Each row prints to a PDF through a real QPrinter, bypassing the fixture, to test
        // PageRenderer alone.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("printer.pdf"));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setFullPage(fullPage);
        // Only the "printer margins" row reserves 0.3 inch on every side; the body margin must not
        // be added on top of it.
        if (!fullPage)
            printer.setPageMargins(QMarginsF(0.3, 0.3, 0.3, 0.3), QPageLayout::Inch);
        QTextDocument doc;
        QStringList lines;
        // Ninety lines overflow one Letter page, so paint must return a page count of 2.
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        doc.setPlainText(lines.join('\n'));
        UserOptions o;
        o.leftMargin = 0.75;
        const PageSetup setup = PageSetup::forNote(o, "Doe", "Jane", "1/2/1950", Today);
        QCOMPARE(PageRenderer::paint(doc, printer, setup, Today), 2);
        const QList<PrintPdf::Word> words = PrintPdf::words(dir.filePath("printer.pdf"));
        QVERIFY(!words.isEmpty());
        for (const PrintPdf::Word& w : words) {
            if (w.text == "Line") {
                // The left margin of 0.75 inch is 0.75 × 72 = 54 points from the paper's edge;
                // both rows must land within 1.5 points of that.
                QVERIFY2(qAbs(w.xMin - 54.0) < 1.5, qPrintable(QString::number(w.xMin)));
                QVERIFY(w.yMin >= 71.5 && w.yMax <= 756.5);
            }
        }
        // Page index 1 is the second page, which starts with the continuation header built from
        // the PageSetup names.
        QVERIFY(PrintPdf::pageTexts(dir.filePath("printer.pdf"))
                    .value(1)
                    .startsWith("Page 2 of note on Doe, Jane"));
    }

    void nothingToPrintWithoutANote()
    {
        PrintFixture f;
        // With no note open each of the three commands only shows a message, in the order
        // triggered.
        f.action(Command::Print)->trigger();
        f.action(Command::PrintPreview)->trigger();
        f.action(Command::ExportPdf)->trigger();
        QCOMPARE(f.prompter.texts(),
                 QStringList({"There is nothing to print.", "There is nothing to preview.",
                              "There is nothing to export."}));
        QCOMPARE(f.prompter.shown()[0].type, MessageType::Warning);
        // Status panel 3 tells the user how to start a note.
        QCOMPARE(f.form->statusPanel(3)->text(), QString("Choose a patient & Dx then click \"New\""));
        QCOMPARE(f.jobs.jobs, 0);
    }

    // Printing with the queue off: one job with the patient's note, the visit recorded unless
    // the category box reads "Other", and "(P)" on the caption each time.
    void printStampsVisitAndMarksCaption_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QDate>("visit");
        QTest::newRow("a presentation") << "Respiratory" << Today;
        QTest::newRow("Other") << "Other" << Earlier;
    }
    void printStampsVisitAndMarksCaption()
    {
        QFETCH(QString, category);
        PrintFixture f;
        const int id = f.openNote("Doe", "Jane", "Assessment: well.");
        f.setCategory(category);
        // Hides the pick panel so the check below shows printing brings it back.
        f.form->setPickPanelShown(false);
        f.action(Command::Print)->trigger();
        QCOMPARE(f.jobs.jobs, 1);
        QCOMPARE(PrintPdf::pageTexts(f.jobs.job(1)), QStringList{"Assessment: well."});
        QCOMPARE(f.caption(), QString("Doe, Jane(P)"));
        // Compares with the row's visit column: "Respiratory" stamps Today, "Other" leaves
        // Earlier.
        QTEST(f.lastVisit(id), "visit");
        QVERIFY(f.form->pickPanelShown());
        QVERIFY(!f.dm.visitStamp);
        // A second print appends another mark rather than keeping a single "(P)".
        f.action(Command::Print)->trigger();
        QCOMPARE(f.caption(), QString("Doe, Jane(P)(P)"));
        QCOMPARE(f.jobs.jobs, 2);
    }

    // Three notes on new sheets: the queue holds them apart; Print Queue gives three jobs and
    // leaves the queue and "Queue.rtf" empty.
    void newSheetQueue()
    {
        PrintFixture f;
        f.action(Command::QueueNewSheet)->trigger();
        QVERIFY(f.action(Command::PrintQueue)->isVisible());
        // Choosing the new-sheet queue is saved to the INI file as "NewPage".
        QCOMPARE(IniReadText("Queue", "Setting", ""), QString("NewPage"));
        for (const char* n : {"Note one", "Note two", "Note three"}) {
            // section(' ', 1) takes the second word, so the patients' last names are "one", "two"
            // and "three".
            f.openNote(QString::fromLatin1(n).section(' ', 1), "Pat", n);
            f.action(Command::Print)->trigger();
            QVERIFY(f.caption().endsWith("(P)"));
        }
        // Queued prints make no job until Print Queue runs.
        QCOMPARE(f.jobs.jobs, 0);
        // "§" separates notes that each start a new sheet; the same text is saved to Queue.rtf.
        QCOMPARE(f.print().queue().document().toPlainText(), QString("Note one\n§Note two\n§Note three"));
        QCOMPARE(queueFileText(f.dir.file("Queue.rtf")), QString("Note one\n§Note two\n§Note three"));
        f.action(Command::PrintQueue)->trigger();
        // One job per queued note; the third job holds only the third note.
        QCOMPARE(f.jobs.jobs, 3);
        QCOMPARE(PrintPdf::pageTexts(f.jobs.job(3)), QStringList{"Note three"});
        QVERIFY(f.print().queue().isEmpty());
        QCOMPARE(queueFileText(f.dir.file("Queue.rtf")), QString());
    }

    void continuousQueueIsOneJob()
    {
        PrintFixture f;
        f.action(Command::QueueContinuous)->trigger();
        f.openNote("One", "Pat", "Note one");
        f.action(Command::Print)->trigger();
        f.openNote("Two", "Pat", "Note two");
        f.action(Command::Print)->trigger();
        f.action(Command::PrintQueue)->trigger();
        QCOMPARE(f.jobs.jobs, 1);
        // A continuous queue runs both notes together on one page of a single job.
        QCOMPARE(PrintPdf::pageTexts(f.jobs.job(1)), QStringList{"Note one Note two"});
    }

    // Queueing copies the note without the clipboard: what the user copied stays there, and the
    // caret stays where it was.
    void queueingLeavesClipboardAndCaret()
    {
        PrintFixture f;
        f.action(Command::QueueNewSheet)->trigger();
        f.openNote("Doe", "Jane", "Plan: rest and fluids.");
        // The clipboard takes ownership of this QMimeData, so it is not deleted here.
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("copied by the user"));
        mime->setHtml(QStringLiteral("<b>copied by the user</b>"));
        QApplication::clipboard()->setMimeData(mime);
        QTextCursor c = f.editor()->textCursor();
        // Caret placed mid-text so the check after printing can show queueing did not move it.
        c.setPosition(5);
        f.editor()->setTextCursor(c);
        f.action(Command::Print)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("copied by the user"));
        QVERIFY(QApplication::clipboard()->mimeData()->html().contains("<b>copied by the user</b>"));
        QCOMPARE(f.editor()->textCursor().position(), 5);
        // The whole note is queued even though the caret sat inside it.
        QCOMPARE(f.print().queue().document().toPlainText(), QString("Plan: rest and fluids."));
    }

    void emptyNoteStillStampsTheVisit()
    {
        PrintFixture f;
        f.action(Command::QueueContinuous)->trigger();
        const int id = f.openNote("Doe", "Jane", QString());
        f.action(Command::Print)->trigger();
        // An empty note adds nothing to the queue, yet the visit is stamped and the caption
        // marked.
        QVERIFY(f.print().queue().isEmpty());
        QCOMPARE(f.lastVisit(id), Today);
        QCOMPARE(f.caption(), QString("Doe, Jane(P)"));
    }

    // Switching the queue off with notes queued asks; "Clear" answered No keeps the queue.
    void switchingOffAndClearAnsweredNo()
    {
        PrintFixture f;
        f.action(Command::QueueNewSheet)->trigger();
        f.openNote("Doe", "Jane", "Queued note");
        f.action(Command::Print)->trigger();
        // Queued before the dialog opens, so it answers the confirmation that follows the dialog.
        f.prompter.queueAnswer(Answer::No);
        // whenModal triggers the action and handles the dialog once it is shown modally.
        whenModal<TQueDlg>([&] { f.action(Command::QueueOff)->trigger(); },
                           [&](TQueDlg* dlg) {
                               QCOMPARE(dlg->windowTitle(), QString("Confirmation"));
                               // The dialog opens with Keep selected; the test picks Choice3
                               // instead, the "Clear" choice.
                               QCOMPARE(dlg->selected(), QueueDisposal::Keep);
                               dlg->findChild<QRadioButton*>("Choice3")->click();
                               dlg->findChild<QPushButton*>("OKBtn")->click();
                           });
        QCOMPARE(f.prompter.texts(),
                 QStringList{"Are you sure you want to delete the print queue without printing \r\nit?"});
        // Answering No keeps the queue both in memory and in Queue.rtf, while the queue is still
        // switched off.
        QCOMPARE(f.print().queue().document().toPlainText(), QString("Queued note"));
        QCOMPARE(queueFileText(f.dir.file("Queue.rtf")), QString("Queued note"));
        QVERIFY(f.action(Command::QueueOff)->isChecked());
        QVERIFY(!f.action(Command::PrintQueue)->isVisible());
        QCOMPARE(IniReadText("Queue", "Setting", ""), QString("Off"));
        QCOMPARE(f.jobs.jobs, 0);
    }

    // The queue comes back at the next start as it was left; after "Clear Queue" it is empty.
    void restartFindsTheQueueAsLeft()
    {
        PrintFixture f;
        f.action(Command::QueueNewSheet)->trigger();
        f.openNote("Doe", "Jane", "Queued note");
        f.action(Command::Print)->trigger();
        f.restart();
        // The queue mode chosen before the restart is restored along with its contents.
        QVERIFY(f.action(Command::QueueNewSheet)->isChecked());
        QCOMPARE(f.print().queue().document().toPlainText(), QString("Queued note"));

        // Answers the confirmation that Clear Queue asks before emptying.
        f.prompter.queueAnswer(Answer::Yes);
        f.action(Command::ClearQueue)->trigger();
        QVERIFY(f.print().queue().isEmpty());
        f.restart();
        QVERIFY(f.print().queue().isEmpty());
    }

    // At exit with a note queued, the floppy choice without a disk keeps the program running.
    void exitWithFloppyChoiceAndNoDisk()
    {
        PrintFixture f;
        f.action(Command::QueueContinuous)->trigger();
        f.openNote("Doe", "Jane", "Queued note");
        f.action(Command::Print)->trigger();
        f.editor()->setModified(false);
        // The chooser stands in for the queue dialog at exit and returns the disposal directly.
        f.print().setQueueChooser([] { return QueueDisposal::FloppyThenClear; });
        // FormClose returns false when closing is refused; the timer, open tab and queue all show
        // the program kept running.
        QVERIFY(!f.form->FormClose());
        QCOMPARE(f.prompter.texts().last(), QString("You must put a disc in drive A with suffecient space"));
        QVERIFY(f.form->statusTimerEnabled());
        QCOMPARE(f.form->noteTabs()->count(), 1);
        QCOMPARE(f.print().queue().document().toPlainText(), QString("Queued note"));
        // Keeping it lets the program end, with the queue on disk.
        f.print().setQueueChooser([] { return QueueDisposal::Keep; });
        f.prompter.queueAnswer(Answer::No); // the unsaved note is not saved
        QVERIFY(f.form->FormClose());
        QCOMPARE(queueFileText(f.dir.file("Queue.rtf")), QString("Queued note"));
    }

    // The preview shows the pages the printer would get and records nothing.
    void previewShowsPagesAndRecordsNothing()
    {
        PrintFixture f;
        QStringList lines;
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        const int id = f.openNote("Doe", "Jane", lines.join('\n'));
        int pages = 0;
        whenModal<QPrintPreviewDialog>([&] { f.action(Command::PrintPreview)->trigger(); },
                                       [&](QPrintPreviewDialog* preview) {
                                           auto* widget = preview->findChild<QPrintPreviewWidget*>();
                                           QVERIFY(widget);
                                           // Forces the pages to be generated before they are
                                           // counted.
                                           widget->updatePreview();
                                           pages = widget->pageCount();
                                           preview->reject();
                                       });
        QCOMPARE(pages, 2);
        // Preview leaves LastVisit, the caption and the job count untouched.
        QCOMPARE(f.lastVisit(id), Earlier);
        QCOMPARE(f.caption(), QString("Doe, Jane"));
        QCOMPARE(f.jobs.jobs, 0);
        QVERIFY(f.prompter.texts().isEmpty());
    }

    // Export as PDF: the pages the printer would get, in the chosen file; no visit recorded.
    void exportAsPdf()
    {
        PrintFixture f;
        QStringList lines;
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        const int id = f.openNote("Doe", "Jane", lines.join('\n'));
        const QString pdf = f.dir.file("export.pdf");
        // The queued text answers the prompt for the export file name.
        f.prompter.queueText(pdf);
        f.action(Command::ExportPdf)->trigger();
        const QStringList pages = PrintPdf::pageTexts(pdf);
        QVERIFY(pages.size() >= 2);
        QVERIFY(pages[0].startsWith("Line 1 Line 2"));
        // The second page header carries the DOB and the fixed clock's date.
        QVERIFY2(pages[1].startsWith("Page 2 of note on Doe, Jane DOB 1/2/1950 Date 12/8/2026"),
                 qPrintable(pages[1].left(100)));
        QCOMPARE(f.lastVisit(id), Earlier);
        QCOMPARE(f.caption(), QString("Doe, Jane"));
        QCOMPARE(f.jobs.jobs, 0);
        // An existing file is replaced only after the user agrees.
        f.prompter.queueText(pdf);
        f.prompter.queueAnswer(Answer::No);
        // Shrinks the file to 10 bytes as a marker; an unchanged size shows it was not overwritten
        // after answering No.
        QFile::resize(pdf, 10);
        f.action(Command::ExportPdf)->trigger();
        QCOMPARE(QFileInfo(pdf).size(), 10);
        QCOMPARE(f.prompter.texts().last(), QString("OK to overwrite %1").arg(pdf));
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output is included at the end.
MEDROVA_TEST_MAIN(TestPrintCommands)
#include "test_print_commands.moc"
