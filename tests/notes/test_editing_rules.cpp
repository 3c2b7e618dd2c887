/*
 * Tests the note editor's case conversion, the sentence-start rule it relies on, the font-size box
 * and superscript/subscript sizing rules, and find/replace run against an in-memory document. Case
 * tests drive MChangeCase through its public RchEdit cursor. Find/replace tests wrap a
 * QTextDocument in DocTarget and use a ScriptedPrompter, which records every message so that each
 * test can check what the user would have been told. Data-driven slots pair each `_data` table
 * with a slot of the same name that fetches its columns.
 */
#include "notes/case_changer.h"
#include "notes/find_replace.h"
#include "notes/font_size_rules.h"
#include "support/scripted_prompter.h"
#include "support/test_case.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace
{

// The note as a find-and-replace target: a document, its selection and a paste that replaces
// the selection like the editor's.
class DocTarget : public NoteFindReplace::Target
{
public:
    // The cursor is declared after the document, so it is built on a document that already holds
    // the text.
    explicit DocTarget(const QString& text) { doc.setPlainText(text); }
    QTextDocument doc;
    QTextCursor sel{&doc};
    const QTextDocument& document() const override { return doc; }
    int selectionStart() const override { return sel.selectionStart(); }
    // A collapsed cursor gives 0, because selectionEnd equals selectionStart.
    int selectionLength() const override { return sel.selectionEnd() - sel.selectionStart(); }
    // Selects from start to start + length by moving the anchor first and then the position, which
    // is how the find code sets its matches.
    void select(int start, int length) override
    {
        sel.setPosition(start);
        sel.setPosition(start + length, QTextCursor::KeepAnchor);
    }
    // Replaces the current selection with text as the editor would; with refuse set it changes
    // nothing and returns false, which lets a test check that replaceAll stops.
    bool paste(const QString& text) override
    {
        if (refuse)
            return false;
        sel.insertText(text);
        return true;
    }
    bool refuse = false;
    QString selected() const { return sel.selectedText(); }
};

} // namespace

