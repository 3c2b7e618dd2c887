#include "macro/macro_runner.h"
#include "platform/clock.h"
#include "platform/note_editor.h"
#include "support/note_tabs_fixture.h"
#include "support/test_case.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{
void waitForRun(MacroCommands& m)
{
    QTRY_VERIFY_WITH_TIMEOUT(!m.MacroRunning(), 5000);
    QCoreApplication::processEvents();
}
} // namespace

class TestMacroCommands : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void runMacroOpensTabAndHoldsTheControls()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "John", "M", QDate(1950, 1, 1));
        f.addDx("Back pain", "Acute", "{Age} {Sex} with {List lumbar,thoracic} pain.");
        MacroCommands& m = *f.macros;
        QSignalSpy busy(&f.ws, &Workspace::busyChanged);
        f.runMacro->click();
        QTRY_VERIFY(f.pickList->isVisible());
        // While the list waits, the run's controls are off.
        QVERIFY(!f.runMacro->isEnabled());
        QVERIFY(!f.runMacroPart->isEnabled());
        for (const InsertEntry& e : builtInInsertEntries())
            QVERIFY(!f.commands.action(e.command)->isEnabled());
        QVERIFY(f.ws.macroRunFlag());
        Q_EMIT f.pickList->actionChosen(PickAction::doubleClick(0, {0}));
        waitForRun(m);
        NoteEditor* editor = f.tabs->editorAt(0);
        QVERIFY(editor->toPlainText().endsWith(" with lumbar pain."));
        QVERIFY(editor->toPlainText().contains("male"));
        QVERIFY(f.runMacro->isEnabled());
        QVERIFY(f.runMacroPart->isEnabled());
        for (const InsertEntry& e : builtInInsertEntries())
            QVERIFY(f.commands.action(e.command)->isEnabled());
        QCOMPARE(busy.count(), 2); // one signal at the start, one at the end
    }

    void runMacroWithoutPresentations()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "John", "M");
        f.runMacro->click();
        QVERIFY(!f.macros->MacroRunning());
        QCOMPARE(f.tabs->count(), 1); // the tab is opened all the same
        QVERIFY(f.runMacro->isEnabled());
        QVERIFY(!f.ws.macroRunning());
    }

    void runMacroWithoutPatient()
    {
        NoteTabsFixture f;
        f.addDx("Cough", "Acute", "Cough.");
        f.runMacro->click();
        QCOMPARE(f.prompter.texts(), QStringList({"You must open a patient tab"}));
        QCOMPARE(f.hint, QString("Choose a patient & Dx then click \"New\""));
        QVERIFY(!f.macros->MacroRunning());
    }

    void runSelectedPartOfTheActivePage()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "Jane");
        f.addDx("Alpha", "Acute", "first part|second part");
        f.addDx("Beta", "Acute", "other text");
        Table& dx = f.dm.kbmTableDx();
        QVERIFY(dx.locate({"Dx"}, {"Alpha"}));
        f.runMacroPart->click();
        QVERIFY(dx.locate({"Dx"}, {"Beta"}));
        f.runMacroPart->click();
        TPasteMacroForm& form = *f.pasteForm;
        QCOMPARE(form.pageCount(), 2);
        QCOMPARE(form.pages()->tabText(0), QString("Alpha"));
        QVERIFY(form.isVisible());
        // A selection on each page; the first page is active when the part is run.
        QTextCursor c = form.pageEditor(1)->textCursor();
        c.select(QTextCursor::Document);
        form.pageEditor(1)->setTextCursor(c);
        c = form.pageEditor(0)->textCursor();
        c.setPosition(0);
        c.setPosition(10, QTextCursor::KeepAnchor);
        form.pageEditor(0)->setTextCursor(c);
        form.pages()->setCurrentIndex(0);
        form.BtnTransferClick();
        waitForRun(*f.macros);
        QCOMPARE(f.tabs->editorAt(0)->toPlainText(), QString("first part"));

        // A new tab empties and closes the window.
        f.tabs->FileNewCmdExecute();
        QCOMPARE(form.pageCount(), 0);
        QVERIFY(!form.isVisible());
    }

    // A call the run hands to the window side that fails there ends the run: the user is told
    // once the controls are back, and nothing after the failure reaches the note.
    void failureOnTheWindowSideEndsTheRun()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "Jane");
        f.addDx("Odd", "Acute", "Before {Nonsense} after.");
        f.prompter.failNextMessage("The disk is full");
        f.runMacro->click();
        waitForRun(*f.macros);
        QCOMPARE(f.tabs->editorAt(0)->toPlainText(), QString("Before "));
        QCOMPARE(f.prompter.texts(),
                 QStringList({"Unrecognized macro command: {Nonsens.",
                              "The macro was interrupted due to an exception\r\nThe disk is full"}));
        QCOMPARE(f.prompter.shown().last().type, MessageType::Error);
        QVERIFY(f.runMacro->isEnabled());
        QVERIFY(!f.ws.macroRunning());
    }

    void insertEntries()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "jane", "F", QDate(1980, 3, 1));
        MacroCommands& m = *f.macros;
        // Without a tab the entries do nothing.
        f.commands.action(Command::InsertFirstNameProper)->trigger();
        QVERIFY(!m.MacroRunning());
        f.tabs->FileNewCmdExecute();
        f.commands.action(Command::InsertFirstNameProper)->trigger();
        waitForRun(m);
        NoteEditor* editor = f.tabs->editorAt(0);
        QCOMPARE(editor->toPlainText(), QString("Jane"));

        // "Default Date" with Today ticked pastes today even after another day was set.
        f.ws.defaultNoteDate().chooseDate(QDate(2020, 1, 2));
        f.ws.defaultNoteDate().chooseToday();
        f.commands.action(Command::InsertDefaultDate)->trigger();
        QCOMPARE(editor->toPlainText(), "Jane" + Dates::shortDate(Clock::current().today()));
    }
};

MEDROVA_TEST_MAIN(TestMacroCommands)
#include "test_macro_commands.moc"
