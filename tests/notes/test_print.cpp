/*
 * Tests note printing from page setup through to PDF pages, and the print queue with its rules.
 * PageSetup::forNote turns user options into header and footer bands whose format strings give
 * each column's alignment and width in inches. The tests render notes with printDocument or with
 * the command-line tool, then read back page texts and word positions, in points, from the PDF.
 * PrintQueue collects notes with separators that depend on the mode and prints them into a
 * JobFolder, one job per sheet. PrintQueueRules adds the prompts for clearing, floppy transfer,
 * exit and mode changes. Each test gets a fresh program directory and a clock fixed at Today, both
 * undone in cleanup.
 */
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include "app/settings_store.h"
#include "notes/print_queue.h"
#include "notes/print_queue_rules.h"
#include "notes/print_renderer.h"
#include "notes/print_setup.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "print_pdf.h"
#include "store/data_module.h"
#include "users/user_options.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using PrintPdf::JobFolder;

namespace
{
// 8 December 2026; header dates print it month first, as 12/8/2026.
const QDate Today(2026, 12, 8);

QString patientHeader(int page)
{
    // The full header as printed on a later page, with two spaces between its parts. Page texts
    // come back with whitespace collapsed, so callers compare simplified().
    return QStringLiteral("Page %1 of note on Doe, Jane  DOB 1/2/1950  Date 12/8/2026").arg(page);
}

// A note of `lines` numbered lines ("Line 1 of the note", ...).
std::unique_ptr<QTextDocument> numberedNote(int lines, const QString& word = QStringLiteral("Line"))
{
    auto doc = std::make_unique<QTextDocument>();
    // A named font at 12 points keeps the number of lines per page fixed, and the page counts
    // below depend on it.
    doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("%1 %2 of the note").arg(word).arg(i);
    doc->setPlainText(text.join(QLatin1Char('\n')));
    return doc;
}

// A plain-text note in the default font, for the queue tests, where layout does not matter.
std::unique_ptr<QTextDocument> note(const QString& text)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(text);
    return doc;
}

// A file that cannot be opened reads as empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The plain text of an RTF file, so queue files on disk are compared by content.
QString queueFileText(const QString& path)
{
    QTextDocument doc;
    RtfReader::read(fileBytes(path), &doc);
    return doc.toPlainText();
}
} // namespace

class TestPrint : public MedrovaTestCase
{
    Q_OBJECT
    std::unique_ptr<TempProgramDir> m_dir;
    // Owned here and installed in setUp; cleanup uninstalls it before the reset frees it.
    std::unique_ptr<FixedClock> m_clock;

    // Each test gets a fresh program directory and a clock fixed at 10:00 on Today.
    void setUp() override
    {
        m_dir = std::make_unique<TempProgramDir>();
        m_clock = std::make_unique<FixedClock>(QDateTime(Today, QTime(10, 0)));
        Clock::install(m_clock.get());
    }

private Q_SLOTS:
    // Undoes setUp in reverse order: uninstall the clock, free it, then drop the directory.
    void cleanup()
    {
        Clock::install(nullptr);
        m_clock.reset();
        m_dir.reset();
    }

