// The shared run-time state and the typed commands: a macro run holds its note, and the
// commands that could change it are off exactly while the run lasts.

#include "app/commands.h"
#include "app/workspace.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QSignalSpy>
#include <QtTest>

// Each slot builds its own Workspace, so no run state carries from one test into the next.
class TestWorkspace : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void runHoldsTheActiveNote()
    {
        TempProgramDir dir; // user options are read from its Main.ini
        Workspace ws;
        QObject first, second;
        QVERIFY(ws.setActiveEditor(&first));
        QVERIFY(ws.setActiveNote(true, QStringLiteral("/n/a.rte")));
        QSignalSpy busy(&ws, &Workspace::busyChanged);
        // Setting the same running state twice emits busyChanged only once, so the spy counts 1
        // after two calls.
        ws.setMacroRunning(true);
        ws.setMacroRunning(true);
        QCOMPARE(busy.count(), 1);

        // QTest::ignoreMessage has to be queued before the call that logs the warning, and each
        // refused change logs its own text.
        QTest::ignoreMessage(QtWarningMsg,
                             "Workspace: a change of the active editor refused while a macro runs");
        QVERIFY(!ws.setActiveEditor(&second));
        QTest::ignoreMessage(QtWarningMsg,
                             "Workspace: a change of the active note refused while a macro runs");
        // Even closing the note is refused while the run lasts.
        QVERIFY(!ws.setActiveNote(false, QString()));
        QTest::ignoreMessage(QtWarningMsg, "Workspace: a change of user refused while a macro runs");
        QVERIFY(!ws.setCurrentUser(QStringLiteral("Jones")));
        // The refused calls left the editor and the note as they were.
        QCOMPARE(ws.activeEditor(), &first);
        QCOMPARE(ws.noteFile(), QStringLiteral("/n/a.rte"));

        ws.setMacroRunning(false);
        // Ending the run emits busyChanged a second time and lifts the refusals.
        QCOMPARE(busy.count(), 2);
        QVERIFY(ws.setActiveEditor(&second));
        QCOMPARE(ws.activeEditor(), &second);

        // The open note keeps the user it was opened for.
        QTest::ignoreMessage(QtWarningMsg, "Workspace: a change of user refused while a note is open");
        // No user was ever set, so the user is still empty after this refusal.
        QVERIFY(!ws.setCurrentUser(QStringLiteral("Jones")));
        QCOMPARE(ws.currentUser(), QString());
        // Closing the note lifts the block on changing the user.
        QVERIFY(ws.setActiveNote(false, QString()));
        QVERIFY(ws.setCurrentUser(QStringLiteral("Jones")));
        QCOMPARE(ws.currentUser(), QStringLiteral("Jones"));
    }

    void commandsFollowTheRun_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("offDuringRun");
        // Note, tab, date and patient commands go off during a run, while Exit and Copy stay on.
        QTest::newRow("new note") << int(Command::NewNote) << true;
        QTest::newRow("close tab") << int(Command::CloseActiveTab) << true;
        QTest::newRow("default date") << int(Command::InsertDefaultDate) << true;
        QTest::newRow("add a patient") << int(Command::AddAPatient) << true;
        QTest::newRow("exit") << int(Command::Exit) << false;
        QTest::newRow("copy") << int(Command::Copy) << false;
    }
    void commandsFollowTheRun()
    {
        QFETCH(int, command);
        QFETCH(bool, offDuringRun);
        // The column holds the command as an int, so it is cast back to Command here.
        const Command id = Command(command);
        Workspace ws;
        // The registry takes the workspace, so its actions follow that workspace's run state.
        CommandRegistry commands(ws);
        QAction* a = commands.add(id, QStringLiteral("caption"));
        QCOMPARE(commands.action(id), a);
        QCOMPARE(a->objectName(), CommandRegistry::name(id));
        QVERIFY(!a->isEnabled()); // nothing carries it out yet
        int runs = 0;
        // Binding a handler enables the action, and the lambda counts how often it is carried out.
        commands.bind(id, &ws, [&runs] { ++runs; });
        QVERIFY(a->isEnabled());

        ws.setMacroRunning(true);
        // During a run the action is off exactly when the row says so.
        QCOMPARE(a->isEnabled(), !offDuringRun);
        ws.setMacroRunning(false);
        QVERIFY(a->isEnabled());

        // A command its part has switched off stays off after a run.
        commands.setAvailable(id, false);
        ws.setMacroRunning(true);
        ws.setMacroRunning(false);
        QVERIFY(!a->isEnabled());
        // Once switched back on, a single trigger reaches the bound handler once.
        commands.setAvailable(id, true);
        a->trigger();
        QCOMPARE(runs, 1);
    }
};

MEDROVA_TEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
