#include "library/macro_checker.h"
#include "macro/dry_run.h"
#include "store/data_module.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace
{
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Presentation {
    QString dx, category, macro;
};

// The built library as the data module loads it from a program directory.
struct Library {
    QStringList categories;
    QList<Presentation> presentations;
    QString opensAt; // the presentation current right after start-up
};

Library loadLibrary()
{
    TempProgramDir dir;
    for (const char* name : {"Category.bin", "Dx.dxm"})
        QFile::copy(QStringLiteral(MEDROVA_STARTER_DIR "/") + name, dir.file(name));
    TDataModule1 dm;
    dm.startUp();
    Library lib;
    lib.opensAt = dm.kbmTableDx().text("Dx");
    Table& cat = dm.kbmTableCategory();
    for (cat.first(); !cat.eof() && !cat.isEmpty(); cat.next()) {
        lib.categories << cat.text("CATEGORY");
        if (cat.recNo() == cat.rowCount() - 1)
            break;
    }
    Table& dx = dm.kbmTableDx();
    for (int i = 0; i < dx.rowCount(); ++i)
        lib.presentations.append({dx.valueAt(i, dx.fieldIndex("Dx")).toString(),
                                  dx.valueAt(i, dx.fieldIndex("Category")).toString(),
                                  dx.valueAt(i, dx.fieldIndex("Macro")).toString()});
    dm.shutDown();
    return lib;
}

MacroRow patient(const char* last, const char* first, const char* sex, QDate dob)
{
    MacroRow r;
    r.fields = {{"LastName", last},   {"FirstName", first},     {"Sex", sex},
                {"DateOfBirth", dob}, {"SSNum", "123-45-6789"}, {"Diagnosies", "appendectomy 1998"}};
    return r;
}

const QDate kVisit(2024, 3, 15);

// The patients the library is read for: a man of 45 with an empty history, a woman of 30 with a
// filled one, a girl of 4, a boy of 10 months and a woman of 70 who smokes.
DryRunInput inputFor(int patientKind)
{
    DryRunInput in;
    in.noteDate = kVisit;
    in.userName = "Dr. Test";
    in.history = MacroRow{};
    switch (patientKind) {
    case 0:
        in.patient = patient("SMITH", "john", "Male", QDate(1978, 6, 1));
        break;
    case 1:
        in.patient = patient("Garcia", "Maria Elena", "F", QDate(1993, 11, 20));
        in.history->fields = {{"FHx", "Father with diabetes."},
                              {"SHx", "Denies tobacco."},
                              {"PMHx", "asthma"},
                              {"Allergies", "penicillin"},
                              {"MedList", "albuterol\r\nfluticasone\r\n"},
                              {"Smoker", false}};
        break;
    case 2:
        in.patient = patient("Nguyen", "Anna", "Female", QDate(2019, 12, 1));
        break;
    case 3:
        in.patient = patient("O'Brien", "Liam", "M", QDate(2023, 5, 10));
        break;
    default:
        in.patient = patient("MacArthur", "Ruth", "Female", QDate(1953, 8, 2));
        in.history->fields = {{"Smoker", true}, {"MedList", "lisinopril\r\n"}};
        break;
    }
    return in;
}

// The first thing that reads wrong in a note, with its line; empty when nothing does. With
// several items pasted one per line only what the paste itself breaks is looked for: the next
// text may not begin a line with punctuation.
QString readingProblem(const QString& note, bool severalPerLine)
{
    static const QRegularExpression doubleBlank(QStringLiteral("\\S  +\\S"));
    static const QRegularExpression blankBefore(QStringLiteral(" [.,;:)]"));
    static const QRegularExpression doubled(QStringLiteral("[.,;:]\\s*[.,;:]"));
    static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)"));
    static const QRegularExpression dangling(
        QStringLiteral("\\b(with|for|of|and|the|a|an|is|in|to|on|at|by|or|was|from|since|about)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : note.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("DOB:")) && line.contains(QLatin1String("Visit Date:")))
            continue; // the heading line has its own spacing
        QString body = line;
        while (body.startsWith(QLatin1Char(' ')) || body.startsWith(QLatin1Char('\t')))
            body.remove(0, 1);
        if (!body.isEmpty() && QStringLiteral(".,;:)").contains(body.front()))
            return QStringLiteral("line starts with punctuation: \"%1\"").arg(line);
        if (severalPerLine)
            continue;
        if (doubleBlank.match(line).hasMatch())
            return QStringLiteral("double blank: \"%1\"").arg(line);
        if (blankBefore.match(body).hasMatch())
            return QStringLiteral("blank before punctuation: \"%1\"").arg(line);
        if (doubled.match(QString(body).remove(QLatin1String("..."))).hasMatch())
            return QStringLiteral("doubled punctuation: \"%1\"").arg(line);
        if (emptyBrackets.match(body).hasMatch())
            return QStringLiteral("empty brackets: \"%1\"").arg(line);
        // The family history of a patient with none recorded opens with the program's own words
        // and a relative, for the physician to finish.
        if (!line.contains(QLatin1String("Is remarkable for")) && dangling.match(body).hasMatch())
            return QStringLiteral("sentence left hanging: \"%1\"").arg(line);
    }
    return {};
}

// The ways a list is answered in the tests below, one action for every list of a run.
enum Way { FirstItem, SecondItem, LastItem, Closed, Skipped, TwoInALine, TwoPerLine };
const char* const kWays[] = {"first item", "second item", "last item", "closed",
                             "skipped",    "two in a line", "two per line"};

PickAction pickFor(int way)
{
    switch (way) {
    case FirstItem:
        return PickAction::doubleClick(0, {0});
    case SecondItem:
        return PickAction::doubleClick(1, {1});
    case LastItem:
        return PickAction::doubleClick(PickAction::LastItem);
    case Closed:
        return PickAction::close();
    case Skipped:
        return PickAction::skip();
    case TwoInALine:
        return PickAction::paste(PickAction::Kind::PasteInLine, {0, 1}, 1);
    default:
        return PickAction::paste(PickAction::Kind::PastePerLine, {0, 1}, 1);
    }
}
} // namespace

