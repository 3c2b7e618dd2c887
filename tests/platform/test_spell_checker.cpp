/*
 * Tests the spell checker, the word splitter that decides what gets checked, the live highlighter,
 * the interactive session and the command-line tool. One checker loaded in initTestCase serves the
 * tests that only read; tests that add or ignore words call ownChecker, which builds a checker on
 * the per-test program directory that setUp replaces, so changes to the custom file or the ignored
 * list stay within one test. The planted Paragraph is checked by both the highlighter and the
 * tool, which must find the same five words.
 */
#include "platform/rich_text_writer.h"
#include "platform/spell_checker.h"
#include "platform/spell_highlighter.h"
#include "platform/spell_session.h"
#include "platform/spell_words.h"
#include "support/spell_marks.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QFile>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace
{

// Returns empty bytes when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's content with exactly these bytes; used to plant custom word lists and input
// files.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A planted paragraph: medical terms, abbreviations, dosages and five misspellings.
const char* const Paragraph =
    "SUBJECTIVE: Mrs. Smith is a 67 y/o female with hyperlipidemia, type 2 diabetes on metformin 500mg BID "
    "and COPD.\n"
    "She reports worsening dyspnea on exertion and orthopnea x2 weeks. Denies chest pain or palpitatons.\n"
    "OBJECTIVE: BP 142/88, HR 92. Bibasilar crackles, expiratory wheezing and mild pedal edmea.\n"
    "ASSESSMENT: Acute exacerbation of congestive heart failure; rule out pneumonia. HEENT unremarkable.\n"
    "PLAN: Start furosemide 20mg daily, continue lisinopril and atorvastatin; obtain BNP, CBC and BMP.\n"
    "Folow up in 1 week at 10:30am on 3/14/2024; return sooner for worsning symptoms, per "
    "jsmith@example.com and C:\\Notes\\smith.rte. Patient verbalized understandng.\n";

} // namespace

class TestSpellChecker : public MedrovaTestCase
{
    Q_OBJECT
private:
    // Loading the dictionaries takes a while: the tests that only read share one checker;
    // those that add or ignore words make their own in a fresh program directory.
    std::unique_ptr<TempProgramDir> m_sharedDir;
    // Checker for the read-only tests, built on m_sharedDir's custom file and kept for the whole
    // test case.
    std::unique_ptr<SpellChecker> m_shared;
    // Replaced before every test by setUp; customFile() and the tool's --dir both point into it.
    std::unique_ptr<TempProgramDir> m_dir;
    // Set by ownChecker and reset in setUp before m_dir is replaced, so it is gone before its
    // directory.
    std::unique_ptr<SpellChecker> m_own;
    QString customFile() const { return m_dir->file(SpellChecker::customFileName()); }
    SpellChecker& checker() { return *m_shared; }
    // Each call builds a new checker on the current test's custom file and destroys the one from
    // any earlier call, so a reference returned earlier must not be used again.
    SpellChecker& ownChecker()
    {
        m_own = std::make_unique<SpellChecker>(SpellChecker::findDictionaries(), customFile());
        return *m_own;
    }

protected:
    // Drops the test's own checker first, then gives the test an empty program directory.
    void setUp() override
    {
        m_own.reset();
        m_dir = std::make_unique<TempProgramDir>();
    }

private Q_SLOTS:
    // Loads the dictionaries once for every test that only reads.
    void initTestCase()
    {
        m_sharedDir = std::make_unique<TempProgramDir>();
        m_shared = std::make_unique<SpellChecker>(SpellChecker::findDictionaries(),
                                                  m_sharedDir->file(SpellChecker::customFileName()));
    }
    // Both checkers are destroyed here, ahead of the directory objects that are destroyed with the
    // test object.
    void cleanupTestCase()
    {
        m_own.reset();
        m_shared.reset();
    }

