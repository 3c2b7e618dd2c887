#include "support/test_case.h"
#include "macro/age.h"
#include "notes/note_codec.h"
#include "notes/note_file_io.h"
#include "notes/note_files.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/note_editor.h"
#include "platform/rich_text_reader.h"
#include "support/fail_device.h"
#include "support/note_tabs_fixture.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QtTest>

namespace {
const QDate Today(2026, 12, 8);
const QDate Born(1950, 1, 2);
const QString MaryToday = QStringLiteral("Doe, Mary  DOB 01-02-50  Visit Date 12-08-26");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a note file as the program reads it.
QString noteText(const QString& path)
{
    QTextDocument doc;
    NoteFileIO::loadByExtension(path, &doc);
    return doc.toPlainText();
}

void writeNoteFile(const QString& path, const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    NoteFileIO::writeNote(doc, path);
}

struct ClockAt {
    FixedClock clock{QDateTime(Today, QTime(9, 0))};
    ClockAt() { Clock::install(&clock); }
    ~ClockAt() { Clock::install(nullptr); }
};

// The note tabs with the note files bound to them, today 12/8/2026, a note folder that does
// not exist yet, and Doe, Mary Ann (born 1/2/1950) in an open tab.
struct Files : ClockAt, NoteTabsFixture {
    NoteFiles files{ws, dm, *tabs, macros.get()};
    QString folder;
    int mary = 0;

    explicit Files(const QString& folderName = QStringLiteral("notes"))
    {
        folder = dir.path() + folderName + QLatin1Char('/');
        ws.options().noteFolder = folder;
        mary = addPatient(QStringLiteral("Doe"), QStringLiteral("Mary Ann"), QStringLiteral("F"), Born);
        tabs->FileNewCmdExecute();
    }
    NoteEditor* editor() const { return tabs->editorAt(tabs->activeIndex()); }
    void type(const QString& text) { QTest::keyClicks(editor(), text); }
    QString activeFile() const { return tabs->OpenNoteFiles().value(tabs->activeIndex()); }
};
} // namespace

