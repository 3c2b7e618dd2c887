/*
 * Tests NoteTabs, the set of tabbed note editors, and the pure NoteTabRules helpers behind its
 * captions and save questions. The rules and captions slots call the helpers directly. The other
 * slots build a NoteTabsFixture and drive the tabs through their commands and through mouse clicks
 * on the tab bar. They then check the patient register (f.dm), the workspace (f.ws), the
 * prompter's messages and the fixture's hint. Order matters throughout: a patient must be in the
 * register before FileNewCmdExecute opens a tab, and prompter answers are queued before the call
 * that asks.
 */
#include "macro/macro_runner.h"
#include "notes/note_tab_rules.h"
#include "platform/note_editor.h"
#include "support/note_tabs_fixture.h"
#include "support/test_case.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

class TestNoteTabs : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("asks");
        // The save question comes when the caption ends with "*" (even if unmodified), when the
        // editor is modified, or when an untitled note, matched in any case as "UNTITLED", is not
        // empty. Only "fresh empty" and "saved unchanged" close quietly.
        QTest::newRow("fresh empty") << "Doe, Mary" << false << "Untitled" << true << false;
        QTest::newRow("untitled with text") << "Doe, Mary" << false << "UNTITLED" << false << true;
        QTest::newRow("saved unchanged") << "Doe, Mary" << false << "/n/doe.rtf" << false << false;
        QTest::newRow("star") << "Doe, Mary(P)*" << false << "/n/doe.rtf" << false << true;
        QTest::newRow("modified") << "Doe, Mary" << true << "/n/doe.rtf" << true << true;
    }
    void rules()
    {
        QFETCH(QString, caption);
        QFETCH(bool, modified);
        QFETCH(QString, file);
        QFETCH(bool, empty);
        QFETCH(bool, asks);
        QCOMPARE(NoteTabRules::needsSaveQuestion(caption, modified, file, empty), asks);
    }

    void captions()
    {
        // Only the first word of the first name is kept, after leading spaces; the tab in "
        // Martin\tX" ends the word.
        QCOMPARE(NoteTabRules::caption("Doe", "Mary Ann"), QString("Doe, Mary"));
        QCOMPARE(NoteTabRules::caption("Van Buren", "  Martin\tX"), QString("Van Buren, Martin"));
        // rebuiltCaption keeps the "(P)" mark from the old caption, drops its "*" and its old
        // name. It then adds "*" only when the last argument is true.
        QCOMPARE(NoteTabRules::rebuiltCaption("Doe", "Mary Ann", "Old, X(P)*", false),
                 QString("Doe, Mary(P)"));
        QCOMPARE(NoteTabRules::rebuiltCaption("Doe", "Mary", "Doe, Mary", true), QString("Doe, Mary*"));
        // The recent entry is the path with the patient ID appended. An untitled note gives an
        // empty string, so it has no recent entry.
        QCOMPARE(NoteTabRules::recentEntry("/n/a.rtf", 12), QString("/n/a.rtf12"));
        QCOMPARE(NoteTabRules::recentEntry("Untitled", 12), QString());
    }

    void newNoteAndChangeMark()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "Mary Ann");
        NoteTabs& tabs = *f.tabs;
        // The spy counts newNoteOpened, which fires once per tab opened.
        QSignalSpy opened(&tabs, &NoteTabs::newNoteOpened);
        tabs.FileNewCmdExecute();
        tabs.FileNewCmdExecute();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(tabs.captionOf(0), QString("Doe, Mary"));
        QCOMPARE(tabs.captionOf(1), QString("Doe, Mary"));
        // The newest tab becomes active, and the workspace's open note and active editor follow
        // it.
        QCOMPARE(tabs.activeIndex(), 1);
        QVERIFY(f.ws.noteOpen());
        QCOMPARE(f.ws.noteFile(), QString("Untitled"));
        QCOMPARE(tabs.OpenNoteFiles(), QStringList({"Untitled", "Untitled"}));
        NoteEditor* editor = tabs.editorAt(1);
        QCOMPARE(f.ws.activeEditor(), editor);
        QCOMPARE(editor->defaultFontSize(), 10.0);
        QCOMPARE(editor->defaultFontName(), QString("Arial"));
        QVERIFY(!editor->isModified());
        QCOMPARE(f.hint, QString("Hints"));

        // The first change the user makes marks the tab once.
        QTest::keyClicks(editor, "ab");
        QCOMPARE(tabs.captionOf(1), QString("Doe, Mary*"));
        QCOMPARE(tabs.captionOf(0), QString("Doe, Mary"));
        // Clearing the modified flag alone leaves the star; SetCaptions must run to rebuild the
        // caption.
        editor->setModified(false);
        tabs.SetCaptions();
        QCOMPARE(tabs.captionOf(1), QString("Doe, Mary"));
    }

    void newNoteWithoutPatients()
    {
        NoteTabsFixture f;
        f.tabs->FileNewCmdExecute();
        // With no patient in the register, no tab opens and the hint tells the user what to do.
        QCOMPARE(f.tabs->count(), 0);
        QCOMPARE(f.hint, QString("Choose a patient & Dx then click \"New\""));
    }

    void tabChangeFollowsRegister()
    {
        NoteTabsFixture f;
        const auto [ann, bob] = f.openTabsOfTwoPatients();
        NoteTabs& tabs = *f.tabs;
        QTabBar* bar = f.tabWidget->tabBar();
        // Clicking tab 0 makes Ann current in the register, sets the remembered patient and
        // switches the active editor to her tab's editor.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(tabs.activeIndex(), 0);
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), ann);
        QCOMPARE(f.dm.rememberedPatient.lastName, QString("Smith"));
        QCOMPARE(f.ws.activeEditor(), tabs.editorAt(0));

        // SynchToActiveTab brings the register back and gives the patient a history row.
        f.selectPatient(bob);
        tabs.SynchToActiveTab();
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), ann);
        QCOMPARE(f.dm.kbmTablePtHistory().value("ID").toInt(), ann);
        QVERIFY(!f.dm.tabSync);
    }

    void missingPatientWarns()
    {
        NoteTabsFixture f;
        const auto [ann, bob] = f.openTabsOfTwoPatients();
        NoteTabs& tabs = *f.tabs;
        f.selectPatient(ann);
        // Deleting Ann's patient row before clicking her tab triggers the not-found warning. Her
        // editor is not made active, and the tab-change flag is cleared, so later tab changes are
        // not blocked.
        f.dm.kbmTablePatient().deleteRow();
        QTabBar* bar = f.tabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(f.prompter.texts().last(), QString("This patient can not be found in the database."));
        QCOMPARE(f.ws.activeEditor(), tabs.editorAt(1)); // the lost patient's editor is not taken
        QVERIFY(!tabs.tabChangeInProgress());
    }

    void closeGuards()
    {
        NoteTabsFixture f;
        f.addPatient("Doe", "Mary");
        NoteTabs& tabs = *f.tabs;
        QSignalSpy closing(&tabs, &NoteTabs::closingChanged);

        // An untouched, empty note closes without a question.
        tabs.FileNewCmdExecute();
        tabs.CloseActiveWindowExecute();
        QCOMPARE(tabs.count(), 0);
        QVERIFY(f.prompter.shown().isEmpty());
        QVERIFY(!f.ws.noteOpen());

        // Text never saved: asked even when nothing was typed; Cancel keeps it, No closes it.
        tabs.FileNewCmdExecute();
        // setModified(false) after setting text shows that the question comes from an untitled
        // note that has text, not from the modified flag.
        tabs.editorAt(0)->setPlainText("Seen today.");
        tabs.editorAt(0)->setModified(false);
        // Cleared so that only requests made by the closes below are counted.
        f.pickPanelRequests.clear();
        f.prompter.queueAnswer(Answer::Cancel);
        tabs.CloseActiveWindowExecute();
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(f.prompter.shown().last().text, QString("Save changes to Untitled?"));
        QVERIFY(!tabs.closeInProgress());
        // The last closingChanged emission after Cancel is false, so closing is no longer in
        // progress.
        QCOMPARE(closing.last().first().toBool(), false); // the status bar's tick runs again
        QVERIFY(f.pickPanelRequests.isEmpty());
        f.prompter.queueAnswer(Answer::No);
        tabs.CloseActiveWindowExecute();
        QCOMPARE(tabs.count(), 0);
        // Closing the last tab asks once for the pick panel, with true.
        QCOMPARE(f.pickPanelRequests, QList<bool>{true});

        // Nothing open: the instruction.
        tabs.CloseActiveWindowExecute();
        QCOMPARE(f.hint, QString("Choose a patient & Dx then click \"New\""));
    }

    void shutdownClosesEveryTabUnlessCancelled()
    {
        NoteTabsFixture f;
        f.openTabsOfTwoPatients();
        NoteTabs& tabs = *f.tabs;
        // Typing marks both notes, so shutdown asks about each.
        QTest::keyClicks(tabs.editorAt(0), "x");
        QTest::keyClicks(tabs.editorAt(1), "y");
        // No for the active tab (Bob's), Cancel for Ann's: one tab stays, the run flag is off.
        f.ws.setMacroRunFlag(true);
        // Answers are used in order: No for the active tab (Bob's), then Cancel for Ann's.
        f.prompter.queueAnswer(Answer::No);
        f.prompter.queueAnswer(Answer::Cancel);
        // A cancel makes closeAllForShutdown return false and stop, leaving Ann's tab open.
        QVERIFY(!tabs.closeAllForShutdown());
        QCOMPARE(tabs.count(), 1);
        // The register was moved to Ann's patient before her question was asked.
        QCOMPARE(tabs.patientIdOf(0),
                 f.dm.kbmTablePatient().value("ID").toInt()); // asked with its patient current
        QVERIFY(!f.ws.macroRunFlag());
        // Tab changes follow the register again.
        const int ann = tabs.patientIdOf(0);
        f.addPatient("Other", "Pat");
        tabs.FileNewCmdExecute();
        QTabBar* bar = f.tabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), ann);

        // One No is enough for three tabs: Ann's edited note asks, while the new tab is untitled
        // and empty and closes without a question. That is why three questions appear in all: Bob
        // and Ann earlier, Ann now.
        f.prompter.queueAnswer(Answer::No);
        QVERIFY(tabs.closeAllForShutdown());
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(f.prompter.texts(), QStringList({"Save changes to Untitled?", "Save changes to Untitled?",
                                                  "Save changes to Untitled?"}));
    }

    // While a run waits on a pick list nothing opens, switches or closes a tab, and the run
    // goes on writing into the note it started in.
    void macroRunHoldsItsNote()
    {
        NoteTabsFixture f;
        const auto [ann, bob] = f.openTabsOfTwoPatients();
        // The "{List dry,wet}" item in the Cough macro is what makes the run stop and wait on the
        // pick list.
        f.addDx("Cough", "Acute", "Cough {List dry,wet} end");
        NoteTabs& tabs = *f.tabs;
        f.selectPatient(bob);
        // Bob's tab is active when the run starts, so the run writes into tab 1.
        f.runMacro->click();
        MacroCommands& m = *f.macros;
        // QTRY_VERIFY polls until the pick list shows, since the run reaches it after the click
        // returns.
        QTRY_VERIFY(f.pickList->isVisible());
        QVERIFY(m.MacroRunning());
        QVERIFY(f.ws.macroRunning());

        QTabBar* bar = f.tabWidget->tabBar();
        // Each attempt below is made while the run waits. The checks after them show that none
        // opened, switched or closed a tab, and that the date command was disabled.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        f.tabWidget->setCurrentIndex(0); // as a shortcut of the tab widget would
        tabs.CloseActiveWindowExecute();
        f.selectPatient(ann);
        tabs.FileNewCmdExecute();
        m.TodaysDate1Click();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.activeIndex(), 1);
        QCOMPARE(f.ws.activeEditor(), tabs.editorAt(1));
        QVERIFY(!f.commands.action(Command::InsertDefaultDate)->isEnabled());

        QSignalSpy done(&m.runner(), &MacroRunner::finished);
        // Double-clicking item index 1 ("wet") resumes the run; the wait allows up to 5 seconds
        // for finished.
        Q_EMIT f.pickList->actionChosen(PickAction::doubleClick(1, {1}));
        QVERIFY(done.wait(5000));
        // The result went into Bob's editor even though a switch to tab 0 was attempted, and Ann's
        // editor stays empty.
        QCOMPARE(tabs.editorAt(1)->toPlainText(), QString("Cough wet end"));
        QCOMPARE(tabs.editorAt(0)->toPlainText(), QString());
        QCOMPARE(tabs.captionOf(1), QString("Jones, Bob*"));
        // After the run, the macro-run flag is set and the date command is enabled again.
        QVERIFY(f.ws.macroRunFlag());
        QVERIFY(f.commands.action(Command::InsertDefaultDate)->isEnabled());
        // Tab clicks work again once the run has finished.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(tabs.activeIndex(), 0);
    }
};

MEDROVA_TEST_MAIN(TestNoteTabs)
#include "test_note_tabs.moc"
