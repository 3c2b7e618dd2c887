// Search and replace across the macro library: the shared record search, "&Find" and its list,
// and the replace runs with and without the question.

#include "library/library_search.h"
#include "library/macro_import.h"
#include "support/register_fixture.h"
#include "support/test_case.h"

#include <QtTest>

namespace
{
struct Presentation {
    QString dx, category, macro;
};

// The five macros are in alphabetical order of their names. "pain" in any letter case occurs twice
// in Back Pain ("Pain" and "pain") and once each in Otitis and Zoster, which makes 4. " pain" with
// a leading blank misses the "Pain" at the start of Back Pain, which makes 3.
const QList<Presentation> kLibrary = {
    {"Asthma", "Chronic", "Wheezing for {Interval}. {List mild,moderate}"},
    {"Back Pain", "Acute", "Pain in the back. No pain in the legs."},
    {"Cough", "Acute", "Cough without fever."},
    {"Otitis", "Acute", "Ear pain, {List left,right} ear."},
    {"Zoster", "Skin", "Rash with pain."},
};

// Presentations are added through addDx from RegisterFixture, and the table is moved to its first
// row, "Asthma".
struct Library : RegisterFixture {
    explicit Library(const QList<Presentation>& rows = kLibrary)
    {
        for (const Presentation& p : rows)
            addDx(p.dx, p.category, p.macro);
        dm.kbmTableDx().first();
    }
    Table& dx() { return dm.kbmTableDx(); }
    QString macroOf(const QString& name)
    {
        for (int i = 0; i < dx().totalRowCount() && i < dx().rowCount(); ++i)
            if (dx().valueAt(i, dx().fieldIndex("Dx")).toString() == name)
                return dx().valueAt(i, dx().fieldIndex("Macro")).toString();
        return QStringLiteral("<none>");
    }
    // The macro file as written to disk.
    QString savedMacroOf(const QString& name)
    {
        // Reads the file back by the table's own file name, so the result shows what has been
        // written, not what is held in memory.
        const auto t = readMacroFile(dm.kbmTableDx().fileName());
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->valueAt(i, t->fieldIndex("Dx")).toString() == name)
                return t->valueAt(i, t->fieldIndex("Macro")).toString();
        return QStringLiteral("<none>");
    }
    // Only the presentations of one category listed, as the diagnosis pane's filter does.
    void filterOn(const QString& category)
    {
        // The category is posted to the category table before filtering is switched on. The tests
        // that use this then see only Acute rows.
        Table& cat = dm.kbmTableCategory();
        cat.insert();
        cat.setValue("CATEGORY", category);
        cat.post();
        dx().setFiltered(true);
    }
};
} // namespace

