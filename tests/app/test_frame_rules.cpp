/*
 * Checks the rules behind the main window without opening one: option defaults and where each
 * option is stored, queue mode parsing, the default note date, window and pick panel captions,
 * grid row arithmetic, backup reminders, the recent file list, key lock reading, help topic lookup
 * and finding a screen saver tool. Tests that touch Main.ini run inside a TempProgramDir. Tests
 * that read the date install a FixedClock and remove it at the end. QtTest feeds each _data slot's
 * rows to the slot of the same name.
 */
#include "support/test_case.h"
#include "app/frame_rules.h"
#include "app/help_topics.h"
#include "app/key_locks.h"
#include "app/main_options.h"
#include "app/recent_files.h"
#include "app/screen_saver.h"
#include "app/settings_store.h"
#include "platform/clock.h"
#include "support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFrameRules : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // With no Main.ini in the program directory and no user name, every option comes back as its
    // default: patient data encryption and program hints on, the other switches off, and the queue
    // Off.
    void optionsWithoutMainIni()
    {
        TempProgramDir dir;
        const MainOptions o = MainOptions::read(QString());
        QCOMPARE(o.noteFolder, QString("C:\\My Documents"));
        QCOMPARE(o.fontSize, QString("10"));
        QVERIFY(o.patientDataEncrypted);
        QVERIFY(!o.autoToggle);
        QVERIFY(o.showHints);
        QVERIFY(!o.showPatientHints);
        QVERIFY(!o.flickerReduction);
        QCOMPARE(o.queueMode, QueueMode::Off);
    }

    // Auto toggle and hints are written under a user's name and flicker reduction under none, so
    // Jones sees Smith's flicker setting but not Smith's auto toggle.
    void optionsArePerUserOrShared()
    {
        TempProgramDir dir;
        MainOptions::writeAutoToggle("Smith", true);
        MainOptions::writeShowHints("Smith", false);
        MainOptions::writeFlickerReduction(true);
        QVERIFY(MainOptions::read("Smith").autoToggle);
        QVERIFY(!MainOptions::read("Smith").showHints);
        QVERIFY(!MainOptions::read("Jones").autoToggle); // user keys belong to their user
        QVERIFY(MainOptions::read("Jones").flickerReduction); // one value for all users
    }

    // The match is case-sensitive, and any text other than exactly "Off" or "Continuous" becomes
    // NewSheet, so "off" in lower case does not turn the queue off.
    void queueMode_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("mode");
        QTest::newRow("Off") << "Off" << int(QueueMode::Off);
        QTest::newRow("Continuous") << "Continuous" << int(QueueMode::Continuous);
        QTest::newRow("NewPage") << "NewPage" << int(QueueMode::NewSheet);
        QTest::newRow("other") << "whatever" << int(QueueMode::NewSheet);
        QTest::newRow("case counts") << "off" << int(QueueMode::NewSheet);
    }
    void queueMode()
    {
        QFETCH(QString, setting);
        QFETCH(int, mode);
        QCOMPARE(int(queueModeFromSetting(setting)), mode);
    }

    // The date follows the clock until a date is chosen. refreshIfToday moves it from 5 to 6 March
    // but does nothing once 2 January is chosen, and chooseToday takes it back to the clock's 7
    // March.
    void defaultNoteDate()
    {
        FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        Clock::install(&clock);
        DefaultNoteDate d;
        QCOMPARE(d.date(), QDate(2024, 3, 5));
        clock.set(QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
        d.refreshIfToday();
        QCOMPARE(d.date(), QDate(2024, 3, 6));
        d.chooseDate(QDate(2024, 1, 2));
        clock.set(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
        d.refreshIfToday(); // a chosen date stays
        QCOMPARE(d.date(), QDate(2024, 1, 2));
        d.chooseToday();
        QCOMPARE(d.date(), QDate(2024, 3, 7));
        Clock::install(nullptr);
    }

    void captions_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no note") << false << "/x/a.rtf" << "Medrova";
        QTest::newRow("new note") << true << "" << "Medrova - Untitled";
        QTest::newRow("unix path") << true << "/home/d/Smith John 01-02-24.rte" << "Medrova - Smith John 01-02-24.rte";
        QTest::newRow("windows path") << true << "C:\\My Documents\\a.rtf" << "Medrova - a.rtf";
    }
    void captions()
    {
        QFETCH(bool, open);
        QFETCH(QString, file);
        QFETCH(QString, caption);
        QCOMPARE(FrameRules::windowCaption("Medrova", open, file), caption);
    }

    // "Hide Pick Panel" and "Show Pick Panel" swap, and any other text gives "Show Pick Panel".
    void pickPanelCaption()
    {
        const QString once = FrameRules::nextPickPanelCaption("Hide Pick Panel");
        QCOMPARE(once, QString("Show Pick Panel"));
        QCOMPARE(FrameRules::nextPickPanelCaption(once), QString("Hide Pick Panel"));
        QCOMPARE(FrameRules::nextPickPanelCaption("anything"), QString("Show Pick Panel"));
    }

    // Heights go in 17-pixel steps around the 412-pixel design height. At 429, one row more goes
    // to the patient grid; 446 gives one to each; at 463 the third row goes to the patient grid
    // again. Sixteen extra pixels add nothing. At 395, one row short, both grids stay as they are,
    // while 378, two rows short, takes one from each.
    void gridRows_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("diagnosis");
        QTest::newRow("design") << 412 << 0 << 0;
        QTest::newRow("part row") << 428 << 0 << 0;
        QTest::newRow("one row") << 429 << 1 << 0;
        QTest::newRow("two rows") << 446 << 1 << 1;
        QTest::newRow("three rows") << 463 << 2 << 1;
        QTest::newRow("smaller") << 378 << -1 << -1;
        QTest::newRow("odd negative") << 395 << 0 << 0;
    }
    void gridRows()
    {
        QFETCH(int, height);
        QFETCH(int, patient);
        QFETCH(int, diagnosis);
        const auto r = FrameRules::extraGridRows(height);
        QCOMPARE(r.patient, patient);
        QCOMPARE(r.diagnosis, diagnosis);
    }

    void gridHeights()
    {
        // Our own layout's design height stands in for the classic 412 pixels.
        QCOMPARE(FrameRules::extraGridRows(600 + 3 * 17, 600).patient, 2);
        // gridHeight adds or removes 17 pixels a row: 120 + 2 * 17 = 154 and 120 - 3 * 17 = 69. A
        // shrink stops at 40, and a grid already shorter than that keeps its height.
        QCOMPARE(FrameRules::gridHeight(120, 2), 154);
        QCOMPARE(FrameRules::gridHeight(120, -3), 69);
        QCOMPARE(FrameRules::gridHeight(120, -10), 40); // a header and one row stay
        QCOMPARE(FrameRules::gridHeight(30, -5), 30);
        // Nine rows fewer take four from each grid (110 - 68 = 42); ten would cut the patient grid.
        QCOMPARE(FrameRules::smallestPickPanelHeight(600, 110, 160), 600 - 9 * 17);
    }

    // daysSinceBackup counts the backup day itself, so a backup today is 1 day, one 100 days back
    // is 101, and a date in the future counts 0. backupDue holds once that count reaches the
    // interval: 101 against 101 is due, 101 against 102 is not.
    void backupReminder_data()
    {
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("due");
        const QDate today(2024, 6, 10);
        QTest::newRow("today, interval 1") << today << 1 << 1 << true;
        QTest::newRow("today, interval 2") << today << 2 << 1 << false;
        QTest::newRow("no key: 100 days") << today.addDays(-100) << 101 << 101 << true;
        QTest::newRow("no key, 102") << today.addDays(-100) << 102 << 101 << false;
        QTest::newRow("future date") << today.addDays(5) << 1 << 0 << false;
    }
    void backupReminder()
    {
        QFETCH(QDate, last);
        QFETCH(int, interval);
        QFETCH(int, days);
        QFETCH(bool, due);
        const QDate today(2024, 6, 10);
        QCOMPARE(FrameRules::daysSinceBackup(last, today), days);
        QCOMPARE(FrameRules::backupDue(last, today, interval), due);
    }

    // The list holds 28 entries, newest first. A path already present in other letter case moves
    // to the top in its new spelling instead of being added again, and a new path on a full list
    // drops the oldest, note0.
    void recentFiles()
    {
        TempProgramDir dir;
        RecentFileList list;
        for (int i = 0; i < 28; ++i)
            list.add(QString("/n/note%1.rte%2").arg(i).arg(i));
        list.add("/n/NOTE3.rte3"); // again, other case: moves to the top
        QCOMPARE(list.entries().size(), 28);
        QCOMPARE(list.entries().first(), QString("/n/NOTE3.rte3"));
        list.add("/n/new.rte99"); // full list: the oldest goes
        QCOMPARE(list.entries().size(), 28);
        QVERIFY(!list.entries().contains("/n/note0.rte0"));
        // Entries are saved to the [MRU Items] section of Main.ini as F0, F1 and onward with CRLF
        // line ends, and load reads them back in the same order. Saving a cleared list leaves
        // nothing to load.
        list.save();
        QFile f(dir.file("Main.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray ini = f.readAll();
        QVERIFY(ini.startsWith("[MRU Items]\r\nF0=/n/new.rte99\r\nF1=/n/NOTE3.rte3\r\n"));
        RecentFileList again;
        again.load();
        QCOMPARE(again.entries(), list.entries());
        again.clear();
        again.save();
        RecentFileList empty;
        empty.load();
        QVERIFY(empty.entries().isEmpty());
    }

    // readKeyLocks reads the brightness file in each LED folder named like input3::capslock. A
    // missing folder gives every lock off and unreadable text counts as off, but one lit capslock
    // among several keyboards turns Caps Lock on.
    void keyLocks()
    {
        QTemporaryDir leds;
        QCOMPARE(readKeyLocks(leds.path() + "/missing").capsLock, false);
        auto led = [&](const QString& name, const char* value) {
            QDir(leds.path()).mkpath(name);
            QFile f(leds.path() + "/" + name + "/brightness");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(value);
        };
        led("input3::capslock", "0\n");
        led("input3::numlock", "1\n");
        led("input7::capslock", "garbage");
        KeyLockState s = readKeyLocks(leds.path());
        QVERIFY(!s.capsLock);
        QVERIFY(s.numLock);
        led("input9::capslock", "1\n"); // a second keyboard with the lock lit
        QVERIFY(readKeyLocks(leds.path()).capsLock);
        QCOMPARE(FrameRules::capsLockText(true), QString("Caps On"));
        QCOMPARE(FrameRules::numLockText(false), QString("Num Off"));
        QCOMPARE(FrameRules::numLockText(true), QString("Num ON"));
    }

    // Every context number a window opens must be in the shipped help file, with text.
    void shippedHelpHasEveryTopic()
    {
        QFile f(MEDROVA_SHIPPED_DATA "/Medrova.HLP");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        using namespace HelpContext;
        for (int n : {WritingMacros, NoteArea, AddPatient, PatientFinder, PatientGrid, Contents, MacroFunctions,
                      SpellCheck, PickPanel, SearchMacros, ProgramHints, PatientHints, PrintQueue, Backup, Restore,
                      ImportMacros, ProgramFiles, UserOptions, MacroFiles, Disclaimers}) {
            QVERIFY2(HelpFile::hasTopic(html, n), qPrintable(QString::number(n)));
            // A topic's text runs from its anchor to the next topic anchor, or to the end of the
            // file, and must be longer than 200 characters, so an anchor with nothing after it
            // fails.
            const qsizetype at = html.indexOf(QLatin1String("name=\"") + HelpFile::anchor(n) + QLatin1Char('"'));
            const qsizetype next = html.indexOf(QLatin1String("<a name=\"topic-"), at + 1);
            QVERIFY2((next < 0 ? html.size() : next) - at > 200, qPrintable(QString::number(n)));
        }
        // hasTopic ignores the case of the tag but needs the exact number, so topic-70 does not
        // count as topic 7.
        QVERIFY(!HelpFile::hasTopic(html, 999));
        QVERIFY(HelpFile::hasTopic(QStringLiteral("<A NAME=\"topic-7\">"), 7));
        QVERIFY(!HelpFile::hasTopic(QStringLiteral("<a name=\"topic-70\">"), 7));
    }

    // Each fake tool is a shell script with owner read and execute rights, in a temporary folder
    // given as the only search path; before any is written, nothing is found.
    void screenSaverSettings()
    {
        QTemporaryDir bin;
        auto tool = [&](const QString& name) {
            QFile f(bin.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        };
        QVERIFY(!findScreenSaverSettings("GNOME", {bin.path()}));
        tool("xscreensaver-settings");
        tool("mate-screensaver-preferences");
        // The running desktop's own tool wins over another one that happens to be there.
        auto c = findScreenSaverSettings("MATE", {bin.path()});
        QVERIFY(c);
        QVERIFY(c->program.endsWith("mate-screensaver-preferences"));
        c = findScreenSaverSettings("ubuntu:GNOME", {bin.path()});
        QVERIFY(c);
        QVERIFY(c->program.endsWith("mate-screensaver-preferences")); // nothing of GNOME's: the first found
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestFrameRules)
#include "test_frame_rules.moc"
