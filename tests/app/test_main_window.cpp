/*
 * Drives a real TMainForm through its command table and menus, start-up from Main.ini, option
 * writes, pick panel toggling, the default date dialog, the screen blanker, the status bar timer,
 * help lookup, grid rows, the About box, the single-instance check and shutdown. Each test works
 * in its own TempProgramDir and gives the window a fresh instance name, so windows meet only where
 * a test means them to. Tests that call SetupProgram open the tables first through OpenTables.
 * Modal dialogs are answered from a queued callback set up before the action that opens them, and
 * messages the window would show are caught and checked through ScriptedPrompter.
 */
#include "app/about_dialog.h"
#include "app/choose_date_dialog.h"
#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "notes/font_size_box.h"
#include "platform/clock.h"
#include "store/data_module.h"
#include "support/main_window_fixture.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace
{
// A unique instance name per window, so tests never meet a running program or each other.
QString instanceName()
{
    // The counter makes names differ within one run and the process id makes them differ between
    // runs; it is never reset, so each call gives a new name.
    static int n = 0;
    return QStringLiteral("MedrovaTest%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

// QVERIFY needs a function that returns void; a failed open is recorded as a test failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The tables a main window is set up with, opened in the program directory.
struct OpenTables {
    // The tables start up on construction and shut down on destruction. Declared before the window
    // in a test, they are destroyed after it, since locals are destroyed in reverse order.
    TDataModule1 dm;
    OpenTables() { dm.startUp(); }
    ~OpenTables() { dm.shutDown(); }
};

// Runs `act` on the next modal dialog of type D once it is shown.
template <class D, class F> void onNextDialog(F act)
{
    // The zero-delay timer fires when the event loop next runs, which is inside the dialog's own
    // modal loop once the triggering call blocks. If no visible dialog of type D exists at that
    // moment, act does not run.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                act(d);
                return;
            }
    });
}
} // namespace