class TestNoteFiles : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // The first save of a tab proposes the visit's name and writes one zlib stream of the RTF.
    void saveAsProposesTheVisitNameAndWritesCompressed()
    {
        Files f;
        f.addDx("Chest pain/SOB", "Cardio", "Chest pain.");
        QVERIFY(f.dm.kbmTableDx().locate({"Dx"}, {"Chest pain/SOB"}));
        f.type("Seen today.");
        f.ws.setMacroRunFlag(true);
        const QString file = f.folder + MaryToday + " Chest painSOB.RTE";
        f.prompter.queueText(file);
        QVERIFY(f.files.FileSave()); // a note without a file goes to Save As

        const FileDialogRequest& r = f.prompter.fileDialogs().last();
        QCOMPARE(r.fileName, MaryToday + " Chest painSOB");
        QCOMPARE(r.folder, f.folder);
        QVERIFY(QFileInfo(f.folder).isDir()); // the missing note folder was made
        QCOMPARE(r.filter, QString("Rich Text Encrypt (*.RTE);;Rich Text Format (*.RTF);;All files (*.*)"));
        QCOMPARE(r.selectedFilter, QString("Rich Text Encrypt (*.RTE)"));
        QCOMPARE(r.filterSuffixes, QStringList({"RTE", "RTF", ""}));
        QVERIFY(!r.confirmOverwrite);

        const QByteArray bytes = readAll(file);
        QCOMPARE(bytes.left(2), QByteArray("\x78\x01"));
        const QByteArray rtf = NoteCodec::decompress(bytes);
        QVERIFY(rtf.startsWith("{\\rtf"));
        QTextDocument back;
        RtfReader::read(rtf, &back);
        QCOMPARE(back.toPlainText(), QString("Seen today."));
        QCOMPARE(f.activeFile(), file);
        QCOMPARE(f.ws.noteFile(), file);
        QVERIFY(!f.editor()->isModified());
        QVERIFY(!f.tabs->captionOf(0).contains('*'));

        // Without a macro run the name ends with the visit date; Cancel writes nothing.
        f.ws.setMacroRunFlag(false);
        QVERIFY(!f.files.FileSaveAs());
        QCOMPARE(f.prompter.fileDialogs().last().fileName, MaryToday);
        QCOMPARE(f.activeFile(), file);
    }

    void overwriteIsAskedAndAFailedWriteLosesNothing()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + "old.rtf";
        writeNoteFile(file, "The old note.");
        f.type("New text.");
        f.prompter.queueText(file);
        f.prompter.queueAnswer(Answer::No);
        QVERIFY(!f.files.FileSaveAs());
        QCOMPARE(f.prompter.shown().last().text, "OK to overwrite " + QDir::toNativeSeparators(file));
        QCOMPARE(f.prompter.shown().last().buttons, Buttons::YesNo);
        QCOMPARE(noteText(file), QString("The old note."));
        QVERIFY(f.editor()->isModified());

        f.prompter.queueText(file);
        f.prompter.queueAnswer(Answer::Yes);
        QVERIFY(f.files.FileSaveAs());
        QCOMPARE(noteText(file), QString("New text."));
        QVERIFY(readAll(file).startsWith("{\\rtf")); // .rtf stays rich text

        // The disk fails part-way: the file keeps the last good note, the tab stays changed.
        f.type(" More.");
        {
            FailingSaves failing(10);
            QVERIFY(!f.files.FileSave());
        }
        QCOMPARE(f.prompter.shown().last().type, MessageType::Error);
        QVERIFY(f.prompter.shown().last().text.startsWith("The note could not be saved to "));
        QCOMPARE(noteText(file), QString("New text."));
        QVERIFY(f.editor()->isModified());
        QVERIFY(f.tabs->captionOf(0).endsWith('*'));
    }

    // Open Old Note lists the patient's notes; Save Note then writes to the opened file, in its
    // own format, without a dialog. A name with today's visit date asks nothing.
    void saveAfterOpenWritesTheOpenedFile()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + MaryToday + ".rtf";
        writeNoteFile(file, "Opened note.");
        f.prompter.queueText(file);
        f.files.FileOpenCmdExecute();
        const FileDialogRequest& r = f.prompter.fileDialogs().last();
        QCOMPARE(r.fileName, QString("Doe, Mary  DOB 01-02-50*.RT*"));
        QVERIFY(r.filter.startsWith("Rich Text Encrypted (*.rte);;Rich Text Format (*.rtf);;Text Document (*.txt)"));
        QCOMPARE(r.selectedFilter, QString("Rich Text Encrypted (*.rte)"));
        QVERIFY(r.preview);
        QVERIFY(f.prompter.shown().isEmpty());
        QCOMPARE(f.editor()->toPlainText(), QString("Opened note."));
        QCOMPARE(f.activeFile(), file);
        QVERIFY(!f.editor()->isModified());

        f.editor()->moveCursor(QTextCursor::End);
        f.type(" Added.");
        const qsizetype dialogs = f.prompter.fileDialogs().size();
        QVERIFY(f.files.FileSave());
        QCOMPARE(f.prompter.fileDialogs().size(), dialogs);
        QVERIFY(readAll(file).startsWith("{\\rtf"));
        QCOMPARE(noteText(file), QString("Opened note. Added."));

        // The preview shows a compressed note's text.
        const QString packed = f.folder + "packed.RTE";
        writeNoteFile(packed, "Packed note.");
        QTextDocument preview;
        r.preview(packed, &preview);
        QCOMPARE(preview.toPlainText(), QString("Packed note."));
    }

    void oldNoteMovesToTheDefaultVisitDate_data()
    {
        QTest::addColumn<QString>("oldAge");
        QTest::newRow("years") << "45 year old";
        QTest::newRow("years and months") << "3 year 6 month old";
    }
    void oldNoteMovesToTheDefaultVisitDate()
    {
        QFETCH(QString, oldAge);
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + "Doe, Mary  DOB 01-02-50  Visit Date 12-01-26 Cough.rtf";
        const QString oldDate = Dates::shortDate(QDate(2026, 12, 1));
        writeNoteFile(file, "Visit Date: " + oldDate + "\nA " + oldAge + " woman with cough.");
        const QString renamed = f.folder + MaryToday + " Cough.RTE";
        f.prompter.queueText(file);
        f.prompter.queueAnswer(Answer::Yes);
        f.prompter.queueText(renamed);
        f.files.FileOpenCmdExecute();

        QCOMPARE(f.prompter.texts(), QStringList({"Do you want to set the visit date in the file name \r\nand note "
                                                  "to the default date (usually today)?"}));
        QCOMPARE(f.prompter.shown().first().type, MessageType::Information);
        QCOMPARE(f.prompter.shown().first().buttons, Buttons::YesNo);
        QCOMPARE(f.prompter.fileDialogs().last().fileName, MaryToday + " Cough.RTE");
        const QString expected = "Visit Date: " + Dates::shortDate(Today) + "\nA " + agePhrase(Born, Today)
            + " woman with cough.";
        QCOMPARE(f.editor()->toPlainText(), expected);
        QCOMPARE(readAll(renamed).left(2), QByteArray("\x78\x01"));
        QCOMPARE(noteText(renamed), expected);
        QCOMPARE(f.activeFile(), renamed);
        QVERIFY(!f.editor()->isModified());
        QVERIFY(noteText(file).contains(oldAge)); // the old note is left as it was
        QVERIFY(!f.ws.macroRunning());
    }

    // Answering No keeps the old name and text; the note is still the loaded file.
    void oldNoteKeptWhenTheUserSaysNo()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + "Doe, Mary  DOB 01-02-50  Visit Date 12-01-26.RTE";
        writeNoteFile(file, "Visit Date: 12/1/2026\nA 45 year old woman.");
        f.prompter.queueText(file);
        f.prompter.queueAnswer(Answer::No);
        f.files.FileOpenCmdExecute();
        QCOMPARE(f.prompter.shown().size(), 1);
        QCOMPARE(f.editor()->toPlainText(), QString("Visit Date: 12/1/2026\nA 45 year old woman."));
        QCOMPARE(f.activeFile(), file);
        QCOMPARE(f.prompter.fileDialogs().size(), 1);
    }

    // Yes at the save question saves; a cancelled Save As keeps the tab and its text.
    void closingATabWithYesSavesIt()
    {
        Files f;
        f.type("Unsaved visit.");
        f.prompter.queueAnswer(Answer::Yes); // save question; the Save As dialog is cancelled
        f.tabs->CloseActiveWindowExecute();
        QCOMPARE(f.prompter.shown().last().buttons, Buttons::YesNoCancel);
        QCOMPARE(f.tabs->count(), 1);
        QCOMPARE(f.editor()->toPlainText(), QString("Unsaved visit."));

        const QString file = f.folder + MaryToday + ".RTE";
        f.prompter.queueAnswer(Answer::Yes);
        f.prompter.queueText(file);
        f.tabs->CloseActiveWindowExecute();
        QCOMPARE(f.tabs->count(), 0);
        QCOMPARE(noteText(file), QString("Unsaved visit."));
        QCOMPARE(f.ws.recentFiles().entries().value(0), file + QString::number(f.mary));
    }

    // Shutdown's question saves with Yes as well; a failed save keeps the program running.
    void shutdownSavesWithYes()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + "kept.rtf";
        writeNoteFile(file, "Before.");
        f.prompter.queueText(file);
        f.files.FileOpenCmdExecute();
        f.editor()->selectAll();
        f.type("After.");
        {
            FailingSaves failing(5);
            f.prompter.queueAnswer(Answer::Yes);
            QVERIFY(!f.tabs->closeAllForShutdown());
        }
        QCOMPARE(f.tabs->count(), 1);
        QCOMPARE(noteText(file), QString("Before."));
        f.prompter.queueAnswer(Answer::Yes);
        QVERIFY(f.tabs->closeAllForShutdown());
        QCOMPARE(noteText(file), QString("After."));
    }

    // A recent entry is the file name followed by the patient ID, split after the extension
    // even when a folder name holds a dot.
    void reopenOpensATabForTheEntrysPatient()
    {
        Files f(QStringLiteral("notes.v2"));
        const int bob = f.addPatient("Jones", "Bob", "M");
        QDir().mkpath(f.folder);
        const QString file = f.folder + "a.RTE";
        writeNoteFile(file, "Mary's note.");
        f.selectPatient(bob); // the register has moved on to someone else

        f.files.MRUFileListMRUItemClick(file + QString::number(f.mary));
        QCOMPARE(f.tabs->count(), 2);
        QCOMPARE(f.tabs->patientIdOf(f.tabs->activeIndex()), f.mary);
        QCOMPARE(f.editor()->toPlainText(), QString("Mary's note."));
        QCOMPARE(f.activeFile(), file);
        QCOMPARE(f.ws.noteFile(), file);
        QVERIFY(!f.editor()->isModified());
        QVERIFY(f.prompter.shown().isEmpty());

        // A patient no longer in the register: the warning, then the note opens for the record
        // that is current.
        f.files.MRUFileListMRUItemClick(file + "999");
        QCOMPARE(f.prompter.texts(), QStringList({"This patient can not be found in the database."}));
        QCOMPARE(f.tabs->count(), 3);
        // A document that was opened through a converter comes back converted.
        const QString html = f.folder + "letter.html";
        QFile h(html);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write("<p>Referral <b>letter</b>.</p>");
        h.close();
        f.files.MRUFileListMRUItemClick(html + QString::number(f.mary));
        QCOMPARE(f.prompter.texts().size(), 1); // only the earlier not-found warning
        QCOMPARE(f.editor()->toPlainText(), QString("Referral letter."));
        // A file that is gone: the error, and the tab does not claim it.
        f.files.MRUFileListMRUItemClick(f.folder + "gone.RTE" + QString::number(f.mary));
        QCOMPARE(f.prompter.texts().last(), QString("The file cannot be opened as it does not exist."));
        QCOMPARE(f.activeFile(), QString("Untitled"));
    }

    // A document read through a converter is saved under a note name, never over its source.
    void convertedDocumentIsNotOverwrittenWithRichText()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString html = f.folder + "letter.html";
        QFile h(html);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write("<p>Referral <b>letter</b>.</p>");
        h.close();
        f.prompter.queueText(html);
        f.prompter.queueFilter("HTML Document (*.html *.htm)");
        f.files.FileOpenCmdExecute();
        QCOMPARE(f.editor()->toPlainText(), QString("Referral letter."));
        f.type("x");
        f.files.FileSave(); // Save As, cancelled
        QCOMPARE(f.prompter.fileDialogs().last().fileName, MaryToday);
        QCOMPARE(readAll(html), QByteArray("<p>Referral <b>letter</b>.</p>"));
    }

    // The toolbar's "Open Patient Tab and Old Note": a new tab for the register's patient, then
    // the open dialog for that tab.
    void openPatientTabAndNote()
    {
        Files f;
        QDir().mkpath(f.folder);
        const QString file = f.folder + MaryToday + ".RTE";
        writeNoteFile(file, "Today's note.");
        f.prompter.queueText(file);
        f.files.OpenPatientTabAndNote();
        QCOMPARE(f.tabs->count(), 2);
        QCOMPARE(f.tabs->activeIndex(), 1);
        QCOMPARE(f.editor()->toPlainText(), QString("Today's note."));
        QCOMPARE(f.tabs->OpenNoteFiles(), QStringList({"Untitled", file}));
    }

    // A note folder on a drive with no disk is reported, and the dialog still opens somewhere the
    // note can be kept.
    void unusableNoteFolderIsReported()
    {
        Files f;
        f.ws.options().noteFolder = QStringLiteral("A:\\Notes");
        f.type("x");
        QVERIFY(!f.files.FileSaveAs());
        QCOMPARE(f.prompter.texts(), QStringList({"The note folder A:\\Notes is on a drive with no disk."}));
        QCOMPARE(f.prompter.shown().first().type, MessageType::Warning);
        QCOMPARE(f.prompter.fileDialogs().last().folder, QDir::homePath() + '/');
    }

    void noTabMessages()
    {
        ClockAt clock;
        NoteTabsFixture f;
        NoteFiles files(f.ws, f.dm, *f.tabs, f.macros.get());
        QVERIFY(!files.FileSave());
        QVERIFY(!files.FileSaveAs());
        files.FileOpenCmdExecute();
        QCOMPARE(f.prompter.texts(), QStringList({"There is nothing to save.", "There is nothing to save.",
                                                  "You must first click on 'New' to select your patient."}));
        QCOMPARE(f.prompter.shown().last().type, MessageType::Information);
        QCOMPARE(f.hint, QString("Choose a patient & Dx then click \"New\""));
    }
};

MEDROVA_TEST_MAIN(TestNoteFiles)
#include "test_note_files.moc"