class TestStarterLibrary : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_lib = loadLibrary(); }

    void contents()
    {
        QVERIFY(m_lib.categories.size() >= 10);
        QVERIFY(m_lib.categories.contains("Physical"));
        QVERIFY(m_lib.categories.contains("Other"));
        QVERIFY(m_lib.presentations.size() >= 25);
        QStringList names;
        for (const Presentation& p : m_lib.presentations) {
            QVERIFY2(m_lib.categories.contains(p.category), qPrintable(p.dx + ": " + p.category));
            QVERIFY2(!p.macro.trimmed().isEmpty(), qPrintable(p.dx));
            names << p.dx;
        }
        for (const char* expected : {"Skeleton Note", "Upper Respiratory Infection",
                                     "Adult Complete Physical", "Well Child Visit", "Laceration Repair"})
            QVERIFY2(names.contains(expected), expected);
        // Listed in name order whatever the letter case.
        QStringList sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names, sorted);
        QCOMPARE(m_lib.opensAt, names.first());
        // The program directory of the build has the same files a fresh start opens.
        QCOMPARE(readAll(MEDROVA_BIN_DIR "/Category.bin"), readAll(MEDROVA_STARTER_DIR "/Category.bin"));
        QVERIFY(QFile::exists(MEDROVA_BIN_DIR "/Dx.dxm"));
    }

    // Every macro runs for every kind of patient and every way of answering its lists without
    // a message (no unrecognized command, no faulty conditional, no list within a list), and
    // reads as written by hand: for single items and skipped lists throughout, for two items
    // one per line as far as the paste itself goes.
    void everyMacroRunsAndReads_data()
    {
        QTest::addColumn<int>("patientKind");
        QTest::addColumn<int>("way");
        const char* patients[] = {"man 45, empty history", "woman 30, filled history", "girl 4",
                                  "boy 10 months", "woman 70, smoker"};
        for (int p = 0; p < 5; ++p)
            for (int w = 0; w < int(std::size(kWays)); ++w)
                QTest::newRow(qPrintable(QString("%1 / %2").arg(patients[p], kWays[w]))) << p << w;
    }
    void everyMacroRunsAndReads()
    {
        QFETCH(int, patientKind);
        QFETCH(int, way);
        DryRunInput in = inputFor(patientKind);
        for (int i = 0; i < 120; ++i)
            in.picks << pickFor(way);
        for (int i = 0; i < 20; ++i)
            in.answers << Answer::Yes;
        for (const Presentation& p : m_lib.presentations) {
            in.macro = p.macro;
            const DryRunResult r = dryRunMacro(in);
            QVERIFY2(r.messages.isEmpty(), qPrintable(p.dx + ": " + r.messages.join(" | ")));
            QVERIFY2(!r.note.contains('{') && !r.note.contains('}'), qPrintable(p.dx + ": " + r.note));
            QVERIFY2(r.note.size() > 40, qPrintable(p.dx));
            QVERIFY2(r.picksLeft > 0, qPrintable(p.dx + ": more lists than scripted picks"));
            // A call-back instruction whose first choice is hours would be nonsense for any of them.
            QVERIFY2(!r.note.contains("improved in a few hours"), qPrintable(p.dx + ": " + r.note));
            if (way == TwoInALine)
                continue; // exclusive choices joined in a line read oddly by nature
            const QString problem = readingProblem(r.note, way == TwoPerLine);
            QVERIFY2(problem.isEmpty(), qPrintable(p.dx + ": " + problem));
        }
    }

    void everyMacroPassesTheChecker()
    {
        for (const Presentation& p : m_lib.presentations) {
            const QList<MacroProblem> problems = MacroChecker::check(p.macro);
            QVERIFY2(problems.isEmpty(), qPrintable(p.dx + ":" + MacroChecker::describe(problems.value(0))));
        }
    }

    // The side chosen once is the side named throughout the note.
    void recalledChoicesStayConsistent()
    {
        const auto it = std::find_if(m_lib.presentations.cbegin(), m_lib.presentations.cend(),
                                     [](const Presentation& p) { return p.dx == "Ankle Sprain"; });
        QVERIFY(it != m_lib.presentations.cend());
        DryRunInput in;
        in.noteDate = kVisit;
        in.patient = patient("Lee", "Sam", "Male", QDate(2000, 1, 1));
        in.history = MacroRow{};
        in.macro = it->macro;
        for (int i = 0; i < 40; ++i)
            in.picks << PickAction::doubleClick(1, {1});
        const DryRunResult r = dryRunMacro(in);
        QVERIFY(r.note.contains("injured the right ankle"));
        QVERIFY(r.note.contains("Right ankle:"));
        QVERIFY(r.note.contains("sprain of the right ankle"));
        QVERIFY(!r.note.contains("left", Qt::CaseInsensitive));
    }

private:
    Library m_lib;
};

MEDROVA_GUILESS_TEST_MAIN(TestStarterLibrary)
#include "test_starter_library.moc"