class TestMainWindow : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // One row per command as a fresh window builds it, before SetupProgram: object name, caption,
    // shortcut, the hint property and whether it starts enabled. Among these rows only Exit, the
    // pick panel, the screen blanker, patient data encryption, Show Help and About start enabled.
    void commandTable_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << int(Command::NewNote) << "NewNote"
                             << "&New Note"
                             << "Ctrl+N"
                             << "Select a new patient" << false;
        QTest::newRow("open") << int(Command::OpenOldNote) << "OpenOldNote"
                              << "&Open Old Note..."
                              << "Ctrl+O"
                              << "Open an Old Note \r\nin the current patient tab\r\n"
                              << false;
        // The toolbar command has no caption or shortcut, only a hint; hints keep their CRLF line
        // breaks.
        QTest::newRow("toolbar open") << int(Command::OpenPatientTabAndNote) << "OpenPatientTabAndNote"
                                      << ""
                                      << ""
                                      << "Open Patient Tab\r\nand Old Note" << false;
        QTest::newRow("save as") << int(Command::SaveAs) << "SaveAs"
                                 << "Save &As..."
                                 << "Ctrl+Alt+S"
                                 << "" << false;
        QTest::newRow("close tab") << int(Command::CloseActiveTab) << "CloseActiveTab"
                                   << "Close Active Tab"
                                   << "Ctrl+Q"
                                   << "Close Pateint Tab" << false;
        QTest::newRow("print") << int(Command::Print) << "Print"
                               << "&Print"
                               << "Ctrl+P"
                               << "" << false;
        QTest::newRow("exit") << int(Command::Exit) << "Exit"
                              << "E&xit"
                              << "Alt+X"
                              << "" << true;
        QTest::newRow("find") << int(Command::FindAndReplace) << "FindAndReplace"
                              << "Find and Replace"
                              << "Ctrl+F"
                              << "" << false;
        QTest::newRow("toggle case") << int(Command::ToggleCase) << "ToggleCase"
                                     << "tOGGLE cASE"
                                     << ""
                                     << "" << false;
        QTest::newRow("default date") << int(Command::InsertDefaultDate) << "TodaysDate1"
                                      << "Default Date"
                                      << "Ctrl+Alt+T"
                                      << "" << false;
        QTest::newRow("pick panel") << int(Command::PickPanel) << "PickPanelMenu"
                                    << "Hide Pick Panel"
                                    << "F6"
                                    << "" << true;
        QTest::newRow("spell") << int(Command::SpellCheck) << "SpellCheck"
                               << "&Spell Check"
                               << "F7"
                               << "Spell Check" << false;
        QTest::newRow("blanker") << int(Command::ConfigureScreenBlanker) << "ConfigureScreenBlanker"
                                 << "Configure Sreen Blanker"
                                 << ""
                                 << "" << true;
        QTest::newRow("encrypted") << int(Command::PatientDataEncrypted) << "PtDataEncryptedMenu"
                                   << "Patient Data Encrypted"
                                   << ""
                                   << "" << true;
        QTest::newRow("view") << int(Command::ViewAndEdit) << "ViewAndEdit"
                              << "View and Edit"
                              << "Ctrl+D"
                              << "" << false;
        QTest::newRow("add patient") << int(Command::AddAPatient) << "AddAPatient"
                                     << "Add A Patient"
                                     << "F8"
                                     << "" << false;
        QTest::newRow("help") << int(Command::ShowHelp) << "ShowHelp"
                              << "Show &Help"
                              << ""
                              << "" << true;
        QTest::newRow("about") << int(Command::About) << "About"
                               << "&About..."
                               << ""
                               << "" << true;
    }
    // Only the window is built and no data module is attached, so this checks the state before any
    // setup.
    void commandTable()
    {
        QFETCH(int, command);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        QAction* a = w.action(Command(command));
        QCOMPARE(a->objectName(), name);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        QCOMPARE(a->property("hint").toString(), hint);
        QCOMPARE(a->isEnabled(), enabled);
    }

    // Menu titles and the Insert menu's items are compared in order, with separators written as
    // "-", so the Insert menu must also end with a separator.
    void menuOrder()
    {
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        QStringList titles;
        for (QAction* a : w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({"File", "Edit", "&Insert", "&Users", "Functions", "Program Files",
                                      "Options", "Patient &Data", "Help"}));
        QStringList insert;
        for (QAction* a : w.menu(Menu::Insert)->actions())
            insert << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(insert, QStringList({"Edit Insert Menu", "-", "{Age} {Sex}", "Allergies", "Chronic Med List",
                                      "Default Date", "First Line", "{FirstNameProper}", "{Interval}", "PMHx",
                                      "PMHx, FHx, SHx", "Surg-Hosp Hx", "-"}));
    }

    // A seeded user with no Main.ini starts with every default: the note folder and font size 10
    // from MainOptions, the queue Off with its three queue commands hidden, hints on, patient
    // hints and flicker reduction off, the default date following today and encryption on. No
    // message is shown.
    void startWithoutOptions()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        MainWindowFixture::seedUser("Smith");
        OpenTables tables;
        TMainForm w(nullptr, instanceName());
        QVERIFY(w.SetupProgram(tables.dm));
        QCOMPARE(w.workspace().currentUser(), QString("Smith"));
        QCOMPARE(w.workspace().options().noteFolder, QString("C:\\My Documents"));
        QCOMPARE(w.fontSizeBox()->text(), QString("10"));
        QVERIFY(w.action(Command::QueueOff)->isChecked());
        for (Command id : {Command::PrintQueue, Command::ClearQueue, Command::TransferQueue})
            QVERIFY(!w.action(id)->isVisible());
        QVERIFY(w.action(Command::ShowHints)->isChecked());
        QVERIFY(w.hintsEnabled());
        QVERIFY(!w.action(Command::ShowPatientHints)->isChecked());
        QVERIFY(!w.action(Command::FlickerReduction)->isChecked());
        QVERIFY(w.action(Command::DefaultDateToday)->isChecked());
        QVERIFY(w.action(Command::PatientDataEncrypted)->isChecked());
        QCOMPARE(w.statusPanel(0)->text(), QString("      Font"));
        QCOMPARE(w.statusPanel(3)->text(), QString("Choose a patient & Dx then click \"New\""));
        QCOMPARE(w.windowTitle(), QString("Medrova"));
        QVERIFY(prompter.shown().isEmpty());
    }

    // Any queue setting other than Off checks a queue command, and an unknown one falls back to
    // New Sheet, as queueModeFromSetting does.
    void startWithSettings_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("checked");
        QTest::newRow("continuous") << "Continuous" << int(Command::QueueContinuous);
        QTest::newRow("new page") << "NewPage" << int(Command::QueueNewSheet);
        QTest::newRow("unknown") << "Sometimes" << int(Command::QueueNewSheet);
    }
    void startWithSettings()
    {
        QFETCH(QString, queue);
        QFETCH(int, checked);
        TempProgramDir dir;
        // The file uses CRLF line ends: [User] names the last user, [MenuUserList] lists Smith,
        // and [Smith] holds the per-user font size, folder and switches, written in mixed-case
        // True and False spellings that are all read.
        writeFile(dir.file("Main.ini"),
                  "[User]\r\nLastUserName=Smith\r\nLastUser=0\r\n[MenuUserList]\r\n0=~Smith\r\n"
                  "[Smith]\r\nFontSize=14\r\nNoteFolder=/srv/notes\r\n"
                  "ShowHints=False\r\nAutotoggle=TRUE\r\n[Queue]\r\nSetting=" +
                      queue.toLatin1() + "\r\n[MRU Items]\r\nF0=/srv/notes/a.rte12\r\n");
        OpenTables tables;
        TMainForm w(nullptr, instanceName());
        QVERIFY(w.SetupProgram(tables.dm));
        QCOMPARE(w.workspace().currentUser(), QString("Smith"));
        QCOMPARE(w.workspace().options().noteFolder, QString("/srv/notes"));
        QCOMPARE(w.fontSizeBox()->text(), QString("14"));
        QVERIFY(w.action(Command(checked))->isChecked());
        // With the queue not Off, the print queue command is visible.
        QVERIFY(w.action(Command::PrintQueue)->isVisible());
        QVERIFY(!w.hintsEnabled());
        QVERIFY(w.action(Command::AutoTogglePickPanel)->isChecked());
        QCOMPARE(w.workspace().recentFiles().entries(), QStringList({"/srv/notes/a.rte12"}));
    }

    // Each trigger writes its option to Main.ini at once, with no close or save: user switches go
    // under [Smith], flicker reduction under EditorOptions and encryption under PtDataFile. Each
    // starts from its default, so auto toggle, patient hints and flicker reduction write TRUE,
    // while hints and encryption write False.
    void optionsWriteAtOnce()
    {
        TempProgramDir dir;
        writeFile(dir.file("Main.ini"), "[User]\r\nLastUserName=Smith\r\nLastUser=0\r\n[MenuUserList]\r\n"
                                        "0=~Smith\r\n[Smith]\r\nFontSize=12\r\n");
        OpenTables tables;
        TMainForm w(nullptr, instanceName());
        QVERIFY(w.SetupProgram(tables.dm));
        w.action(Command::AutoTogglePickPanel)->trigger();
        QCOMPARE(IniReadText("Smith", "Autotoggle", "?"), QString("TRUE"));
        w.action(Command::ShowHints)->trigger();
        QCOMPARE(IniReadText("Smith", "ShowHints", "?"), QString("False"));
        QVERIFY(!w.hintsEnabled());
        w.action(Command::ShowPatientHints)->trigger();
        QCOMPARE(IniReadText("Smith", "ShowPatientHints", "?"), QString("TRUE"));
        w.action(Command::FlickerReduction)->trigger();
        QCOMPARE(IniReadText("EditorOptions", "FlickerReduction", "?"), QString("TRUE"));
        w.action(Command::PatientDataEncrypted)->trigger();
        QCOMPARE(IniReadText("PtDataFile", "ENCRYPTED", "?"), QString("False"));
    }

    // Without SetupProgram the pick panel starts shown with the caption Hide Pick Panel, and F6
    // reaches the command through its shortcut once the window is exposed.
    void pickPanelToggle()
    {
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction* a = w.action(Command::PickPanel);
        QTest::keyClick(&w, Qt::Key_F6);
        QVERIFY(!w.pickPanelShown());
        QCOMPARE(a->text(), QString("Show Pick Panel"));
        // An automatic show leaves the caption alone.
        w.setPickPanelShown(true);
        QCOMPARE(a->text(), QString("Show Pick Panel"));
        // The caption flips from its own text, not from the panel. After the automatic show, F6
        // hides the panel and the caption turns to Hide, so the next F6 shows the panel and the
        // caption turns back to Show.
        QTest::keyClick(&w, Qt::Key_F6);
        QVERIFY(!w.pickPanelShown());
        QCOMPARE(a->text(), QString("Hide Pick Panel"));
        QTest::keyClick(&w, Qt::Key_F6);
        QVERIFY(w.pickPanelShown());
        QCOMPARE(a->text(), QString("Show Pick Panel"));
    }

    void defaultNoteDateDialog()
    {
        TempProgramDir dir;
        // The clock is fixed at 20 May so that today has a known value. Cancel keeps that date
        // even though the edit was changed, and Today stays checked.
        FixedClock clock(QDateTime(QDate(2024, 5, 20), QTime(8, 0)));
        Clock::install(&clock);
        MainWindowFixture::seedUser("Smith");
        OpenTables tables;
        TMainForm w(nullptr, instanceName());
        QVERIFY(w.SetupProgram(tables.dm));
        onNextDialog<TChooseDateDialog>([](TChooseDateDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Choose A Date"));
            QCOMPARE(d->date(), QDate(2024, 5, 20));
            d->dateEdit()->setDate(QDate(2024, 5, 1));
            d->findChild<QPushButton*>("CancelButton")->click();
        });
        w.action(Command::DefaultDateSet)->trigger();
        QCOMPARE(w.workspace().defaultNoteDate().date(), QDate(2024, 5, 20));
        QVERIFY(w.action(Command::DefaultDateToday)->isChecked());

        // OK takes the edited date and checks the Set item; choosing Today afterwards returns to
        // the clock's date.
        onNextDialog<TChooseDateDialog>([](TChooseDateDialog* d) {
            d->dateEdit()->setDate(QDate(2024, 5, 1));
            d->findChild<QPushButton*>("OkButton")->click();
        });
        w.action(Command::DefaultDateSet)->trigger();
        QCOMPARE(w.workspace().defaultNoteDate().date(), QDate(2024, 5, 1));
        QVERIFY(w.action(Command::DefaultDateSet)->isChecked());
        w.action(Command::DefaultDateToday)->trigger();
        QCOMPARE(w.workspace().defaultNoteDate().date(), QDate(2024, 5, 20));
        Clock::install(nullptr);
    }

    void screenBlanker()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        TMainForm w(nullptr, instanceName());
        QStringList launched;
        w.setShellLauncher([&](const ShellCommand& c) {
            launched << c.program;
            return true;
        });
        // PATH points at the empty program directory, so no screen saver tool is found: a warning
        // and then an information message are shown and nothing is launched. The scope guard puts
        // PATH back even when a check returns early.
        const QByteArray oldPath = qgetenv("PATH");
        auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        qputenv("PATH", dir.path().toLocal8Bit()); // an empty folder: nothing to be found
        w.action(Command::ConfigureScreenBlanker)->trigger();
        QCOMPARE(prompter.shown().size(), 2);
        QCOMPARE(prompter.shown().at(0).type, MessageType::Warning);
        QCOMPARE(prompter.shown().at(0).text,
                 QString("If your PC is in public view autominimize < 1 minute\r\n"
                         "and/or a screen saver with a password is suggested."));
        QCOMPARE(prompter.shown().at(1).type, MessageType::Information);
        QVERIFY(launched.isEmpty());

        // Once an executable xscreensaver-settings is in that folder, the same command shows only
        // the warning again, three messages in all, and launches the tool by its full path.
        writeFile(dir.file("xscreensaver-settings"), "#!/bin/sh\n");
        QFile::setPermissions(dir.file("xscreensaver-settings"), QFile::ReadOwner | QFile::ExeOwner);
        w.action(Command::ConfigureScreenBlanker)->trigger();
        QCOMPARE(prompter.shown().size(), 3);
        QCOMPARE(launched, QStringList({dir.file("xscreensaver-settings")}));
    }

    void statusBarTick()
    {
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        // The status timer runs from construction at 950 ms. The key lock reader is replaced so
        // that the Caps and Num panels have known values, and panel 0 shows the font family of the
        // workspace's active editor.
        QVERIFY(w.statusTimerEnabled());
        QCOMPARE(w.findChild<QTimer*>("TimerUpdateStatusBar")->interval(), 950);
        w.setKeyLockReader([] { return KeyLockState{true, false}; });
        QTextEdit editor;
        editor.setCurrentFont(QFont("DejaVu Serif"));
        w.workspace().setActiveEditor(&editor);
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(1)->text(), QString("Caps On"), 3000);
        QCOMPARE(w.statusPanel(2)->text(), QString("Num Off"));
        QCOMPARE(w.statusPanel(0)->text(), editor.currentFont().family());
        w.workspace().setMacroRunning(true); // a run rests the tick
        QVERIFY(!w.statusTimerEnabled());
        w.setKeyLockReader([] { return KeyLockState{false, true}; });
        // 1100 ms is longer than one 950 ms tick, so a running timer would have replaced Caps On
        // by now.
        QTest::qWait(1100);
        QCOMPARE(w.statusPanel(1)->text(), QString("Caps On")); // stopped: no tick
    }

    void helpContexts()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        // A small help file with topics 3, 100 and 200 is written in the program directory. F1
        // with the note tabs focused opens topic 3, the pick panel's context is 200, and Show Help
        // opens 100, the contents.
        QByteArray html = "<html><body>";
        for (int n : {3, 100, 200})
            html += "<h2><a name=\"topic-" + QByteArray::number(n) + "\"></a>T" + QByteArray::number(n) +
                    "</h2><p>x</p>";
        html += "</body></html>";
        writeFile(dir.file("Medrova.HLP"), html);
        TMainForm w(nullptr, instanceName());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.noteTabWidget()->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(THelpWindow::instance()->currentTopic(), 3);
        QCOMPARE(TMainForm::helpContextOf(w.pickPanel()), 200);
        w.action(Command::ShowHelp)->trigger();
        QCOMPARE(THelpWindow::instance()->currentTopic(), 100);
        QVERIFY(prompter.shown().isEmpty());
        // A topic the file lacks is said so, and the contents are shown instead.
        QVERIFY(!THelpWindow::instance()->showTopic(HelpContext::Disclaimers));
        QCOMPARE(THelpWindow::instance()->currentTopic(), 100);
        QCOMPARE(prompter.shown().size(), 1);
        THelpWindow::instance()->hide();
    }

    void helpInsideMenu()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        // With an item active in an open menu, F1 shows that item's topic and closes the menu;
        // Show Hints leads to 202 in this file.
        writeFile(dir.file("Medrova.HLP"),
                  "<a name=\"topic-100\"></a>c<a name=\"topic-202\"></a>hints<a name=\"topic-3\"></a>notes");
        TMainForm w(nullptr, instanceName());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMenu* options = w.menu(Menu::Options);
        options->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        options->setActiveAction(w.action(Command::ShowHints));
        QTest::keyClick(options, Qt::Key_F1);
        QCOMPARE(THelpWindow::instance()->currentTopic(), 202);
        QVERIFY(!options->isVisible());
        options->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        options->setActiveAction(nullptr);
        QTest::keyClick(options, Qt::Key_F1); // no item under the cursor: the window's topic
        QCOMPARE(THelpWindow::instance()->currentTopic(), 3);
        QVERIFY(prompter.shown().isEmpty());
        THelpWindow::instance()->hide();
    }

    // After each resize the grids' row counts follow FrameRules::extraGridRows of the pick panel's
    // height. This is settled only after layout, hence the QTRY waits. Making the window 3 * 17
    // pixels taller adds three rows across both grids and emits gridRowsChanged.
    void gridRowsFollowPanelHeight()
    {
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        QSignalSpy spy(&w, &TMainForm::gridRowsChanged);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(1000, 700);
        QTRY_VERIFY(w.pickPanel()->height() > 0);
        const auto expected = FrameRules::extraGridRows(w.pickPanel()->height());
        QCOMPARE(w.gridRows().patient, expected.patient);
        QCOMPARE(w.gridRows().diagnosis, expected.diagnosis);
        const int before = spy.size();
        w.resize(1000, 700 + 3 * 17);
        QTRY_COMPARE(w.gridRows().patient + w.gridRows().diagnosis,
                     expected.patient + expected.diagnosis + 3);
        QVERIFY(spy.size() > before);
    }

    void aboutBox()
    {
        TempProgramDir dir;
        TMainForm w(nullptr, instanceName());
        QStringList lines;
        // The dialog's title and its labels in child order are collected, then its first push
        // button closes it.
        onNextDialog<TAboutBox>([&lines](TAboutBox* d) {
            lines << d->windowTitle();
            for (QLabel* l : d->findChildren<QLabel*>())
                lines << l->text();
            d->findChild<QPushButton*>()->click();
        });
        w.action(Command::About)->trigger();
        QCOMPARE(lines, QStringList({"About", "Medrova  v2.0", "A Medical Documentation", "Macro System"}));
    }

    // Two windows share one instance name: the first becomes primary, the second does not, and
    // within three seconds the first is told to come forward.
    void secondInstance()
    {
        TempProgramDir dir;
        const QString name = instanceName();
        TMainForm first(nullptr, name);
        QVERIFY(first.isPrimaryInstance());
        QSignalSpy raised(&first, &TMainForm::raisedByOtherInstance);
        TMainForm second(nullptr, name);
        QVERIFY(!second.isPrimaryInstance());
        QTRY_COMPARE_WITH_TIMEOUT(raised.size(), 1, 3000);
    }

    // Closing the window stops the status timer, resets the caption to the bare title and writes
    // the recent file list to Main.ini, where the one added entry becomes F0.
    void shutdownWritesRecentFiles()
    {
        TempProgramDir dir;
        MainWindowFixture::seedUser("Smith");
        OpenTables tables;
        TMainForm w(nullptr, instanceName());
        QVERIFY(w.SetupProgram(tables.dm));
        w.workspace().recentFiles().add("/n/b.rte7");
        w.workspace().setActiveNote(true, "/n/b.rte");
        QCOMPARE(w.windowTitle(), QString("Medrova - b.rte"));
        QVERIFY(w.close());
        QVERIFY(!w.statusTimerEnabled());
        QCOMPARE(w.windowTitle(), QString("Medrova"));
        QCOMPARE(IniReadText("MRU Items", "F0", ""), QString("/n/b.rte7"));
    }
};

MEDROVA_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
