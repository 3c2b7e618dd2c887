// medrova-tool macro check and macro grep over macro texts and macro files.

#include "support/macro_files.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"
#include "support/tool_run.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace
{

const QList<PresentationRow> kLibrary = {
    {"Otitis", "Acute", "Ear pain.\n{Alergies} {List left,right,}"},
    {"Cough", "Acute", "Dry cough for {Interval}."},
    {"Back Pain", "Acute", "{ListR1 left,right} back {IfListR2=1 x}"},
    {"Gout", "Acute", "Gout of the {list left,right} toe. LIST"},
};
} // namespace

class TestToolLibrary : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void checkText()
    {
        ToolRun r = tool({"macro", "check", "--macro", "{Age}\n  {Sexx}"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString("-:2:3: Unrecognized macro command: {Sexx. Did you mean {Sex}?\n"));
        r = tool({"macro", "check", "--macro", "{Age} {List a,b}"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
    }

    // A file is checked presentation by presentation, in name order; without a file, the
    // program directory's macro file.
    void checkFiles()
    {
        TempProgramDir dir;
        writeMacroFile(dir.file("Dx.dxm"), kLibrary);
        const QString expected =
            "Back Pain:1:26: IfListR2 tests slot 2, but no {ListR2 ...} before it fills that "
            "slot: the test is always false.\n"
            "Otitis:2:1: Unrecognized macro command: {Alergie. Did you mean {Allergies}?\n"
            "Otitis:2:28: The list ends in a comma, which adds an empty last item.\n";
        ToolRun r = tool({"macro", "check", dir.file("Dx.dxm")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, expected);
        r = tool({"--dir", dir.path(), "macro", "check"});
        QCOMPARE(r.out, expected);
        r = tool({"macro", "check", dir.file("Missing.dxm")});
        QCOMPARE(r.exitCode, 1);
        // Only the start of the error is compared, and it names the file by its name alone.
        QVERIFY(r.err.startsWith("Cannot open file \"Missing.dxm\"."));
    }

    void grep_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("exitCode");
        // The search covers macro texts, not presentation names. Cough holds no "list" in any
        // case. Whole-word "pain" finds only "Ear pain.", because Back Pain's macro says "back"
        // and nothing more. An empty result gives exit code 1.
        QTest::newRow("any case") << QStringList{"list"} << "Back Pain\nGout\nOtitis\n" << 0;
        QTest::newRow("match case") << QStringList{"LIST", "--match-case"} << "Gout\n" << 0;
        QTest::newRow("whole word") << QStringList{"pain", "--whole-word"} << "Otitis\n" << 0;
        QTest::newRow("nothing") << QStringList{"fracture"} << "" << 1;
    }
    void grep()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, out);
        QFETCH(int, exitCode);
        TempProgramDir dir;
        writeMacroFile(dir.file("Dx.dxm"), kLibrary);
        const ToolRun r = tool(QStringList{"--dir", dir.path(), "macro", "grep"} + options);
        QCOMPARE(r.out, out);
        QCOMPARE(r.exitCode, exitCode);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestToolLibrary)
#include "test_tool_library.moc"
