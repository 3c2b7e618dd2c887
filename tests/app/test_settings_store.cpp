/*
 * Checks the settings functions against a fresh temporary program folder per test: Main.ini text,
 * numbers, flags, lists and dates, registry values, small string helpers, drive and printer
 * lookups, and saved window placement. Values are written by one call and read back by another
 * through the file, so each test also pins the file's exact layout. FailingSaves makes writes fail
 * part-way, and ScriptedPrompter records which messages would have been shown.
 */
#include "app/settings_store.h"
#include "app/window_placement.h"
#include "platform/errors.h"
#include "platform/printers.h"
#include "support/fail_device.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QFile>
#include <QtTest>

namespace
{
// Writes raw bytes so a test controls the exact lines and CRLF endings; if the open fails, QVERIFY
// records the failure but only returns from this helper.
void writeIni(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestSettingsStore : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutFile()
    {
        TempProgramDir dir;
        // With no Main.ini, every read gives back its default, and reading does not create the
        // file; only the write below does.
        QCOMPARE(IniReadText("User", "LastUserName", "Guest"), QString("Guest"));
        QCOMPARE(IniReadNumber("Backup", "Starts", 0), 0);
        QCOMPARE(IniReadFlag("PtDataFile", "ENCRYPTED", true), true);
        QCOMPARE(IniLoadList("MenuUserList"), QStringList());
        QVERIFY(!QFile::exists(dir.file("Main.ini")));
        IniWriteText("User", "LastUserName", "Smith");
        QFile f(dir.file("Main.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[User]\r\nLastUserName=Smith\r\n"));
    }

    void valueParsing_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("flag");
        // An empty value gives the default for text and number, yet false for the flag despite its
        // default of true. The rows show that only "true" in any case reads as true ("1" and "yes"
        // do not), that text is trimmed ("  -42  " gives "-42" and -42), and that "12ab" falls
        // back to 7.
        QTest::newRow("empty") << QByteArray("") << "dflt" << 7 << false;
        QTest::newRow("TRUE") << QByteArray("TRUE") << "TRUE" << 7 << true;
        QTest::newRow("true") << QByteArray("true") << "true" << 7 << true;
        QTest::newRow("True") << QByteArray("True") << "True" << 7 << true;
        QTest::newRow("False") << QByteArray("False") << "False" << 7 << false;
        QTest::newRow("one") << QByteArray("1") << "1" << 1 << false;
        QTest::newRow("yes") << QByteArray("yes") << "yes" << 7 << false;
        QTest::newRow("digits then letters") << QByteArray("12ab") << "12ab" << 7 << false;
        QTest::newRow("negative, blanks") << QByteArray("  -42  ") << "-42" << -42 << false;
    }
    void valueParsing()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(bool, flag);
        TempProgramDir dir;
        writeIni(dir.file("Main.ini"), "[s]\r\nk=" + stored + "\r\n");
        QCOMPARE(IniReadText("s", "k", "dflt"), text);
        QCOMPARE(IniReadNumber("s", "k", 7), number);
        QCOMPARE(IniReadFlag("s", "k", true), flag);
    }

    void caseInsensitiveAndInPlace()
    {
        TempProgramDir dir;
        // Section and key names match in any case, and a write replaces the value where it stands,
        // keeping the stored spelling "Setting" and the line order. A new key goes at the end of
        // its section, and a false flag is written as "False".
        writeIni(dir.file("Main.ini"), "[Queue]\r\nSetting=Off\r\nOther=1\r\n\r\n[User]\r\nLastUser=3\r\n");
        QCOMPARE(IniReadText("QUEUE", "setting", "x"), QString("Off"));
        IniWriteText("queue", "SETTING", "NewPage");
        IniWriteFlag("User", "Flag", false);
        QFile f(dir.file("Main.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
                 QByteArray(
                     "[Queue]\r\nSetting=NewPage\r\nOther=1\r\n\r\n[User]\r\nLastUser=3\r\nFlag=False\r\n"));
        QCOMPARE(IniReadFlag("User", "Flag", true), false);
    }

    void readLimit()
    {
        TempProgramDir dir;
        writeIni(dir.file("Main.ini"), "[s]\r\nk=" + QByteArray(3000, 'x') + "\r\n");
        // A 3000-character value comes back cut to 2047 characters.
        QCOMPARE(IniReadText("s", "k", "").size(), 2047);
    }

    void lists()
    {
        TempProgramDir dir;
        // List items are kept under numbered keys counted from 0, so item 1 is read as "~Jones"; a
        // trailing empty item survives. Saving a shorter list removes key 1, so reading it then
        // gives the default.
        IniSaveList("MenuUserList", {"Smith", "Jones", ""});
        QCOMPARE(IniLoadList("MenuUserList"), (QStringList{"Smith", "Jones", ""}));
        QCOMPARE(IniReadText("MenuUserList", "1", ""), QString("~Jones"));
        IniSaveList("MenuUserList", {"Only"});
        QCOMPARE(IniLoadList("MenuUserList"), QStringList{"Only"});
        QCOMPARE(IniReadText("MenuUserList", "1", "gone"), QString("gone"));
    }

    void failedWriteRaisesAndKeepsFile()
    {
        TempProgramDir dir;
        IniWriteText("s", "k", "v");
        {
            // While writes fail, IniWriteText throws MedrovaError naming Main.ini, and the earlier
            // value "v" is still what is read afterwards.
            FailingSaves failing(8); // the disk fills up part-way through the new file
            try {
                IniWriteText("s", "k", "w");
                QFAIL("no error raised");
            } catch (const MedrovaError& e) {
                QCOMPARE(e.text(), "Unable to write to " + dir.file("Main.ini"));
            }
        }
        QCOMPARE(IniReadText("s", "k", ""), QString("v"));

        // Several keys in one write: none of them when it fails.
        {
            FailingSaves failing(8);
            // IniWriteTexts writes all its keys or none: after the failure neither k nor the new
            // k2 has changed.
            QVERIFY_THROWS_EXCEPTION(MedrovaError, IniWriteTexts("s", {{"k", "w"}, {"k2", "w2"}}));
        }
        QCOMPARE(IniReadText("s", "k", ""), QString("v"));
        QCOMPARE(IniReadText("s", "k2", "none"), QString("none"));
        IniWriteTexts("s", {{"k", "w"}, {"k2", "w2"}});
        QCOMPARE(IniReadText("s", "k2", ""), QString("w2"));
    }

    void dates()
    {
        TempProgramDir dir;
        // A missing key gives the default; in "12/10/2026" the first number is the month; text
        // that cannot be read throws instead of giving the default.
        const QDateTime dflt(QDate(2026, 9, 1), QTime(0, 0));
        QCOMPARE(IniReadDate("u", "LastBackup", dflt), dflt);
        IniWriteText("u", "LastBackup", "12/10/2026");
        QCOMPARE(IniReadDate("u", "LastBackup", dflt).date(), QDate(2026, 12, 10));
        IniWriteText("u", "LastBackup", "not a date");
        QVERIFY_THROWS_EXCEPTION(MedrovaError, IniReadDate("u", "LastBackup", dflt));
    }

    void registry()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        QCOMPARE(RegReadText("PASSWORD", "PWRD", "none"), QString("none"));
        // ComplementBytes applied before the write and after the read gives back "abc"; success
        // shows no message.
        QVERIFY(RegWriteText("PASSWORD", "PWRD", ComplementBytes(QString("abc"))));
        QCOMPARE(ComplementBytes(RegReadText("PASSWORD", "PWRD", "")), QString("abc"));
        RegDeleteValue("PASSWORD", "PWRD");
        QCOMPARE(RegReadText("PASSWORD", "PWRD", "none"), QString("none"));
        QVERIFY(prompter.shown().isEmpty());

        // With MEDROVA_REGISTRY pointing at a path that cannot be written, RegWriteText returns
        // false and shows exactly one warning naming the key path.
        qputenv("MEDROVA_REGISTRY", "/proc/medrova-cannot-write/registry.ini");
        QVERIFY(!RegWriteText("USERS", "SmithPWRD", "x"));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown().first().type, MessageType::Warning);
        QCOMPARE(prompter.shown().first().text,
                 QString("Unable to write to registry key Medrova\\USERS\\SmithPWRD"));
    }

    void helpers()
    {
        QCOMPARE(ComplementBytes(QByteArray("abc")), QByteArray("\x9E\x9D\x9C"));
        QCOMPARE(ComplementBytes(ComplementBytes(QString("Pass word!"))), QString("Pass word!"));
        QCOMPARE(StripPathChars("a/b:c?d"), QString("abc?d"));
        QCOMPARE(StripPathChars("\\x*\"<>|"), QString("x|"));
        QCOMPARE(NthWord("  Van  Buren", 2), QString("Buren"));
        QCOMPARE(NthWord("  Van  Buren", 3), QString());
        QCOMPARE(NthWord(QString("a\tb") + QChar(20) + "c", 3), QString("c"));
        QCOMPARE(NthWord(QString(300, 'x') + " last", 2), QString("last"));
        QVERIFY_THROWS_EXCEPTION(MedrovaError, DriveHasDisk('1'));
    }

    void drives()
    {
        TempProgramDir dir;
        // A drive letter, in either case, is looked up under [Drives] and has a disk only when
        // that folder exists.
        QVERIFY(!DriveHasDisk('a'));
        QDir().mkpath(dir.file("floppy"));
        IniWriteText("Drives", "A", dir.file("floppy"));
        QVERIFY(DriveHasDisk('a'));
        IniWriteText("Drives", "B", dir.file("missing"));
        QVERIFY(!DriveHasDisk('B'));
    }

    void pickPrinter()
    {
        // A name matches as a case-insensitive part of one printer ("ep" picks index 1). No match
        // returns false and keeps the selection, and "HP", matching two printers, also returns
        // false. "0" picks by index, while "5" is past the list and throws. The list is local, so
        // it is uninstalled before the test returns.
        StaticPrinterList list({"HP LaserJet", "Epson Dot", "hp deskjet"}, 0);
        PrinterList::install(&list);
        QVERIFY(PickPrinter("ep"));
        QCOMPARE(list.currentIndex(), 1);
        QVERIFY(!PickPrinter("nothing"));
        QCOMPARE(list.currentIndex(), 1);
        QVERIFY(PickPrinter("0"));
        QVERIFY(!PickPrinter("HP"));
        QVERIFY_THROWS_EXCEPTION(MedrovaError, PickPrinter("5"));
        PrinterList::install(nullptr);
    }

    void placement()
    {
        TempProgramDir dir;
        // NormPos holds left,top,right,bottom: 100,50,400x300 is stored as "100,50,500,350". The
        // stored rectangle comes back only at the same DPI. With the last flag set, the stored
        // position keeps the current 300x200 size. In "100,x" the unreadable parts take the
        // current edges (top 5, right 304), giving width 205, and a left edge past the right gives
        // nothing.
        const QRect current(5, 5, 300, 200);
        QCOMPARE(restoredWindowRect("MenuPosition", current, 96, false), std::nullopt);
        WindowPlacement p;
        p.normal = QRect(100, 50, 400, 300);
        saveWindowPlacement("MenuPosition", p);
        QCOMPARE(IniReadText("MenuPosition", "NormPos", ""), QString("100,50,500,350"));
        QCOMPARE(restoredWindowRect("MenuPosition", current, 96, false), QRect(100, 50, 400, 300));
        QCOMPARE(restoredWindowRect("MenuPosition", current, 96, true), QRect(100, 50, 300, 200));
        QCOMPARE(restoredWindowRect("MenuPosition", current, 120, false), std::nullopt);
        IniWriteText("MenuPosition", "NormPos", "100,x");
        QCOMPARE(restoredWindowRect("MenuPosition", current, 96, false), QRect(100, 5, 205, 200));
        IniWriteText("MenuPosition", "NormPos", "600,50,500,350");
        QCOMPARE(restoredWindowRect("MenuPosition", current, 96, false), std::nullopt);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
