/*
 * Checks the naming rules for note files and the text scans used when an old note is refreshed.
 * The scans find the visit date and the age phrase in a note's text. The names covered are the
 * proposed name for a new note, the open pattern for one patient, renaming a file for a new visit
 * date, and splitting a recent-file entry into file and patient ID. Each data-driven slot pairs a
 * _data table, whose columns are fetched by name, with a slot that makes one call and compares it.
 * NoteDate is the visit date shared by the proposal, rename and date-scan cases.
 */
#include "support/test_case.h"
#include "notes/note_names.h"
#include "notes/old_note_refresh.h"

#include <QtTest>

using OldNoteRefresh::TextRange;
// Registering std::optional<TextRange> as a metatype lets QTest use it as a column type in
// visitDateInText_data and fetch it with QFETCH.
Q_DECLARE_METATYPE(std::optional<TextRange>)

namespace {
// 8 Dec 2026 appears as "12-08-26" in the expected file names and as the "12/8/2026" string passed
// in visitDateInText.
const QDate NoteDate(2026, 12, 8);
// The two-word first name shows that only its first word reaches the open pattern: "Mary Ann"
// gives "Doe, Mary".
NoteNames::Patient maryAnn() { return {QStringLiteral("Doe"), QStringLiteral("Mary Ann"), QDate(1950, 1, 2)}; }
} // namespace