class TestLibrarySearch : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void containmentByFieldType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("found");
        // Text and memo fields are matched as substrings, ignoring case only for the letters a to
        // z, so "Ödem" does not match "ödem". Whole-word matching accepts a brace as a boundary.
        // An integer is matched as its digits, so "23" is found in 1234. A boolean must equal the
        // whole word, so "tru" does not match true. A blob never matches.
        const int text = int(FieldType::String), memo = int(FieldType::Memo),
                  number = int(FieldType::Integer), flag = int(FieldType::Boolean),
                  blob = int(FieldType::Blob);
        QTest::newRow("text, any case")
            << text << QVariant("Otitis media") << "MEDIA" << false << false << true;
        QTest::newRow("memo, any case") << memo << QVariant("{List a,b}") << "list" << false << false << true;
        QTest::newRow("only a to z fold") << memo << QVariant("Ödem") << "ödem" << false << false << false;
        QTest::newRow("match case") << memo << QVariant("{List a,b}") << "list" << true << false << false;
        QTest::newRow("match case, same case")
            << memo << QVariant("{List a,b}") << "List" << true << false << true;
        QTest::newRow("whole word") << memo << QVariant("listing") << "list" << false << true << false;
        QTest::newRow("whole word at a brace")
            << memo << QVariant("{List a}") << "list" << false << true << true;
        QTest::newRow("number") << number << QVariant(1234) << "23" << false << false << true;
        QTest::newRow("boolean equals") << flag << QVariant(true) << "true" << false << false << true;
        QTest::newRow("boolean not part") << flag << QVariant(true) << "tru" << false << false << false;
        QTest::newRow("other types never") << blob << QVariant("abc") << "abc" << false << false << false;
    }
    void containmentByFieldType()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, found);
        // The table has the one field of the type under test, so the value is checked against
        // field 0.
        Table t("T");
        t.setFieldDefs({FieldDef::make("F", FieldType(type))});
        t.createTable();
        QCOMPARE(LibrarySearch::fieldContains(t, 0, value, text, {matchCase, wholeWord}), found);
    }

    void recordSearchReturnsWhenNothingFound()
    {
        Library lib;
        Table& t = lib.dx();
        const int macro = t.fieldIndex("Macro");
        // Row 2 is "Cough". "EAR" then matches the "Ear" of Otitis, ignoring case, and the table
        // moves there.
        t.moveTo(2);
        QVERIFY(LibrarySearch::recordSearch(t, {macro}, "EAR", false, false));
        QCOMPARE(t.text("Dx"), QString("Otitis"));
        QVERIFY(!LibrarySearch::recordSearch(t, {macro}, "wheez", false, false)); // only backwards of here
        // A failed search returns false and leaves the table on the row it was on.
        QCOMPARE(t.text("Dx"), QString("Otitis"));
        QVERIFY(LibrarySearch::recordSearch(t, {macro}, "wheez", false, true));
        QCOMPARE(t.text("Dx"), QString("Asthma"));
        QVERIFY(LibrarySearch::recordSearch(t, {macro}, "rash", true, false));
        QCOMPARE(t.text("Dx"), QString("Zoster"));
    }

    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("leftOn");
        QTest::newRow("lower case finds {List}") << "list" << QStringList{"Asthma", "Otitis"} << "Otitis";
        QTest::newRow("twice in one macro, listed once")
            << "pain" << QStringList{"Back Pain", "Otitis", "Zoster"}
            << "Otitis"; // the last match ends the list
        QTest::newRow("nothing") << "fracture" << QStringList{} << "Asthma";
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, leftOn);
        Library lib;
        // Row 3 is "Otitis". Each name is listed once however often the text occurs in it, and the
        // table is left on the last match. With no match, the table ends on "Asthma" rather than
        // on the starting row.
        lib.dx().moveTo(3);
        QCOMPARE(LibrarySearch::findMacros(lib.dx(), text), names);
        QCOMPARE(lib.dx().text("Dx"), leftOn);
    }

    void findCoversTheListedOnly()
    {
        Library lib;
        lib.filterOn("Acute");
        QCOMPARE(LibrarySearch::findMacros(lib.dx(), "pain"), QStringList({"Back Pain", "Otitis"}));
        // The lower-case name still selects "Back Pain", so the name match ignores case. Zoster is
        // Skin and is not listed, so it cannot be selected.
        QVERIFY(LibrarySearch::selectByName(lib.dx(), "back pain"));
        QCOMPARE(lib.dx().text("Dx"), QString("Back Pain"));
        QVERIFY(!LibrarySearch::selectByName(lib.dx(), "Zoster")); // not listed
    }

    // Replace All without the question: every occurrence in every listed macro, then the message.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("backPain");
        QTest::addColumn<QString>("otitis");
        QTest::addColumn<int>("count");
        QTest::newRow("any case") << "PAIN"
                                  << "ache"
                                  << "ache in the back. No ache in the legs."
                                  << "Ear ache, {List left,right} ear." << 4;
        QTest::newRow("longer text holding the word") << "pain"
                                                      << "sharp pain"
                                                      << "sharp pain in the back. No sharp pain in the legs."
                                                      << "Ear sharp pain, {List left,right} ear." << 4;
        QTest::newRow("removed") << " pain"
                                 << ""
                                 << "Pain in the back. No in the legs."
                                 << "Ear, {List left,right} ear." << 3;
    }
    void replaceAll()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, backPain);
        QFETCH(QString, otitis);
        QFETCH(int, count);
        Library lib;
        MacroReplaceRun run(lib.dx(), [](const QString&, int, int) {});
        // No question is asked, so the callback is never needed. The run ends with the "not Found"
        // message even after 4 replacements. The row with "sharp pain" also counts 4, which shows
        // that replaced text is not searched again.
        QCOMPARE(run.run(find, replacement, false, true), MacroReplaceRun::Outcome::CloseDialog);
        QCOMPARE(run.replacements(), count);
        QCOMPARE(lib.prompter.texts(), QStringList{find + " was not Found"});
        QCOMPARE(lib.macroOf("Back Pain"), backPain);
        QCOMPARE(lib.macroOf("Otitis"), otitis);
        QCOMPARE(lib.savedMacroOf("Otitis"), otitis); // each change is in the file at once
        QCOMPARE(lib.macroOf("Cough"), QString("Cough without fever."));
    }

    void replaceWithTheQuestion()
    {
        Library lib;
        QStringList shown;
        // Records the span the question is asked about, as text@position.
        MacroReplaceRun run(lib.dx(), [&](const QString& macro, int at, int length) {
            shown << macro.mid(at, length) + "@" + QString::number(at);
        });
        // All-mode: No passes an occurrence by, Yes replaces it, Cancel ends the run.
        lib.prompter.queueAnswer(Answer::No);
        lib.prompter.queueAnswer(Answer::Yes);
        lib.prompter.queueAnswer(Answer::Cancel);
        QCOMPARE(run.run("pain", "ache", true, true), MacroReplaceRun::Outcome::CloseDialog);
        QCOMPARE(lib.macroOf("Back Pain"), QString("Pain in the back. No ache in the legs."));
        // "Pain"@0 is answered No and "pain"@21 is answered Yes. The third question, answered
        // Cancel, is at 25, which is 21 plus the four letters of "ache", so the search goes on
        // just past the replacement.
        QCOMPARE(shown.mid(0, 3), QStringList({"Pain@0", "pain@21", "@25"}));
        QCOMPARE(lib.prompter.shown().first().text, QString("Do you want to replace this?"));
        QCOMPARE(lib.prompter.shown().first().buttons, Buttons::YesNoCancel);
        QCOMPARE(lib.prompter.shown().size(), 3);

        // Single-mode: No asks whether to search again; No there leaves the dialog open.
        lib.prompter.queueAnswer(Answer::No);
        lib.prompter.queueAnswer(Answer::No);
        QCOMPARE(run.run("pain", "ache", true, false), MacroReplaceRun::Outcome::DialogStaysOpen);
        QCOMPARE(lib.prompter.shown().last().text, QString("Do you want to search again?"));
        // Yes replaces the next occurrence and the run ends.
        lib.prompter.queueAnswer(Answer::No);
        lib.prompter.queueAnswer(Answer::Yes);
        lib.prompter.queueAnswer(Answer::Yes);
        // The answers are No, then Yes to searching again, then Yes to the next occurrence. The
        // replacement lands in Otitis, while Back Pain keeps its capital "Pain".
        QCOMPARE(run.run("pain", "ache", true, false), MacroReplaceRun::Outcome::CloseDialog);
        QCOMPARE(lib.macroOf("Otitis"), QString("Ear ache, {List left,right} ear."));
        QCOMPARE(lib.macroOf("Back Pain"), QString("Pain in the back. No ache in the legs."));
    }

    void replaceLeavesOtherCategoriesAlone()
    {
        Library lib;
        lib.filterOn("Acute");
        MacroReplaceRun run(lib.dx(), [](const QString&, int, int) {});
        run.run("pain", "ache", false, true);
        QCOMPARE(lib.macroOf("Back Pain"), QString("ache in the back. No ache in the legs."));
        // Filtering is switched off first because macroOf sees only the listed rows; Zoster is
        // Skin and kept its "pain".
        lib.dx().setFiltered(false);
        QCOMPARE(lib.macroOf("Zoster"), QString("Rash with pain."));
    }

    void replaceOfMissingText()
    {
        Library lib;
        MacroReplaceRun run(lib.dx(), [](const QString&, int, int) {});
        // The run asks a question, but with nothing to ask about it shows a single Information
        // message and still closes the dialog.
        QCOMPARE(run.run("fracture", "break", true, false), MacroReplaceRun::Outcome::CloseDialog);
        QCOMPARE(lib.prompter.texts(), QStringList{"fracture was not Found"});
        QCOMPARE(lib.prompter.shown().first().type, MessageType::Information);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestLibrarySearch)
#include "test_library_search.moc"