    // The header and footer of every combination of the full header and the four item switches.
    void headerAndFooterFromSwitches_data()
    {
        QTest::addColumn<int>("switches"); // bits: full header, page in header, date in header,
                                           // page in footer, date in footer
        QTest::addColumn<QString>("headerFormat");
        QTest::addColumn<QString>("headerText");
        QTest::addColumn<QString>("footerFormat");
        QTest::addColumn<QString>("footerText");
        const QString full =
            QStringLiteral("Page {$PAGE} of note on Doe, Jane  DOB 1/2/1950  Date 12/8/2026");
        // Covers every value of the five bits. In the header, page and date together take two
        // half-width columns, date left and page right. Either one alone is centred over the full
        // width, and the full patient line appears only when neither is on. The footer never
        // carries the full line. For s = 6 the header is '<3.75|>3.75' with '{$DATE}|Page
        // {$PAGE}'; for s = 1 it is the centred patient line.
        for (int s = 0; s < 32; ++s) {
            const bool fullHeader = s & 1, pageH = s & 2, dateH = s & 4, pageF = s & 8, dateF = s & 16;
            QString hf, ht, ff, ft;
            if (pageH && dateH) {
                hf = "<3.75|>3.75";
                ht = "{$DATE}|Page {$PAGE}";
            } else if (pageH) {
                hf = "^7.5";
                ht = "Page {$PAGE}";
            } else if (dateH) {
                hf = "^7.5";
                ht = "{$DATE}";
            } else if (fullHeader) {
                hf = "^7.5";
                ht = full;
            }
            if (pageF && dateF) {
                ff = "<3.75|>3.75";
                ft = "{$DATE}|Page {$PAGE}";
            } else if (pageF || dateF) {
                ff = "^7.5";
                ft = pageF ? "Page {$PAGE}" : "{$DATE}";
            }
            QTest::addRow("full=%d pageH=%d dateH=%d pageF=%d dateF=%d", fullHeader, pageH, dateH, pageF,
                          dateF)
                << s << hf << ht << ff << ft;
        }
    }
    void headerAndFooterFromSwitches()
    {
        QFETCH(int, switches);
        UserOptions o;
        o.fullHeader = switches & 1;
        o.pageInHeader = switches & 2;
        o.dateInHeader = switches & 4;
        o.pageInFooter = switches & 8;
        o.dateInFooter = switches & 16;
        o.skipHeader = switches & 1; // the first-page switches pass through untouched
        o.skipFooter = !(switches & 2);
        const PageSetup s = PageSetup::forNote(o, "Doe", "Jane", "1/2/1950", Today);
        QTEST(s.header.format, "headerFormat");
        QTEST(s.header.text, "headerText");
        QTEST(s.footer.format, "footerFormat");
        QTEST(s.footer.text, "footerText");
        // The two first-page switches come from bits 0 and 1 in opposite senses, so a swapped or
        // inverted pass-through fails some row.
        QCOMPARE(s.skipHeaderOnFirstPage, bool(switches & 1));
        QCOMPARE(s.skipFooterOnFirstPage, !(switches & 2));
        // Default margins: 0.5 inch left and 1 inch top.
        QCOMPARE(s.leftMargin, 0.5);
        QCOMPARE(s.topMargin, 1.0);
    }