class TestNoteNames : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void proposedName_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<bool>("macroRun");
        QTest::addColumn<QString>("dx");
        QTest::addColumn<QString>("expected");
        const QDate b(1950, 1, 2);
        // The expected names are built as last name, comma, the first word of the first name, two
        // spaces, the DOB as MM-dd-yy, two spaces, then "Visit Date" and the note date in the same
        // form. The diagnosis is added after a space only when macroRun is true, with "/" dropped,
        // so "Chest pain/SOB" becomes "Chest painSOB".
        QTest::newRow("no macro run") << "Doe" << "Mary Ann" << b << false << "Chest pain/SOB"
                                      << "Doe, Mary  DOB 01-02-50  Visit Date 12-08-26";
        QTest::newRow("after a macro run") << "Doe" << "Mary Ann" << b << true << "Chest pain/SOB"
                                           << "Doe, Mary  DOB 01-02-50  Visit Date 12-08-26 Chest painSOB";
        QTest::newRow("dx path characters") << "Doe" << "Mary" << b << true << "a\\b:c*d\"e<f>g"
                                            << "Doe, Mary  DOB 01-02-50  Visit Date 12-08-26 abcdefg";
        // A name must never turn the proposal into a path or an unusable name.
        QTest::newRow("unsafe name") << "O/Brien" << "A*?|\tB" << b << false << ""
                                     << "O_Brien, A___  DOB 01-02-50  Visit Date 12-08-26";
        // An invalid date of birth leaves the DOB field blank but keeps the spaces on both sides,
        // hence three spaces before "Visit Date".
        QTest::newRow("no date of birth") << "Doe" << "Mary" << QDate() << false << ""
                                          << "Doe, Mary  DOB   Visit Date 12-08-26";
    }
    void proposedName()
    {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QDate, born);
        QFETCH(bool, macroRun);
        QFETCH(QString, dx);
        QFETCH(QString, expected);
        QCOMPARE(NoteNames::proposedName({last, first, born}, NoteDate, macroRun, dx), expected);
    }

    void openPatternListsOnePatient()
    {
        // The trailing "*.RT*" wildcard leaves the visit date and the extension open, so one
        // pattern covers every note of this patient.
        QCOMPARE(NoteNames::openPattern(maryAnn()), QString("Doe, Mary  DOB 01-02-50*.RT*"));
    }

    void visitDateRename_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("inName"); // "-" for none
        QTest::addColumn<QString>("renamed");
        // The rename swaps the visit date for NoteDate and forces the extension to ".RTE", whether
        // the file had ".RTE", ".rtf" or none.
        QTest::newRow("compressed") << "/n/Doe, Mary  DOB 01-02-50  Visit Date 12-01-26.RTE" << "12-01-26"
                                    << "/n/Doe, Mary  DOB 01-02-50  Visit Date 12-08-26.RTE";
        QTest::newRow("diagnosis part") << "/n/Doe, Mary  DOB 01-02-50  Visit Date 12-01-26 Cough.rtf" << "12-01-26"
                                        << "/n/Doe, Mary  DOB 01-02-50  Visit Date 12-08-26 Cough.RTE";
        // Extra spaces between "Visit Date" and the date are collapsed to one in the renamed file.
        QTest::newRow("extra spaces") << "/n/Doe, Mary  Visit Date   12-01-26.rtf" << "12-01-26"
                                      << "/n/Doe, Mary  Visit Date 12-08-26.RTE";
        // The dot in the folder "/n.d" is not taken for an extension, so ".RTE" is appended to the
        // whole name.
        QTest::newRow("no extension") << "/n.d/Visit Date 12-01-26" << "12-01-26" << "/n.d/Visit Date 12-08-26.RTE";
        // A date found only in the folder does not count: visitDateInName gives none and only the
        // extension changes.
        QTest::newRow("only the folder") << "/Visit Date 12-01-26/Doe.rtf" << "-" << "/Visit Date 12-01-26/Doe.RTE";
    }
    void visitDateRename()
    {
        QFETCH(QString, file);
        QFETCH(QString, inName);
        QFETCH(QString, renamed);
        // value_or("-") turns an empty result into the "-" used by the inName column.
        QCOMPARE(NoteNames::visitDateInName(file).value_or("-"), inName);
        QCOMPARE(NoteNames::renamedForVisitDate(file, NoteDate), renamed);
    }

    void recentEntrySplit_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        // A recent entry is the file path with the patient ID digits appended directly after the
        // extension. Without an existence check, the split falls after the file name's extension,
        // whatever its length ("docx12" and "md7" both split cleanly).
        QTest::newRow("plain") << "/notes/a.RTE123" << "/notes/a.RTE" << "123";
        // Only a dot in the last path part counts: "notes.v2" is a folder, so the ID is still read
        // after ".RTE".
        QTest::newRow("dotted folder") << "/home/doc/notes.v2/a.RTE7" << "/home/doc/notes.v2/a.RTE" << "7";
        // With no dot and no digits the whole entry is the file and the ID is empty.
        QTest::newRow("no dot") << "/notes/a" << "/notes/a" << "";
        QTest::newRow("longer extension") << "/notes/letter.docx12" << "/notes/letter.docx" << "12";
        QTest::newRow("shorter extension") << "/notes/plan.md7" << "/notes/plan.md" << "7";
    }
    void recentEntrySplit()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QString, id);
        const NoteNames::RecentEntry e = NoteNames::splitRecentEntry(entry);
        QCOMPARE(e.file, file);
        QCOMPARE(e.patientId, id);
    }

    // Where the entry can be read two ways, the file that is there decides.
    void recentEntrySplitByTheFileThatExists()
    {
        // The lambda fakes the file system, so only these three paths exist for splitRecentEntry.
        const QStringList files{"/n/plan.md", "/n/note2", "/n/a.RTE"};
        const auto exists = [&](const QString& f) { return files.contains(f); };
        const auto split = [&](const QString& e) {
            const NoteNames::RecentEntry r = NoteNames::splitRecentEntry(e, exists);
            return r.file + '|' + r.patientId;
        };
        QCOMPARE(split("/n/plan.md55"), QString("/n/plan.md|55"));
        // "/n/note27" could split after "note" or "note2". The existing "/n/note2" decides,
        // leaving ID 7.
        QCOMPARE(split("/n/note27"), QString("/n/note2|7"));
        QCOMPARE(split("/n/a.RTE123"), QString("/n/a.RTE|123"));
        // When no reading names an existing file, the split still falls after ".RTE", giving ID 9.
        QCOMPARE(split("/n/gone.RTE9"), QString("/n/gone.RTE|9"));
    }

    void visitDateInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TextRange>>("range");
        // TextRange is {start, length}. "Visit Date: " is 12 characters, so the date starts at 12,
        // and "12/1/2026" is 9 long, ending at the line break.
        QTest::newRow("older date, line break after") << "Visit Date: 12/1/2026\nSeen." << std::optional(TextRange{12, 9});
        // "x " plus "Visit Date:" is 13 characters, and three skipped spaces put the start at 16;
        // "1/5/26" is 6 long.
        QTest::newRow("spaces skipped") << "x Visit Date:   1/5/26 y" << std::optional(TextRange{16, 6});
        // A date already equal to the target gives no range, so nothing is rewritten.
        QTest::newRow("already the date") << "Visit Date: 12/8/2026\n" << std::optional<TextRange>();
        // An empty range at the date's place (start 12, length 0) marks where a date is missing.
        QTest::newRow("no date there") << "Visit Date: \nSeen" << std::optional(TextRange{12, 0});
        // Without the colon after the label no range is found.
        QTest::newRow("no label") << "Visit Date 12/1/2026" << std::optional<TextRange>();
    }
    void visitDateInText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TextRange>, range);
        QCOMPARE(OldNoteRefresh::visitDateRange(text, QStringLiteral("12/8/2026")), range);
    }

    void agePhrase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase"); // "-" for none
        // The phrase is a number, one or more year/month/day units, then "old", which must be
        // followed by a space.
        QTest::newRow("years") << "A 45 year old woman" << "45 year old";
        QTest::newRow("years and months") << "is a 3 year 6 month old boy" << "3 year 6 month old";
        QTest::newRow("months and days") << "a 2 month 5 day old girl" << "2 month 5 day old";
        QTest::newRow("days") << "a 5 day old " << "5 day old";
        // The year phrase is chosen even though the month phrase "6 month old" comes earlier in
        // the text.
        QTest::newRow("years first") << "6 month old rash; now a 45 year old man" << "45 year old";
        QTest::newRow("no number") << "a year old scar" << "-";
        // "old." fails because a full stop, not a space, follows "old".
        QTest::newRow("no space after") << "a 45 year old." << "-";
    }
    void agePhrase()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        const auto r = OldNoteRefresh::agePhraseRange(text);
        // The found range is cut out of the text for comparison, and no range maps to "-".
        QCOMPARE(r ? text.mid(r->start, r->length) : QString("-"), phrase);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestNoteNames)
#include "test_note_names.moc"