class TestEditingRules : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // The code column picks the conversion, and the row names show which one each code asks for.
    // The before text sits ahead of the selection, so sentence case can be tested against what
    // precedes the selection.
    void caseChanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("before"); // note text before the selection
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower") << 1 << ""
                               << "Hello WORLD 3Rd"
                               << "hello world 3rd";
        QTest::newRow("upper") << 2 << ""
                               << "Hello world, o'neil"
                               << "HELLO WORLD, O'NEIL";
        QTest::newRow("toggle") << 5 << ""
                                << "tOGGLE cASE 1"
                                << "Toggle Case 1";
        QTest::newRow("sentence at start") << 3 << ""
                                           << "hello world. this is it"
                                           << "Hello world. This is it";
        QTest::newRow("sentence after end and space") << 3 << "end. "
                                                      << "hello world. this is it"
                                                      << "Hello world. This is it";
        // With no space after the full stop, the selection does not count as the start of a
        // sentence, so its first letter stays lower case while the later sentence is still
        // capitalised.
        QTest::newRow("sentence after end without space") << 3 << "end."
                                                          << "hello world. this is it"
                                                          << "hello world. This is it";
        QTest::newRow("sentence mid sentence") << 3 << "The patient "
                                               << "HAS A COUGH! it is dry"
                                               << "has a cough! It is dry";
        QTest::newRow("sentence after a paragraph break") << 3 << "Plan\n\n"
                                                          << "REST"
                                                          << "Rest";
        // Per the sentence-start rule, a full stop two characters before position 3 still counts
        // as ending a sentence.
        QTest::newRow("sentence at position 3") << 3 << "a.b"
                                                << "c"
                                                << "C";
        QTest::newRow("title") << 4 << ""
                               << "o'neil 3rd"
                               << "O'Neil 3Rd";
        QTest::newRow("title of capitals") << 4 << ""
                                           << "DR. SMITH-JONES"
                                           << "Dr. Smith-Jones";
        // Only the ASCII letters are expected to change; the accented letter is left as it was.
        QTest::newRow("non-ascii letters pass") << 2 << ""
                                                << "café"
                                                << "CAFé";
    }
    void caseChanges()
    {
        QFETCH(int, code);
        QFETCH(QString, before);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        QTextDocument doc;
        // The trailing " tail" checks that the conversion touches nothing after the selection.
        doc.setPlainText(before + selected + " tail");
        MChangeCase changer;
        changer.RchEdit = QTextCursor(&doc);
        changer.RchEdit.setPosition(int(before.size()));
        changer.RchEdit.setPosition(int(before.size() + selected.size()), QTextCursor::KeepAnchor);
        changer.convert(code);
        QCOMPARE(doc.toPlainText(), before + expected + " tail");
        // selectedText reports paragraph breaks as U+2029, so the expected text gets the same
        // substitution before it is compared.
        QCOMPARE(changer.RchEdit.selectedText(), QString(expected).replace('\n', QChar::ParagraphSeparator));
    }

    // Upper-casing a whole document must keep each run's character format, and the whole change
    // must be undone by a single undo.
    void caseChangeKeepsFormattingAndOneUndoStep()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("plain ");
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText("bold", bold);
        MChangeCase changer;
        changer.RchEdit = QTextCursor(&doc);
        changer.RchEdit.select(QTextCursor::Document);
        changer.convert(MChangeCase::UpperCase);
        QCOMPARE(doc.toPlainText(), QString("PLAIN BOLD"));
        QTextCursor probe(&doc);
        // charFormat reports the format of the character before the cursor; position 8 reads the
        // 'O' of "BOLD" (characters 6 to 9), and position 3 reads the 'A' of "PLAIN".
        probe.setPosition(8);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        probe.setPosition(3);
        QVERIFY(probe.charFormat().fontWeight() != QFont::Bold);
        // A single undo brings back all of the original text, so the conversion was one edit
        // block.
        doc.undo();
        QCOMPARE(doc.toPlainText(), QString("plain bold"));

        // Nothing selected: nothing happens.
        changer.RchEdit.clearSelection();
        // Once its selection is cleared, convert leaves the document as it was.
        changer.convert(MChangeCase::UpperCase);
        QCOMPARE(doc.toPlainText(), QString("plain bold"));
    }

    // Each row states whether text position start begins a sentence. Positions 0 to 2 always do.
    // From position 3 onward the rows show that a full stop directly before start does not count,
    // a full stop two to four characters back does, and a tab counts. A position 10000 characters
    // into a note of full stops is expected to return false.
    void sentenceStartRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("starts");
        QTest::newRow("start") << "abcdef" << 0 << true;
        QTest::newRow("under 3") << "abcdef" << 2 << true;
        QTest::newRow("3, end two before") << "a.cdef" << 3 << true;
        QTest::newRow("3, end just before") << "ab.def" << 3 << false;
        QTest::newRow("3, end three before") << ".bcdef" << 3 << true;
        QTest::newRow("4, end four before") << ".bcdef" << 4 << true;
        QTest::newRow("4, end just before not looked at") << "abc.ef" << 4 << false;
        QTest::newRow("tab") << "ab\tdef" << 4 << true;
        QTest::newRow("far into the note") << QString(10000, '.') + "x" << 10000 << false;
    }
    void sentenceStartRule()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(bool, starts);
        QCOMPARE(MChangeCase::startsSentence(text, start), starts);
    }

    // typed is the box's text and shown is what corrected turns it into. Numbers are clamped to
    // 1..36, so an empty box or 0 becomes "1". A value too big for any integer type still clamps
    // to 36 and sets ok. Text that is not a number comes back unchanged with ok false.
    void fontSizeBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("number");
        QTest::newRow("in range") << "12"
                                  << "12" << true;
        QTest::newRow("above 36") << "40"
                                  << "36" << true;
        QTest::newRow("far above") << "99999999999999999999"
                                   << "36" << true;
        QTest::newRow("cleared") << ""
                                 << "1" << true;
        QTest::newRow("zero") << "0"
                              << "1" << true;
        QTest::newRow("one") << "1"
                             << "1" << true;
        QTest::newRow("pasted text") << "12pt"
                                     << "12pt" << false;
    }
    void fontSizeBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, number);
        bool ok = false;
        QCOMPARE(FontSizeRules::corrected(typed, &ok), shown);
        QCOMPARE(ok, number);
    }

    void fontSizeKeysAndSteps()
    {
        // The first argument gates everything: with it false, even a digit is refused. Backspace
        // and '-' are refused even when it is true.
        QVERIFY(FontSizeRules::acceptsKey(true, '7'));
        QVERIFY(!FontSizeRules::acceptsKey(true, 'a'));
        QVERIFY(!FontSizeRules::acceptsKey(true, '\b'));
        QVERIFY(!FontSizeRules::acceptsKey(true, '-'));
        QVERIFY(!FontSizeRules::acceptsKey(false, '7'));
        // Stepping stays within 7..36: 36 up stays 36, 7 down stays 7, and 1 up jumps to 7 instead
        // of 2.
        QCOMPARE(FontSizeRules::stepped("10", 1), 11);
        QCOMPARE(FontSizeRules::stepped("36", 1), 36);
        QCOMPARE(FontSizeRules::stepped("7", -1), 7);
        QCOMPARE(FontSizeRules::stepped("1", 1), 7);
    }

    // reference is the normal size and current the size in effect before the toggle. Offsets are
    // in twips, +50 for superscript and -50 for subscript. Toggling at the reference size gives
    // the reduced size (12 gives 8, 10 gives 6). Toggling from that reduced size gives back the
    // reference with offset 0. A current of 14 against a reference of 10 is expected to give the
    // reduced size again, with a +50 offset.
    void scriptSizes_data()
    {
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("superscript");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("offset");
        QTest::newRow("12 up") << 12 << 12 << true << 8 << 50;
        QTest::newRow("back to 12") << 12 << 8 << true << 12 << 0;
        QTest::newRow("10 down") << 10 << 10 << false << 6 << -50;
        QTest::newRow("back to 10") << 10 << 6 << false << 10 << 0;
        QTest::newRow("larger than before") << 10 << 14 << true << 6 << 50;
    }
    void scriptSizes()
    {
        QFETCH(int, reference);
        QFETCH(int, current);
        QFETCH(bool, superscript);
        QFETCH(int, size);
        QFETCH(int, offset);
        const FontSizeRules::ScriptChange c = FontSizeRules::toggleScript(reference, current, superscript);
        QCOMPARE(c.size, size);
        QCOMPARE(c.offsetTwips, offset);
    }

    // The search starts at the end of the selection and wraps to the top of the note. A found
    // value of -1 means the search fails: one error message is shown and the caret is collapsed at
    // the end of the original selection.
    void findNext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("found"); // -1: the error, caret at the search start
        QTest::newRow("forward") << "cough, cough, cough" << 0 << 0 << "cough" << false << false << 0;
        QTest::newRow("after the selection")
            << "cough, cough, cough" << 0 << 5 << "cough" << false << false << 7;
        QTest::newRow("wraps") << "cough, cough, cough" << 14 << 5 << "cough" << false << false << 0;
        // The only occurrence is the one already selected, and wrapping back to it does not count
        // as finding it.
        QTest::newRow("only match is the selection")
            << "a cough here" << 2 << 5 << "cough" << false << false << -1;
        QTest::newRow("none") << "no such word" << 0 << 0 << "fever" << false << false << -1;
        QTest::newRow("case") << "Cough cough" << 0 << 0 << "cough" << true << false << 6;
        // With whole-word matching on, "cough" inside "coughing" is skipped and the match is the
        // separate word at 9.
        QTest::newRow("whole word") << "coughing cough" << 0 << 0 << "cough" << false << true << 9;
    }
    void findNext()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, search);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, found);
        // The prompter is made before the search so it records any message that findNext shows.
        ScriptedPrompter prompter;
        DocTarget t(text);
        t.select(selStart, selLength);
        QCOMPARE(NoteFindReplace::findNext(t, search, {matchCase, wholeWord}), found >= 0);
        if (found >= 0) {
            QCOMPARE(t.selectionStart(), found);
            QCOMPARE(t.selectionLength(), int(search.size()));
            // A successful find shows no message at all.
            QVERIFY(prompter.shown().isEmpty());
        } else {
            QCOMPARE(prompter.shown().size(), 1);
            QCOMPARE(prompter.shown()[0].type, MessageType::Error);
            QCOMPARE(prompter.shown()[0].text, QString("Could not find \"%1\" in the note.").arg(search));
            // The caret moves to selStart + selLength with nothing selected, which is where the
            // search began.
            QCOMPARE(t.selectionStart(), selStart + selLength);
            QCOMPARE(t.selectionLength(), 0);
        }
    }

    // The selected first "pain" is left alone and the next one, at 6, is replaced. The pasted text
    // then leaves the caret at 6 + 4 = 10.
    void replaceSkipsTheSelectedMatch()
    {
        ScriptedPrompter prompter;
        DocTarget t("pain, pain, pain");
        t.select(0, 4);
        QVERIFY(NoteFindReplace::replace(t, "pain", "ache", {}));
        QCOMPARE(t.doc.toPlainText(), QString("pain, ache, pain"));
        QCOMPARE(t.selectionStart(), 10); // the caret after the inserted text
        QVERIFY(!NoteFindReplace::replace(t, "fever", "x", {}));
        // Only the failed call shows a message; the successful replace showed none.
        QCOMPARE(prompter.texts(), QStringList({"Could not find \"fever\" in the note."}));
    }

    // count is the number of replacements. Inserted text is never searched again, so "a" to "aa"
    // in "a b a" gives 2, and "aaa" with "a" to "ba" gives 3, not a runaway.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "bp ok, bp high"
                               << "bp"
                               << "blood pressure"
                               << "blood pressure ok, blood pressure high" << 2;
        QTest::newRow("replacement contains the search text") << "a b a"
                                                              << "a"
                                                              << "aa"
                                                              << "aa b aa" << 2;
        QTest::newRow("search text repeated inside") << "aaa"
                                                     << "a"
                                                     << "ba"
                                                     << "bababa" << 3;
        QTest::newRow("to nothing") << "x-x-x"
                                    << "x"
                                    << ""
                                    << "--" << 3;
        QTest::newRow("none") << "nothing here"
                              << "fever"
                              << "x"
                              << "nothing here" << 0;
    }
    void replaceAllStopsWhenTheNoteRefuses()
    {
        ScriptedPrompter prompter;
        DocTarget t("a a");
        t.refuse = true;
        // The first refused paste stops the loop, so nothing is counted and the text is unchanged.
        QCOMPARE(NoteFindReplace::replaceAll(t, "a", "", {}), 0);
        QCOMPARE(t.doc.toPlainText(), QString("a a"));
    }

    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QFETCH(int, count);
        ScriptedPrompter prompter;
        DocTarget t(text);
        // The caret is put at the very end, so covering the whole note depends on the search
        // wrapping to the top.
        t.select(int(text.size()), 0);
        QCOMPARE(NoteFindReplace::replaceAll(t, search, replacement, {}), count);
        QCOMPARE(t.doc.toPlainText(), expected);
        // The one plain Ok message is expected in every row, including the row with no matches and
        // a count of 0.
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].type, MessageType::Plain);
        QCOMPARE(prompter.shown()[0].buttons, Buttons::Ok);
        QCOMPARE(prompter.shown()[0].text, QString("No more instances of \"%1\" found").arg(search));
    }
};

MEDROVA_TEST_MAIN(TestEditingRules)
#include "test_editing_rules.moc"