    // W is 8.5 inches less the side margins, written as the user would write the number.
    void widthFollowsSideMargins_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("twoColumns");
        // The width is 8.5 less both side margins, written with at most two decimals. For example,
        // 1 and 0.75 give 6.75, whose half, 3.375, is written 3.38; no margins give 8.5 and 4.25.
        QTest::newRow("0.5 and 0.5") << 0.5 << 0.5 << "^7.5"
                                     << "<3.75|>3.75";
        QTest::newRow("1 and 0.75") << 1.0 << 0.75 << "^6.75"
                                    << "<3.38|>3.38";
        QTest::newRow("0.33 and 0.5") << 0.33 << 0.5 << "^7.67"
                                      << "<3.84|>3.84";
        QTest::newRow("no margins") << 0.0 << 0.0 << "^8.5"
                                    << "<4.25|>4.25";
    }
    void widthFollowsSideMargins()
    {
        QFETCH(double, left);
        QFETCH(double, right);
        UserOptions o;
        o.leftMargin = left;
        o.rightMargin = right;
        QTEST(PageSetup::forNote(o, "Doe", "Jane", "1/2/1950", Today).header.format, "single");
        // Turning on both footer items gives the two-column form.
        o.pageInFooter = o.dateInFooter = true;
        QTEST(PageSetup::forNote(o, "Doe", "Jane", "1/2/1950", Today).footer.format, "twoColumns");
    }

    // A margin the user's section holds in a form that is not a number takes the key's default.
    void unreadableMarginsTakeTheirDefaults()
    {
        // '1,5' uses a comma and 'wide' is not a number, so both side margins fall back to 0.5,
        // giving 8.5 − 1 = 7.5. '2' reads as a top margin of 2.
        IniWriteText("Dr. Test", "LeftMargin", "1,5");
        IniWriteText("Dr. Test", "RightMargin", "wide");
        IniWriteText("Dr. Test", "TopMargin", "2");
        const PageSetup s =
            PageSetup::forNote(UserOptions::read("Dr. Test"), "Doe", "Jane", "1/2/1950", Today);
        QCOMPARE(s.header.format, QString("^7.5"));
        QCOMPARE(s.leftMargin, 0.5);
        QCOMPARE(s.topMargin, 2.0);
    }

    void bandColumnsAndFields()
    {
        // '<' means left, '>' right and '^' centred, with the width in inches after it. texts()
        // fills {$DATE} from the date and {$PAGE} from the page number, here 12.
        const PageBand b{QStringLiteral("<3.75|>3.75"), QStringLiteral("{$DATE}|Page {$PAGE}")};
        const QVector<PageColumn> c = b.columns();
        QCOMPARE(c.size(), 2);
        QCOMPARE(c[0].alignment, Qt::AlignLeft);
        QCOMPARE(c[1].alignment, Qt::AlignRight);
        QCOMPARE(c[1].width, 3.75);
        QCOMPARE(b.texts(12, Today), QStringList({"12/8/2026", "Page 12"}));
        // Columns without a usable width are left out rather than drawn at a hostile size.
        const PageBand odd{QStringLiteral("^x|<-2|>1e308|^2"), QString()};
        const QVector<PageColumn> kept = odd.columns();
        // Of four columns (one with no width, a negative one, a huge one and a plain '^2'), two
        // are kept. The first is no wider than 100, and the second is centred.
        QCOMPARE(kept.size(), 2);
        QVERIFY(kept[0].width <= 100);
        QCOMPARE(kept[1].alignment, Qt::AlignHCenter);
    }

    // A three-page note with the default settings: no header on page 1, the patient line on
    // the others, the body inside the margins on every page.
    void threePageNoteWithDefaultSettings()
    {
        auto doc = numberedNote(120);
        const PageSetup setup = PageSetup::forNote(UserOptions(), "Doe", "Jane", "1/2/1950", Today);
        const QString pdf = m_dir->file("note.pdf");
        PdfFileOutput out(pdf);
        printDocument(*doc, setup, Today, out);

        const QStringList pages = PrintPdf::pageTexts(pdf);
        QCOMPARE(pages.size(), 3);
        // The default settings leave the first page without the patient line; the body starts at
        // the top of the body area.
        QVERIFY2(!pages[0].contains("of note on"), qPrintable(pages[0].left(120)));
        QVERIFY2(pages[0].startsWith("Line 1 of the note Line 2"), qPrintable(pages[0].left(120)));
        const QString simplifiedHeader = patientHeader(2).simplified();
        QVERIFY2(pages[1].startsWith(simplifiedHeader), qPrintable(pages[1].left(120)));
        QVERIFY2(pages[2].startsWith(patientHeader(3).simplified()), qPrintable(pages[2].left(120)));
        QVERIFY(pages[2].contains("Line 120 of the note"));

        // Every line printed once, in order, over the three pages.
        int next = 1;
        const QList<PrintPdf::Word> words = PrintPdf::words(pdf);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const PrintPdf::Word& w = words[i];
            if (w.text == "Line" && i + 1 < words.size()) {
                QCOMPARE(words[i + 1].text.toInt(), next);
                ++next;
                // The body keeps to the margins: 0.5 inch left, 1 inch top, 0.5 inch bottom.
                QVERIFY2(qAbs(w.xMin - 36.0) < 1.5, qPrintable(QString::number(w.xMin)));
                QVERIFY2(
                    w.yMin >= 72.0 - 0.5 && w.yMax <= 792.0 - 36.0 + 0.5,
                    qPrintable(QStringLiteral("line %1 at %2..%3").arg(next - 1).arg(w.yMin).arg(w.yMax)));
            }
            // Only header words qualify here, since every body line starts with 'Line'.
            if (w.text == "Page" && w.page > 1) {
                // The header sits in the top margin, centred over the body.
                QVERIFY(w.yMax < 72.0);
            }
        }
        QCOMPARE(next, 121);
    }

    // Page and date in the footer, both, on every page including the first when asked.
    void footerColumnsOnEveryPage()
    {
        auto doc = numberedNote(60);
        UserOptions o;
        o.fullHeader = false;
        o.pageInFooter = o.dateInFooter = true;
        o.skipFooter = false;
        const QString pdf = m_dir->file("footer.pdf");
        PdfFileOutput out(pdf);
        printDocument(*doc, PageSetup::forNote(o, "Doe", "Jane", "1/2/1950", Today), Today, out);
        const QList<PrintPdf::Word> words = PrintPdf::words(pdf);
        int footers = 0;
        // With the full header off, every 'Page' is a footer, and the number after it must be that
        // word's own page.
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text != "Page")
                continue;
            ++footers;
            // Right column: ends at the right margin (8 inches); below the body.
            QCOMPARE(words[i + 1].text.toInt(), words[i].page);
            QVERIFY(qAbs(words[i + 1].xMax - 576.0) < 2.0);
            QVERIFY(words[i].yMin > 792.0 - 36.0);
        }
        // Two footers for two pages. With skipFooter off, page 1 gets one too, ending with the
        // date and then the page.
        QCOMPARE(footers, 2);
        const QStringList pages = PrintPdf::pageTexts(pdf);
        QVERIFY(pages.value(0).endsWith("12/8/2026 Page 1"));
        QVERIFY(!pages.value(0).contains("of note on"));
    }

    // Margins that leave less than an inch of paper still print the note.
    void hugeMarginsStillPrint()
    {
        auto doc = numberedNote(3);
        PageSetup s;
        // The side margins total 10 inches on 8.5-inch paper, and top and bottom total 12 inches
        // on 11; the note must still come out.
        s.leftMargin = s.rightMargin = 5;
        s.topMargin = s.bottomMargin = 6;
        const QString pdf = m_dir->file("margins.pdf");
        PdfFileOutput out(pdf);
        printDocument(*doc, s, Today, out);
        QVERIFY(PrintPdf::pageTexts(pdf).join(' ').contains("Line 3"));
    }

    // The tool prints a note file for a user and a patient of the register, on the given date.
    void toolPrintsNoteFileAsPdf()
    {
        int id = 0;
        {
            // The patient is added in its own scope, and the module is shut down and destroyed
            // before the tool runs, so the record is in the program directory when the tool reads
            // it.
            TDataModule1 dm;
            dm.startUp();
            Table& p = dm.kbmTablePatient();
            p.insert();
            p.setValue("LastName", "Doe");
            p.setValue("FirstName", "Jane");
            p.setValue("Sex", "F");
            p.setValue("DateOfBirth", Dates::toDayCount(QDate(1950, 1, 2)));
            QVERIFY(p.post());
            id = p.value("ID").toInt();
            dm.shutDown();
        }
        // Settings for the user named on the command line: a 1-inch left margin and the page
        // number in the footer.
        IniWriteText("Dr. Test", "LeftMargin", "1.0");
        IniWriteText("Dr. Test", "PageInFooter", "TRUE");
        auto doc = numberedNote(80);
        QFile rtf(m_dir->file("note.rtf"));
        QVERIFY(rtf.open(QIODevice::WriteOnly));
        rtf.write(RtfWriter::write(*doc));
        rtf.close();

        QProcess tool;
        // The --date value dates the header, not the fixed clock: 2027-02-03 prints as 2/3/2027.
        tool.start(MEDROVA_TOOL_PATH, {"--dir", m_dir->path(), "note", "print", m_dir->file("note.rtf"),
                                       "--pdf", m_dir->file("out.pdf"), "--user", "Dr. Test", "--patient",
                                       QString::number(id), "--date", "2027-02-03"});
        // Waits up to a minute for the tool to finish.
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        const QStringList pages = PrintPdf::pageTexts(m_dir->file("out.pdf"));
        QCOMPARE(pages.size(), 2);
        QVERIFY2(pages[1].startsWith("Page 2 of note on Doe, Jane DOB 1/2/1950 Date 2/3/2027 Line"),
                 qPrintable(pages[1].left(100)));
        QVERIFY(pages[1].endsWith("Page 2"));
        // No 'Page' on page 1: neither the header nor the footer is printed there.
        QVERIFY(!pages[0].contains("Page"));
        const QList<PrintPdf::Word> words = PrintPdf::words(m_dir->file("out.pdf"));
        QVERIFY(!words.isEmpty());
        // The first word sits at 72 points, the 1-inch left margin read from the user's settings.
        QVERIFY2(qAbs(words.first().xMin - 72.0) < 1.5, qPrintable(QString::number(words.first().xMin)));

        // Errors reach stderr with a non-zero exit.
        tool.start(MEDROVA_TOOL_PATH, {"--dir", m_dir->path(), "note", "print", m_dir->file("note.rtf"),
                                       "--pdf", m_dir->file("out2.pdf"), "--patient", "999"});
        QVERIFY(tool.waitForFinished(60000));
        // An unknown patient ID ends the run with exit code 1 before any PDF is written.
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().endsWith("No patient with ID 999\n"));
        QVERIFY(!QFile::exists(m_dir->file("out2.pdf")));
    }

    void queueSeparatorsByMode()
    {
        PrintQueue sheets;
        // An empty note is refused and leaves the queue empty.
        QVERIFY(!sheets.append(*note(QString()), QueueMode::NewSheet));
        QVERIFY(sheets.isEmpty());
        for (const char* n : {"Note one", "Note two", "Note three"})
            QVERIFY(sheets.append(*note(n), QueueMode::NewSheet));
        // New-sheet notes are joined by a § at the start of each following note's first block.
        QCOMPARE(sheets.document().toPlainText(), QString("Note one\n§Note two\n§Note three"));

        PrintQueue feed;
        feed.append(*note("First\nnote"), QueueMode::Continuous);
        feed.append(*note("Second"), QueueMode::Continuous);
        // Continuous notes are joined by an empty block, so the blocks are 'First', 'note', the
        // gap and 'Second'.
        QCOMPARE(feed.document().toPlainText(), QString("First\nnote\n\nSecond"));
        const QTextBlock gap = feed.document().findBlockByNumber(2);
        QVERIFY(gap.text().isEmpty());
        // The gap is a 28-point empty line; the block after it has no point size of its own, which
        // reads as 0.
        QCOMPARE(gap.charFormat().fontPointSize(), 28.0);
        QCOMPARE(feed.document().findBlockByNumber(3).charFormat().fontPointSize(), 0.0);
    }

    // Three notes on new sheets: three jobs, each with its note alone, and an empty queue on
    // disk afterwards; the same queue read back from "Queue.rtf" splits the same way.
    void newSheetQueuePrintsOneJobPerNote()
    {
        PrintQueue q;
        for (const char* n : {"Note one", "Note two", "Note three"})
            q.append(*note(n), QueueMode::NewSheet);
        // save() writes Queue.rtf in the program directory, and load() reads it into a second
        // queue.
        q.save();
        PrintQueue reloaded;
        QVERIFY(reloaded.load());
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        // Printing splits at each § into one job per note, then empties the queue both in memory
        // and on disk.
        reloaded.printAll(jobs, PageSetup(), Today);
        QCOMPARE(jobs.jobs, 3);
        QCOMPARE(PrintPdf::pageTexts(jobs.job(1)), QStringList{"Note one"});
        QCOMPARE(PrintPdf::pageTexts(jobs.job(2)), QStringList{"Note two"});
        QCOMPARE(PrintPdf::pageTexts(jobs.job(3)), QStringList{"Note three"});
        QVERIFY(reloaded.isEmpty());
        QCOMPARE(queueFileText(m_dir->file("Queue.rtf")), QString());
    }

    void continuousQueueIsOneJob()
    {
        PrintQueue q;
        q.append(*note("Note one"), QueueMode::Continuous);
        q.append(*note("Note two"), QueueMode::Continuous);
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        // Continuous notes share a single job and a single page.
        q.printAll(jobs, PageSetup(), Today);
        QCOMPARE(jobs.jobs, 1);
        QCOMPARE(PrintPdf::pageTexts(jobs.job(1)), QStringList{"Note one Note two"});
    }

    // A job that fails keeps it and the notes after it queued, in memory and on disk.
    void failedJobKeepsTheRest()
    {
        PrintQueue q;
        for (const char* n : {"Note one", "Note two", "Note three"})
            q.append(*note(n), QueueMode::NewSheet);
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        // The JobFolder fails on the second job. The first job is done, and the failing note and
        // those after it stay queued and saved.
        jobs.failingJob = 2;
        QVERIFY_THROWS_EXCEPTION(MedrovaError, q.printAll(jobs, PageSetup(), Today));
        QCOMPARE(jobs.jobs, 1);
        QCOMPARE(q.document().toPlainText(), QString("Note two\n§Note three"));
        QCOMPARE(queueFileText(m_dir->file("Queue.rtf")), QString("Note two\n§Note three"));
    }

    void clearQueueAsksFirst()
    {
        ScriptedPrompter prompter;
        PrintQueue q;
        q.append(*note("Note one"), QueueMode::NewSheet);
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        PrintQueueRules rules(q, jobs, [] { return PageSetup(); });
        // Answering No keeps the queue; answering Yes clears it.
        prompter.queueAnswer(Answer::No);
        rules.clearQueue();
        QVERIFY(!q.isEmpty());
        prompter.queueAnswer(Answer::Yes);
        rules.clearQueue();
        QVERIFY(q.isEmpty());
        QCOMPARE(prompter.shown().size(), 2);
        QCOMPARE(prompter.shown()[0].text,
                 QString("Are you sure you want to clear to continuous print queue?"));
        QCOMPARE(prompter.shown()[0].type, MessageType::Warning);
        QCOMPARE(prompter.shown()[0].buttons, Buttons::YesNo);
        // Clearing leaves a Queue.rtf on disk that loads as an empty queue at the next start.
        QVERIFY(QFile::exists(m_dir->file("Queue.rtf")));
        PrintQueueRules(q, jobs, [] { return PageSetup(); }).loadAtStart();
        QVERIFY(q.isEmpty());
    }

    // The floppy is drive A's folder; without one the user may cancel, and a copy that cannot
    // be written leaves the queue whole.
    void transferToFloppy()
    {
        ScriptedPrompter prompter;
        PrintQueue q;
        q.append(*note("Note one"), QueueMode::NewSheet);
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        PrintQueueRules rules(q, jobs, [] { return PageSetup(); });

        // Cancelling the drive-A prompt ends the transfer with the queue intact.
        prompter.queueAnswer(Answer::Cancel);
        QVERIFY(!rules.transferToFloppy());
        QCOMPARE(
            prompter.texts(),
            QStringList{
                "You must put a disc in drive A with suffecient space.\r\nPush OK when ready to continue."});
        QVERIFY(!q.isEmpty());

        // OK without a disk: the copy fails, the queue stays.
        prompter.queueAnswer(Answer::Ok);
        QVERIFY(!rules.transferToFloppy());
        QCOMPARE(
            prompter.texts().last(),
            QString("The file could not be placed on floppy A. The queue will reload \r\nnext time you start "
                    "Medrova."));
        QCOMPARE(q.document().toPlainText(), QString("Note one"));

        const QString floppy = m_dir->file("floppy");
        QDir().mkpath(floppy);
        // Pointing drive A at a folder lets the copy succeed. The queue empties, the folder gets
        // Queue.RTF, and the local Queue.rtf is emptied.
        IniWriteText("Drives", "A", floppy);
        QVERIFY(rules.transferToFloppy());
        QVERIFY(q.isEmpty());
        QCOMPARE(queueFileText(floppy + "/Queue.RTF"), QString("Note one"));
        QCOMPARE(queueFileText(m_dir->file("Queue.rtf")), QString());

        // A second transfer warns about the file already there, then replaces it.
        q.append(*note("Note two"), QueueMode::NewSheet);
        // Counts the messages shown so far, so that only those from the second transfer are
        // compared.
        const int before = int(prompter.shown().size());
        QVERIFY(rules.transferToFloppy());
        QCOMPARE(
            prompter.texts().mid(before),
            QStringList{"A Print Queue file is already on the floppy. If you do not want to \r\nreplace this "
                        "file, insert another floppy before continuing."});
        QCOMPARE(queueFileText(floppy + "/Queue.RTF"), QString("Note two"));
    }

    // Shutdown with notes queued: each choice, and the ones that must keep the program running.
    void exitHandling_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("disk");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QString>("queueFile"); // text of Queue.rtf afterwards
        QTest::addColumn<QStringList>("messages");
        // choice is a QueueDisposal value: 0 print, 1 floppy, 2 keep, 3 clear, as the row names
        // show. Print and a working floppy empty the file, and keep saves 'Queued'. A failed
        // floppy copy leaves 'Old' on disk and keeps the program running.
        QTest::newRow("print") << 0 << false << true << 1 << "" << QStringList();
        QTest::newRow("floppy without disk")
            << 1 << false << false << 0 << "Old"
            << QStringList{"You must put a disc in drive A with suffecient space"};
        QTest::newRow("floppy") << 1 << true << true << 0 << "" << QStringList();
        QTest::newRow("keep") << 2 << false << true << 0 << "Queued" << QStringList();
        QTest::newRow("clear") << 3 << false << true << 0 << "" << QStringList();
    }
    void exitHandling()
    {
        QFETCH(int, choice);
        QFETCH(bool, disk);
        ScriptedPrompter prompter;
        if (disk) {
            QDir().mkpath(m_dir->file("floppy"));
            IniWriteText("Drives", "A", m_dir->file("floppy"));
        }
        PrintQueue q;
        // Saves 'Old', then replaces the queue in memory with 'Queued' without saving, so the file
        // and memory differ.
        q.append(*note("Old"), QueueMode::Continuous);
        q.save();
        q.clear();
        q.append(*note("Queued"), QueueMode::Continuous);
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        PrintQueueRules rules(q, jobs, [] { return PageSetup(); });
        int asked = 0;
        // The callback returns the row's choice and counts each time it is called.
        const bool closes = rules.exitHandling(QueueMode::Continuous, [&] {
            ++asked;
            return QueueDisposal(choice);
        });
        QTEST(closes, "closes");
        QCOMPARE(asked, 1);
        QTEST(jobs.jobs, "jobs");
        QTEST(queueFileText(m_dir->file("Queue.rtf")), "queueFile");
        QTEST(prompter.texts(), "messages");
        // When shutdown is refused, the notes stay in memory.
        if (!closes)
            QCOMPARE(q.document().toPlainText(), QString("Queued"));

        // Nothing to ask about with the queue off or empty.
        QVERIFY(rules.exitHandling(QueueMode::Off, [&] { return QueueDisposal(++asked); }));
        q.clear();
        QVERIFY(rules.exitHandling(QueueMode::NewSheet, [&] { return QueueDisposal(++asked); }));
        QCOMPARE(asked, 1);
    }

    // Switching the queue off disposes of it; switching between the on modes keeps it; the
    // setting follows.
    void choosingTheMode()
    {
        ScriptedPrompter prompter;
        PrintQueue q;
        QTemporaryDir jobsDir;
        JobFolder jobs(jobsDir.path());
        PrintQueueRules rules(q, jobs, [] { return PageSetup(); });
        int asked = 0;
        // Answers Keep and counts each time it is asked.
        const auto keep = [&] {
            ++asked;
            return QueueDisposal::Keep;
        };
        rules.queueNote(*note("Note one"), QueueMode::NewSheet);
        // Between the two on modes the queue is kept without asking, and the setting is written as
        // 'Continuous'.
        QCOMPARE(rules.chooseMode(QueueMode::NewSheet, QueueMode::Continuous, keep), QueueMode::Continuous);
        QCOMPARE(IniReadText("Queue", "Setting", ""), QString("Continuous"));
        QCOMPARE(asked, 0);
        // Turning the queue off asks once, and Keep leaves the note saved in Queue.rtf.
        QCOMPARE(rules.chooseMode(QueueMode::Continuous, QueueMode::Off, keep), QueueMode::Off);
        QCOMPARE(asked, 1);
        QCOMPARE(IniReadText("Queue", "Setting", ""), QString("Off"));
        QCOMPARE(queueFileText(m_dir->file("Queue.rtf")), QString("Note one"));

        // An unreadable queue file does not empty the queue in memory.
        QFile::remove(m_dir->file("Queue.rtf"));
        // A directory in place of Queue.rtf makes the file unreadable. Switching back on still
        // keeps the note in memory, and NewSheet is stored as 'NewPage'.
        QDir().mkpath(m_dir->file("Queue.rtf"));
        rules.chooseMode(QueueMode::Off, QueueMode::NewSheet, keep);
        QCOMPARE(q.document().toPlainText(), QString("Note one"));
        QCOMPARE(IniReadText("Queue", "Setting", ""), QString("NewPage"));

        // Switching off an empty queue asks nothing.
        q.clear();
        // Switching off an empty queue asks nothing, so asked stays at 1.
        rules.chooseMode(QueueMode::NewSheet, QueueMode::Off, keep);
        QCOMPARE(asked, 1);
    }
};

MEDROVA_TEST_MAIN(TestPrint)
#include "test_print.moc"
