// Find Next, Replace and Replace All inside the macro editor's text, with their questions.

#include "library/macro_text_search.h"
#include "support/scripted_prompter.h"
#include "support/test_case.h"

#include <QTextDocument>
#include <QtTest>

namespace
{
// A document and its cursor as the editor holds them.
struct Editor {
    QTextDocument doc;
    QTextCursor cursor{&doc};
    ScriptedPrompter prompter;
    QStringList selections; // what each shown match selected, with where it began

    explicit Editor(const QString& text, int at = 0)
    {
        doc.setPlainText(text);
        cursor.setPosition(at);
    }
    MacroTextSearch search()
    {
        return MacroTextSearch(doc, {[this] { return cursor; },
                                     [this](const QTextCursor& c) {
                                         cursor = c;
                                         if (c.hasSelection())
                                             selections << c.selectedText() + "@" +
                                                               QString::number(c.selectionStart());
                                     }});
    }
};

TextSearchOptions find(const QString& text, bool wholeWord = false, bool matchCase = false,
                       const QString& replace = QString())
{
    return {text, replace, wholeWord, matchCase};
}
} // namespace

class TestMacroTextSearch : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // Each match asks whether to search again; the options decide what matches.
    void findNextWithOptions_data()
    {
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("anywhere, any case") << false << false << QStringList{"list@1", "List@11", "list@19"};
        QTest::newRow("match case") << false << true << QStringList{"list@1", "list@19"};
        QTest::newRow("whole word") << true << false << QStringList{"List@11", "list@19"};
        QTest::newRow("both") << true << true << QStringList{"list@19"};
    }
    void findNextWithOptions()
    {
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, found);
        Editor e(QStringLiteral("{listing} {List a} list"));
        for (int i = 0; i < found.size(); ++i)
            e.prompter.queueAnswer(Answer::Yes); // search again
        QCOMPARE(e.search().findNext(find("list", wholeWord, matchCase)),
                 MacroTextSearch::Outcome::CloseDialog);
        QCOMPARE(e.selections, found);
        // Started at the top, the search never offers to start again; having found something it
        // ends with "no more instances".
        QCOMPARE(e.prompter.texts().last(), QString("no more instances of \"list\" found."));
        QVERIFY(!e.prompter.texts().contains("Do you want to search from the start?"));
    }

    void findNextStopsOnNo()
    {
        Editor e(QStringLiteral("a b a"));
        e.prompter.queueAnswer(Answer::No);
        QCOMPARE(e.search().findNext(find("a")), MacroTextSearch::Outcome::DialogStaysOpen);
        QCOMPARE(e.selections, QStringList{"a@0"});
        QCOMPARE(e.prompter.shown().last().text, QString("Do you want to search again?"));
        QCOMPARE(e.prompter.shown().last().buttons, Buttons::YesNo);
        // The next Find Next goes on after the selection.
        e.prompter.queueAnswer(Answer::No);
        e.search().findNext(find("a"));
        QCOMPARE(e.selections.last(), QString("a@4"));
    }

    // From the middle: Yes to start from the top finds what lies before the origin, not after.
    void wrapStopsAtTheOrigin()
    {
        Editor e(QStringLiteral("pain one, pain two, pain three"), 12);
        e.prompter.queueAnswer(Answer::Yes); // pain two: search again
        e.prompter.queueAnswer(Answer::Yes); // pain three: search again
        e.prompter.queueAnswer(Answer::Yes); // nothing more: from the start?
        e.prompter.queueAnswer(Answer::Yes); // pain one: search again
        e.search().findNext(find("pain"));
        QCOMPARE(e.selections, QStringList({"pain@20", "pain@0"}));
        QCOMPARE(e.prompter.texts(),
                 QStringList({"Do you want to search again?", "Do you want to search from the start?",
                              "Do you want to search again?", "no more instances of \"pain\" found."}));
    }

    void notFound()
    {
        Editor e(QStringLiteral("abc"), 1);
        e.prompter.queueAnswer(Answer::No); // not from the start
        QCOMPARE(e.search().findNext(find("x")), MacroTextSearch::Outcome::CloseDialog);
        QCOMPARE(e.prompter.texts(),
                 QStringList({"Do you want to search from the start?", "Could not find \"x\""}));
        QCOMPARE(e.doc.toPlainText(), QString("abc"));
    }

    // A single Replace takes the next match after the selection, passing over the selected one.
    void replaceOne()
    {
        Editor e(QStringLiteral("ear ear ear"));
        e.cursor.setPosition(0);
        e.cursor.setPosition(3, QTextCursor::KeepAnchor);
        QCOMPARE(e.search().replace(find("ear", false, false, "eye"), false),
                 MacroTextSearch::Outcome::DialogStaysOpen);
        QCOMPARE(e.doc.toPlainText(), QString("ear eye ear"));
        QCOMPARE(e.cursor.position(), 7);
        QVERIFY(e.prompter.texts().isEmpty());
    }

    // Replace All with a replacement that holds the found text passes over the text once.
    void replaceAllTerminates()
    {
        Editor e(QStringLiteral("pain, Pain and painful"), 10);
        e.search().replace(find("pain", true, false, "sharp pain"), true);
        QCOMPARE(e.doc.toPlainText(), QString("sharp pain, sharp pain and painful"));
        QCOMPARE(e.prompter.texts(), QStringList{"Could not find \"pain\""});
        QVERIFY(e.doc.isUndoAvailable());
        e.doc.undo();
        QCOMPARE(e.doc.toPlainText(), QString("pain, Pain and painful")); // one step
    }
};

MEDROVA_TEST_MAIN(TestMacroTextSearch)
#include "test_macro_text_search.moc"