    // findDictionaries lists every missing file in the given list; exactly one extra word list is
    // expected.
    void dictionariesAreInstalled()
    {
        QStringList missing;
        const SpellChecker::Dictionaries d = SpellChecker::findDictionaries(&missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QCOMPARE(d.extraWords.size(), 1);
        QVERIFY(checker().isValid());
    }

    // Rows give text and the words SpellWords::checkable must return, in order. Numbers, dosages,
    // times, dates, capitals up to five letters, units, e-mail, paths and web addresses give
    // nothing, while ASSESSMENT, ten letters long, is still checked. Hyphenated names split in
    // two, and both straight and curly apostrophes stay inside the word.
    void skippingRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("prose") << "The patient's cough, worse."
                               << QStringList({"The", "patient's", "cough", "worse"});
        QTest::newRow("numbers and dosages")
            << "take 10mg 2x daily, 0.5 mL q6h" << QStringList({"take", "daily"});
        QTest::newRow("times and dates")
            << "at 10:30am on 3/14/2024 or 2024-03-14" << QStringList({"at", "on", "or"});
        QTest::newRow("abbreviations up to five letters")
            << "COPD, HEENT and CHF; ASSESSMENT" << QStringList({"and", "ASSESSMENT"});
        QTest::newRow("units") << "BP in mmHg, 5 mEq" << QStringList({"in"});
        QTest::newRow("e-mail") << "mail jsmith@example.com today" << QStringList({"mail", "today"});
        QTest::newRow("paths and addresses")
            << "see C:\\Notes\\x.rte, /home/dr/notes, ~/a and www.example.org or https://x.org/y"
            << QStringList({"see", "and", "or"});
        QTest::newRow("hyphens split, slashes of two")
            << "Smith-Jones s/p and/or" << QStringList({"Smith", "Jones", "and", "or"});
        QTest::newRow("typographic apostrophe") << "patient\u2019s" << QStringList({"patient\u2019s"});
    }
    // Each Word is a start and a length into the text, turned back into substrings for the
    // comparison.
    void skippingRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList got;
        for (const SpellWords::Word& w : SpellWords::checkable(text))
            got << text.mid(w.start, w.length);
        QCOMPARE(got, words);
    }

    // A capitalised word is accepted like its lower-case form, but mixed case such as
    // RHINOsinusitis is not.
    void medicalWordsAndMisspellings_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        for (const char* w : {"dyspnea", "metformin", "hyperlipidemia", "orthopnea", "furosemide",
                              "lisinopril", "bibasilar", "Hyperlipidemia", "patient's", "patient\u2019s",
                              "rhinosinusitis", "Rhinosinusitis", "fibrositis"})
            QTest::newRow(w) << QString::fromUtf8(w) << true;
        for (const char* w : {"dyspnoaea", "metforminn", "hyperlipdemia", "palpitatons", "edmea",
                              "rhinosinusitus", "RHINOsinusitis"})
            QTest::newRow(w) << QString::fromUtf8(w) << false;
    }
    void medicalWordsAndMisspellings()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QCOMPARE(checker().isCorrect(word), correct);
    }

    void suggestions()
    {
        QVERIFY(checker().suggestions(QStringLiteral("metforminn")).contains(QStringLiteral("metformin")));
        QVERIFY(checker().suggestions(QStringLiteral("dyspnae")).contains(QStringLiteral("dyspnea")));
    }

    // Covers the custom file, registered names and ignored words on one checker built from a
    // planted file.
    void customDictionaryNamesAndIgnored()
    {
        // A list saved with Windows line ends and blank lines, read by a new checker.
        writeAll(customFile(), "Xylotrex\r\n\r\n  zorbocaine  \r\n");
        // Blank lines are skipped and surrounding spaces trimmed, so zorbocaine is accepted.
        SpellChecker fromFile(SpellChecker::findDictionaries(), customFile());
        QVERIFY(fromFile.isCorrect(QStringLiteral("Xylotrex")));
        QVERIFY(fromFile.isCorrect(QStringLiteral("zorbocaine")));
        QVERIFY(!fromFile.isCorrect(QStringLiteral("quorbine")));

        QSignalSpy changed(&fromFile, &SpellChecker::wordsChanged);
        // Adding appends the word with a plain newline after the existing bytes, which keep their
        // CRLF line ends, and wordsChanged fires once.
        QVERIFY(fromFile.addToCustom(QStringLiteral("quorbine")));
        QVERIFY(fromFile.isCorrect(QStringLiteral("quorbine")));
        QCOMPARE(readAll(customFile()), QByteArray("Xylotrex\r\n\r\n  zorbocaine  \r\nquorbine\n"));
        QCOMPARE(changed.size(), 1);

        // Register names, possessives included; the same names again change nothing.
        QVERIFY(!fromFile.isCorrect(QStringLiteral("Wojciechowski")));
        // The list also holds an empty string and a two-word entry; Wojciechowski is then accepted
        // plain, possessive and in capitals. The second call, the same names in another order,
        // emits no further wordsChanged.
        fromFile.setNames({QStringLiteral("Wojciechowski"), QStringLiteral("Mary Ann"), QString()});
        QVERIFY(fromFile.isCorrect(QStringLiteral("Wojciechowski")));
        QVERIFY(fromFile.isCorrect(QStringLiteral("Wojciechowski's")));
        QVERIFY(fromFile.isCorrect(QStringLiteral("WOJCIECHOWSKI")));
        QCOMPARE(changed.size(), 2);
        fromFile.setNames({QStringLiteral("Mary Ann"), QStringLiteral("Wojciechowski")});
        QCOMPARE(changed.size(), 2);

        // ignoreAll accepts the word at once but saves nothing, so the checker below, reading the
        // same file, rejects blorf yet accepts the saved quorbine.
        fromFile.ignoreAll(QStringLiteral("blorf"));
        QVERIFY(fromFile.isCorrect(QStringLiteral("blorf")));
        // Ignored words are for this run only.
        SpellChecker again(SpellChecker::findDictionaries(), customFile());
        QVERIFY(!again.isCorrect(QStringLiteral("blorf")));
        QVERIFY(again.isCorrect(QStringLiteral("quorbine")));
    }

    void addingFailsWithoutLosingTheList()
    {
        writeAll(customFile(), "Xylotrex\n");
        // A folder where the file should be: the save cannot replace it.
        const QString blocked = m_dir->file("blocked");
        QVERIFY(QDir().mkpath(blocked + "/" + SpellChecker::customFileName()));
        // This checker's custom path is a folder, so saving to it must fail.
        SpellChecker c(SpellChecker::findDictionaries(), blocked + "/" + SpellChecker::customFileName());
        // A failed save returns false and the word is not accepted in memory either; the test's
        // own custom file keeps its planted content.
        QVERIFY(!c.addToCustom(QStringLiteral("quorbine")));
        QVERIFY(!c.isCorrect(QStringLiteral("quorbine")));
        QCOMPARE(readAll(customFile()), QByteArray("Xylotrex\n"));
    }

    // Marking must not count as an edit: the modified flag stays false and the written RTF matches
    // the bytes from before marking.
    void liveMarksStayOutOfTheDocument()
    {
        QTextDocument doc;
        doc.setPlainText(QString::fromUtf8(Paragraph));
        doc.setModified(false);
        const QByteArray before = RtfWriter::write(doc);
        auto* h = new SpellHighlighter(&doc, checker());
        QCoreApplication::processEvents(); // the first marking waits for the event loop
        QCOMPARE(spellMarkedWords(doc),
                 QStringList({"palpitatons", "edmea", "Folow", "worsning", "understandng"}));
        QVERIFY(!doc.isModified());
        QCOMPARE(RtfWriter::write(doc), before);
        // SpellHighlighter::of returns the highlighter attached to the document.
        QCOMPARE(SpellHighlighter::of(&doc), h);
    }

    void liveMarkingOffAndOnAroundAPaste()
    {
        QTextDocument doc;
        doc.setPlainText("first line\nsecond line\nthird line");
        doc.documentLayout(); // as in an editor: edits are announced only to a laid-out document
        // The test needs its own checker because ignoreAll below changes that checker's words.
        SpellChecker& own = ownChecker();
        auto* h = new SpellHighlighter(&doc, own);
        QCoreApplication::processEvents();
        QVERIFY(spellMarkedWords(doc).isEmpty());
        // While not live, inserted text gets no marks; turning live back on marks the whole
        // document at once, the edited first line included.
        h->setLive(false);
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText("\nwith a mispeled word\nand anotherr");
        c.setPosition(0);
        c.insertText("Zeroth lyne ");
        QVERIFY(spellMarkedWords(doc).isEmpty());
        h->setLive(true);
        QCOMPARE(spellMarkedWords(doc), QStringList({"lyne", "mispeled", "anotherr"}));
        // A typed correction checks its paragraph again.
        QTextCursor fix = doc.find("mispeled");
        fix.insertText("misspelled");
        QCOMPARE(spellMarkedWords(doc), QStringList({"lyne", "anotherr"}));
        // Words added elsewhere lose their marks at once.
        own.ignoreAll(QStringLiteral("anotherr"));
        QCOMPARE(spellMarkedWords(doc), QStringList({"lyne"}));
    }

    // Steps through each choice in turn: change all, change one, add to the dictionary, ignore all
    // and ignore once. The three changes are both Teh and the first wrse, which is bold and must
    // stay so; the second wrse is only ignored, and adding zorbocaine saves it to the test's
    // custom file.
    void interactiveSession()
    {
        QTextDocument doc;
        doc.setPlainText("Teh cough is wrse. Teh fever is gone.\nKeep zorbocaine and blorf; wrse again.");
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCursor(doc.find("wrse")).mergeCharFormat(bold);
        SpellSession s(ownChecker(), doc);
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("Teh"));
        QVERIFY(s.suggestions().contains("The"));
        int offset = -1;
        // context returns the sentence around the word and sets offset to where the word starts
        // within it, here 0.
        QCOMPARE(s.context(10, &offset), QString("Teh cough is wrse."));
        QCOMPARE(offset, 0);
        s.changeAll("The");
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("wrse"));
        // change replaces only this occurrence, so the later wrse is offered again.
        s.change("worse");
        // "Teh" again is changed without asking.
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("zorbocaine"));
        QVERIFY(s.addToDictionary());
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("blorf"));
        s.ignoreAll();
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("wrse"));
        s.ignore();
        QVERIFY(!s.next());
        QCOMPARE(doc.toPlainText(),
                 QString("The cough is worse. The fever is gone.\nKeep zorbocaine and blorf; wrse again."));
        QCOMPARE(s.changes(), 3);
        // The changed word keeps its look.
        QCOMPARE(QTextCursor(doc.find("worse")).charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(readAll(customFile()), QByteArray("zorbocaine\n"));
    }

    // The range starts at "teh" and spans 8 characters, "teh two;". The replacement is longer, yet
    // the session must stop there and leave both copies of wrse outside the range untouched.
    void sessionKeepsToItsRange()
    {
        QTextDocument doc;
        doc.setPlainText("wrse one; teh two; wrse three");
        const int from = int(doc.toPlainText().indexOf("teh"));
        SpellSession s(checker(), doc, from, from + 8);
        QVERIFY(s.next());
        QCOMPARE(s.word(), QString("teh"));
        s.change("the longer word");
        QVERIFY(!s.next());
        QCOMPARE(doc.toPlainText(), QString("wrse one; the longer word two; wrse three"));
    }

    // Runs the tool on the planted paragraph and on a clean file, with --dir set to the test
    // directory so its custom file, holding quorbine, is used. Each finding prints as
    // path:line:column: word, both counted from 1 (Folow at 6:1), and the exit code is 1 when any
    // word is flagged and 0 otherwise.
    void toolFindsThePlantedMisspellings()
    {
        const QString text = m_dir->file("visit.txt");
        writeAll(text, QByteArray(Paragraph));
        const QString clean = m_dir->file("clean.txt");
        writeAll(clean, "Dyspnea improved with metformin; hyperlipidemia controlled. Quorbine started.\n");
        writeAll(customFile(), "quorbine\n");
        QProcess p;
        p.start(MEDROVA_TOOL_PATH, {"--dir", m_dir->path(), "spell", text, clean});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList({text + ":2:88: palpitatons", text + ":3:85: edmea", text + ":6:1: Folow",
                              text + ":6:63: worsning", text + ":6:148: understandng"}));

        p.start(MEDROVA_TOOL_PATH, {"--dir", m_dir->path(), "spell", clean});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    void toolReadsNotes()
    {
        const QString rtf = m_dir->file("note.rtf");
        writeAll(rtf,
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dyspnea on \\b exertoin\\b0 .\\par Second line "
                 "has a tyop.\\par}");
        QProcess p;
        p.start(MEDROVA_TOOL_PATH, {"--dir", m_dir->path(), "spell", rtf});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QString("%1:1:12: exertoin\n%1:2:19: tyop\n").arg(rtf));
    }
};

MEDROVA_TEST_MAIN(TestSpellChecker)
#include "test_spell_checker.moc"
