/*
 * Tests three pieces of the patient register. PatientFinder is the search box that finds a patient
 * by last name, and after a comma by first name within that family. PatientFields holds helpers
 * for century correction, input masks and date-field text. PatientActions guards adding, saving,
 * deleting and reminder editing of the patient record. Register gives each slot a started data
 * module in a fresh program directory with nine patients and a prompter that records messages and
 * answers queued replies. Slots that install a FixedClock rely on cleanup to remove it after each
 * slot.
 */
#include "support/test_case.h"
#include "app/main_options.h"
#include "notes/patient_finder.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "store/data_module.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
// An unreadable file yields an empty array. Tests compare the bytes of Patient.bin before and
// after a step to tell whether a save reached the disk.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY inside this void helper returns from the helper only, so a failed insert or post records
// a failure and the caller carries on.
void addPatient(TDataModule1& dm, const QString& last, const QString& first, const QDate& dob = QDate(1960, 3, 4),
                const QString& sex = QStringLiteral("F"))
{
    Table& p = dm.kbmTablePatient();
    QVERIFY(p.insert());
    p.setValue("LastName", last);
    p.setValue("FirstName", first);
    // The date of birth is stored as a day count, so tests read it back through
    // Dates::dateFromDayCount.
    p.setValue("DateOfBirth", Dates::toDayCount(dob));
    p.setValue("Sex", sex);
    QVERIFY(p.post());
}

// A started data module in a fresh program directory holding a small register.
struct Register {
    TempProgramDir dir;
    ScriptedPrompter prompter;
    // Members are built in declaration order, so dir and prompter exist before dm is constructed
    // and before startUp runs in the constructor body.
    TDataModule1 dm;
    Register()
    {
        dm.startUp();
        // The nine names mix case and share prefixes (Smyth, smith, Smith, SMITHERS; Doe, DOE JR,
        // Doeman) so that matching rules can be told apart. Nine rows mean the next added patient
        // gets ID 10.
        for (const auto& [last, first] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Smyth", "Carl"}, {"smith", "Bob"}, {"Smith", "Ann"}, {"SMITHERS", "Dan"}, {"Doe", "Mary"},
                 {"Doe", "Alice"}, {"DOE JR", "Martin"}, {"Doeman", "Mark"}, {"Zeller", "Ed"}})
            addPatient(dm, QString::fromLatin1(last), QString::fromLatin1(first));
        // Puts the cursor on the first record, so every slot starts from the same row.
        table().first();
    }
    Table& table() { return dm.kbmTablePatient(); }
    // The "Last/First" text is the form the expected values use.
    QString current() { return table().text("LastName") + QLatin1Char('/') + table().text("FirstName"); }
};

// Types into the finder as its line edit does: keys it consumes are not typed.
void type(PatientFinder& f, const QString& keys)
{
    for (const QChar c : keys) {
        const QString text(c);
        // A space maps to Key_Space; any other character uses its upper-case code, which for
        // letters and the comma and full stop equals the Qt key value.
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        // keyPress returning true means the finder consumed the key, so the character is not added
        // to the text. That is how "Doe,ma" leaves only "ma".
        if (!f.keyPress(key, text))
            f.setText(f.text() + text);
        f.keyRelease(key, text);
    }
}

// An unparsable string gives an invalid QDate.
QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
} // namespace

class TestPatientFinder : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every slot, so a FixedClock installed by one slot never reaches the next.
    void cleanup() { Clock::install(nullptr); }

    void centuryRule_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QDate>("expected");
        // A date more than 7 days after the reference moves back 100 years. 2024-06-08 is 7 days
        // after 2024-06-01 and stays, while 2024-06-09 becomes 1924-06-09.
        QTest::newRow("far ahead") << d("2030-12-24") << d("2024-06-01") << d("1930-12-24");
        QTest::newRow("exactly 7 days") << d("2024-06-08") << d("2024-06-01") << d("2024-06-08");
        QTest::newRow("8 days") << d("2024-06-09") << d("2024-06-01") << d("1924-06-09");
        QTest::newRow("past") << d("1950-01-01") << d("2024-06-01") << d("1950-01-01");
        QTest::newRow("29 Feb, leap year back") << d("2028-02-29") << d("2024-06-01") << d("1928-02-29");
        // 1900 is not a leap year, so 29 Feb 2000 moved back a century becomes 28 Feb 1900.
        QTest::newRow("29 Feb, no leap year back") << d("2000-02-29") << d("1999-01-01") << d("1900-02-28");
        QTest::newRow("invalid") << QDate() << d("2024-06-01") << QDate();
    }
    void centuryRule()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, reference);
        QFETCH(QDate, expected);
        QCOMPARE(PatientFields::centuryCorrected(date, reference), expected);
    }

    void masksAndFieldTexts()
    {
        const QString ss = QStringLiteral("000\\-00\\-0000;1;_");
        // In the converted mask, "0" becomes "9", the escaped dashes become plain, and the middle
        // field is dropped, keeping the blank character "_".
        QCOMPARE(PatientFields::inputMask(ss), QStringLiteral("999-99-9999;_"));
        // With 1 in the middle field the literals are kept and blanks become spaces. An all-blank
        // or empty entry gives a null value, and with 0 the dashes are dropped ("123456789").
        QCOMPARE(PatientFields::maskedValue("123-45-6789", ss), QVariant(QStringLiteral("123-45-6789")));
        QCOMPARE(PatientFields::maskedValue("12_-__-____", ss), QVariant(QStringLiteral("12 -  -    ")));
        QVERIFY(PatientFields::maskedValue("___-__-____", ss).isNull());
        QVERIFY(PatientFields::maskedValue(QString(), ss).isNull());
        QCOMPARE(PatientFields::maskedValue("123-45-6789", "000\\-00\\-0000;0;_"), QVariant(QStringLiteral("123456789")));

        // These checks depend on the locale's short date format, so they run only under M/d/yyyy.
        // The round trip after them runs in any locale.
        if (Dates::shortDateFormat() == QLatin1String("M/d/yyyy")) {
            QCOMPARE(PatientFields::dateFieldFormat(), QStringLiteral("MM/dd/yyyy"));
            QCOMPARE(PatientFields::dateFieldMask(), QStringLiteral("99/99/9999;_"));
            QCOMPARE(PatientFields::dateFieldText(Dates::toDayCount(d("2024-06-01"))), QStringLiteral("06/01/2024"));
            // An all-blank field reads as empty rather than failing, while an impossible date or a
            // half-filled field gives no result.
            QVERIFY(PatientFields::readDateField("__/__/____")->empty);
            QCOMPARE(PatientFields::readDateField("12/24/2030")->date, d("2030-12-24"));
            QVERIFY(!PatientFields::readDateField("13/45/2024"));
            QVERIFY(!PatientFields::readDateField("12/2_/2024"));
        }
        const QString text = PatientFields::dateFieldText(Dates::toDayCount(d("1987-11-30")));
        QCOMPARE(PatientFields::readDateField(text)->date, d("1987-11-30"));
        QVERIFY(PatientFields::dateFieldText(QVariant()).isEmpty());
    }

    void searchesFromTheFirstRecordInAnyCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Matching ignores case and starts from the first record, not the current one, so "smi"
        // finds Smith/Ann rather than smith/Bob.
        QTest::newRow("smi") << "smi" << "Smith/Ann";
        QTest::newRow("SMI") << "SMI" << "Smith/Ann";
        QTest::newRow("smithe") << "smithe" << "SMITHERS/Dan";
        // When "smx" matches nothing, the register stays on the match found by "sm".
        QTest::newRow("no match stays") << "smx" << "Smith/Ann"; // "sm" found Smith, "smx" none
        QTest::newRow("leading space ignored") << " doe" << "Doe/Alice";
        // A leading space is dropped, but a space after letters is kept, so "doe " matches only
        // "DOE JR".
        QTest::newRow("space after letters kept") << "doe " << "DOE JR/Martin";
    }
    void searchesFromTheFirstRecordInAnyCase()
    {
        Register r;
        // Starting on the last record shows that a search does not go on from the current row.
        r.table().last();
        PatientFinder f(r.dm);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        type(f, typed);
        QCOMPARE(r.current(), expected);
        QVERIFY(!f.text().startsWith(QLatin1Char(' ')));
    }

    void emptyFinderAndNoMatchLeaveTheRegister()
    {
        Register r;
        r.table().moveTo(4);
        const QString before = r.current();
        PatientFinder f(r.dm);
        f.setText(QString());
        // An empty text and an unmatched "qq" both make search return false and leave the cursor
        // where it was.
        QVERIFY(!f.search());
        f.setText("qq");
        QVERIFY(!f.search());
        QCOMPARE(r.current(), before);
    }

    void commaSearchesTheFamilyThenFullStopResets()
    {
        Register r;
        PatientFinder f(r.dm);
        QSignalSpy modes(&f, &PatientFinder::modeChanged);
        QSignalSpy resets(&f, &PatientFinder::finderReset);
        QSignalSpy hints(&f, &PatientFinder::hintRequested);
        // The comma switches to first-name mode and remembers the patient "Doe" had found (Alice).
        // It filters the table to the Doe family, which is 3 rows including "DOE JR" but not
        // "Doeman". Then "ma" finds Mary within it.
        type(f, "Doe,ma");
        QCOMPARE(f.mode(), PatientFinder::Mode::FirstName);
        QCOMPARE(f.searchField(), QStringLiteral("FirstName"));
        QCOMPARE(r.dm.rememberedPatient.lastName, QStringLiteral("Doe"));
        QCOMPARE(r.dm.rememberedPatient.firstName, QStringLiteral("Alice")); // the record found by "Doe"
        QVERIFY(r.table().filtered());
        QVERIFY(!r.dm.firstNameFilter);
        QCOMPARE(r.table().rowCount(), 3); // Doe Alice, Doe Mary, DOE JR Martin; not Doeman
        QCOMPARE(r.current(), QStringLiteral("Doe/Mary")); // first "ma" of the family in name order
        QCOMPARE(f.text(), QStringLiteral("ma"));
        QCOMPARE(modes.count(), 1);
        QCOMPARE(resets.count(), 0);

        // firstNameFilter is set here only to show that "." clears it. The full stop returns to
        // last-name mode, empties the text, lifts the filter back to 9 rows and emits finderReset
        // once.
        r.dm.firstNameFilter = true;
        type(f, ".");
        QCOMPARE(f.mode(), PatientFinder::Mode::LastName);
        QCOMPARE(f.text(), QString());
        QVERIFY(!r.table().filtered());
        QVERIFY(!r.dm.firstNameFilter);
        QCOMPARE(r.table().rowCount(), 9);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(hints.last().at(0).toString(), PatientFinder::toolTip());
    }

    void arrowsEnterAndEscape()
    {
        Register r;
        PatientFinder f(r.dm);
        QSignalSpy focus(&f, &PatientFinder::focusRequested);
        QSignalSpy enter(&f, &PatientFinder::diagnosisFinderRequested);

        // Up on the first record is not consumed and moves nothing. Down moves one row, copies
        // that last name into the text and asks for focus.
        QVERIFY(!f.keyPress(Qt::Key_Up, QString())); // at the first record
        QCOMPARE(r.table().recNo(), 0);
        QVERIFY(f.keyPress(Qt::Key_Down, QString()));
        QCOMPARE(r.table().recNo(), 1);
        QCOMPARE(f.text(), r.table().text("LastName"));
        QCOMPARE(focus.count(), 1);

        r.table().last();
        type(f, "zel");
        const QString before = f.text();
        // Down on the last record (Zeller) is not consumed and leaves the text as typed; Up then
        // moves back one row.
        QVERIFY(!f.keyPress(Qt::Key_Down, QString()));
        QCOMPARE(r.table().recNo(), r.table().rowCount() - 1);
        QCOMPARE(f.text(), before);
        QVERIFY(f.keyPress(Qt::Key_Up, QString()));
        QCOMPARE(r.table().recNo(), r.table().rowCount() - 2);

        // Return and Enter are both consumed and each emits diagnosisFinderRequested, and Escape
        // empties the text.
        QVERIFY(f.keyPress(Qt::Key_Return, "\r"));
        QVERIFY(f.keyPress(Qt::Key_Enter, "\r"));
        QCOMPARE(enter.count(), 2);
        QVERIFY(f.keyPress(Qt::Key_Escape, QString(QChar(27))));
        QCOMPARE(f.text(), QString());
    }

    void focusRules()
    {
        Register r;
        PatientFinder f(r.dm);
        QSignalSpy hints(&f, &PatientFinder::hintRequested);
        type(f, "Doe,");
        // While a macro runs, entering the finder leaves its mode and filter alone. A normal entry
        // resets to last-name mode and lifts the filter.
        f.entered(true); // a macro runs: nothing happens
        QVERIFY(r.table().filtered());
        QCOMPARE(f.mode(), PatientFinder::Mode::FirstName);
        f.entered(false);
        QVERIFY(!r.table().filtered());
        QCOMPARE(f.mode(), PatientFinder::Mode::LastName);

        type(f, "smi");
        // Leaving the finder replaces "smi" with the found last name and sends the leave hint.
        f.left();
        QCOMPARE(f.text(), QStringLiteral("Smith"));
        QCOMPARE(hints.last().at(0).toString(), PatientFinder::leftHint());
        QCOMPARE(PatientFinder::leftHint(), QStringLiteral("Hints"));
    }

    void followsTheRegisterAndIsDisabledWhileEditing()
    {
        Register r;
        PatientFinder f(r.dm);
        QSignalSpy text(&f, &PatientFinder::textChanged);
        QSignalSpy enabled(&f, &PatientFinder::enabledChanged);
        // Moving the register cursor updates the finder's text, so the finder follows the table.
        r.table().moveTo(8);
        QCOMPARE(f.text(), QStringLiteral("Zeller"));
        QVERIFY(text.count() >= 1);
        // Editing the record disables the finder, and a search is refused so the record being
        // edited stays in Edit.
        QVERIFY(r.table().edit());
        QVERIFY(!f.enabled());
        QCOMPARE(enabled.last().at(0).toBool(), false);
        f.setText("d");
        QVERIFY(!f.search()); // never posts the record being edited
        QCOMPARE(r.table().state(), TableState::Edit);
        r.table().cancel();
        QVERIFY(f.enabled());
    }

    void addAPatientIsRefusedWhileEditing()
    {
        Register r;
        DefaultNoteDate date;
        PatientActions a(r.dm, date);
        QSignalSpy grid(&a, &PatientActions::gridEditRequested);
        QVERIFY(r.table().edit());
        // Adding while editing is refused with one information message with OK. Nothing is
        // inserted and no grid edit is requested.
        QVERIFY(!a.addPatient());
        QCOMPARE(r.prompter.shown().size(), 1);
        QCOMPARE(r.prompter.shown()[0].type, MessageType::Information);
        QCOMPARE(r.prompter.shown()[0].buttons, Buttons::Ok);
        QCOMPARE(r.prompter.shown()[0].text, QStringLiteral("Finish editing the current patient then try again."));
        QCOMPARE(r.table().state(), TableState::Edit);
        QCOMPARE(r.table().totalRowCount(), 9);
        QCOMPARE(grid.count(), 0);

        r.table().cancel();
        // Once editing ends the add succeeds. The table is in Insert with ID 10, after the nine
        // existing rows, and one grid edit is requested.
        QVERIFY(a.addPatient());
        QCOMPARE(r.table().state(), TableState::Insert);
        QCOMPARE(r.table().value("ID").toInt(), 10);
        QCOMPARE(grid.count(), 1);
    }

    void saveChangesCorrectsTheCenturyAgainstTheNoteDate_data()
    {
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<bool>("editing");
        // A birth date moved back a century leaves the record in editing, while an unchanged date
        // posts.
        QTest::newRow("2030") << d("2030-05-01") << d("1930-05-01") << true;
        QTest::newRow("7 days") << d("2024-06-08") << d("2024-06-08") << false;
    }
    void saveChangesCorrectsTheCenturyAgainstTheNoteDate()
    {
        QFETCH(QDate, dob);
        Register r;
        // Today would accept 2030, so the correction must come from the chosen note date,
        // 2024-06-01.
        FixedClock clock(QDateTime(d("2031-01-01"), QTime(9, 0))); // today would accept 2030
        Clock::install(&clock);
        DefaultNoteDate date;
        date.chooseDate(d("2024-06-01"));
        PatientActions a(r.dm, date);
        a.navigatorClicked(NavigatorButton::Edit);
        r.table().setValue("DateOfBirth", Dates::toDayCount(dob));
        a.navigatorClicked(NavigatorButton::Post);
        QFETCH(bool, editing);
        QFETCH(QDate, after);
        QCOMPARE(a.editing(), editing);
        QCOMPARE(Dates::dateFromDayCount(r.table().value("DateOfBirth").toDouble()), after);
        QCOMPARE(date.date(), d("2024-06-01")); // a chosen date stays
    }

    void navigatorRefreshesTodaysNoteDate()
    {
        Register r;
        FixedClock clock(QDateTime(d("2024-06-01"), QTime(9, 0)));
        Clock::install(&clock);
        DefaultNoteDate date;
        PatientActions a(r.dm, date);
        // The clock moves past midnight. A navigator click then refreshes a note date that was
        // never chosen to the new day.
        clock.set(QDateTime(d("2024-06-02"), QTime(0, 1)));
        a.navigatorClicked(NavigatorButton::Cancel);
        QCOMPARE(date.date(), d("2024-06-02"));
    }

    void leavingTheDateFieldCorrectsAgainstToday_data()
    {
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<QDate>("after");
        // Same 7-day rule as centuryRule, measured from today's 2024-06-01.
        QTest::newRow("2030-12-24") << d("2030-12-24") << d("1930-12-24");
        QTest::newRow("2024-06-08") << d("2024-06-08") << d("2024-06-08");
        QTest::newRow("2024-06-09") << d("2024-06-09") << d("1924-06-09");
    }
    void leavingTheDateFieldCorrectsAgainstToday()
    {
        QFETCH(QDate, dob);
        QFETCH(QDate, after);
        Register r;
        FixedClock clock(QDateTime(d("2024-06-01"), QTime(9, 0)));
        Clock::install(&clock);
        DefaultNoteDate date;
        // A 2040 note date would accept all three dates, so any correction here must come from
        // today.
        date.chooseDate(d("2040-01-01")); // the note date plays no part here
        r.table().edit();
        r.table().setValue("DateOfBirth", Dates::toDayCount(dob));
        QVERIFY(r.table().post());
        PatientActions a(r.dm, date);
        a.dateFieldLeft();
        // Editing starts only when leaving the field changed the date.
        QCOMPARE(a.editing(), after != dob);
        QCOMPARE(Dates::dateFromDayCount(r.table().value("DateOfBirth").toDouble()), after);
    }

    void enterInTheDateFieldSavesOnlyWithASex()
    {
        Register r;
        DefaultNoteDate date;
        PatientActions a(r.dm, date);
        QVERIFY(a.addPatient());
        r.table().setValue("LastName", "New");
        r.table().setValue("FirstName", "Person");
        QVERIFY(a.setDateOfBirth({false, d("1970-01-02")}));
        const QByteArray file = readAll(r.dir.file("Patient.bin"));
        // Without a sex, Enter does not save: the table stays in Insert, Patient.bin keeps its
        // bytes and no message is shown.
        QVERIFY(!a.dateFieldEnter());
        QCOMPARE(r.table().state(), TableState::Insert);
        QCOMPARE(readAll(r.dir.file("Patient.bin")), file);
        QVERIFY(r.prompter.shown().isEmpty()); // no save attempted, so no refusal either

        QVERIFY(a.setSex("M"));
        // With a sex set, Enter posts: the table returns to Browse with 10 rows and the file
        // changes. A sex choice is then refused while browsing.
        QVERIFY(a.dateFieldEnter());
        QCOMPARE(r.table().state(), TableState::Browse);
        QCOMPARE(r.table().totalRowCount(), 10);
        QVERIFY(readAll(r.dir.file("Patient.bin")) != file);
        QVERIFY(!a.setSex("F")); // browsing: the choice is refused
        QCOMPARE(r.table().text("Sex"), QStringLiteral("M"));
    }

    void deleteAsksFirst()
    {
        Register r;
        DefaultNoteDate date;
        PatientActions a(r.dm, date);
        // Each Delete uses one queued answer: No keeps all 9 rows, and Yes removes one.
        r.prompter.queueAnswer(Answer::No);
        a.navigatorClicked(NavigatorButton::Delete);
        QCOMPARE(r.table().totalRowCount(), 9);
        r.prompter.queueAnswer(Answer::Yes);
        a.navigatorClicked(NavigatorButton::Delete);
        QCOMPARE(r.table().totalRowCount(), 8);
        QCOMPARE(r.prompter.shown().size(), 2);
        QCOMPARE(r.prompter.shown()[0].type, MessageType::Confirmation);
        QCOMPARE(r.prompter.shown()[0].buttons, Buttons::YesNo);
        QCOMPARE(r.prompter.shown()[0].text, QStringLiteral("Are you sure you want to Delete the Record(s) ?"));
    }

    void reminderEditsOnlyWhileFocused()
    {
        Register r;
        DefaultNoteDate date;
        PatientActions a(r.dm, date);
        // Before the reminder field is entered, automatic editing is off and an edit is refused.
        QVERIFY(!a.reminderEdited("x")); // automatic editing is off
        QCOMPARE(r.table().state(), TableState::Browse);

        a.reminderEntered();
        // Entering and leaving without a change starts no edit and saves nothing.
        a.reminderLeft(); // nothing changed: nothing saved, no edit started
        QCOMPARE(r.table().state(), TableState::Browse);

        const QByteArray file = readAll(r.dir.file("Patient.bin"));
        a.reminderEntered();
        QVERIFY(a.autoEdit());
        // A change while focused starts an edit, and leaving posts it to Patient.bin and turns
        // automatic editing off.
        QVERIFY(a.reminderEdited("Flu shot due"));
        QCOMPARE(r.table().state(), TableState::Edit);
        a.reminderLeft();
        QVERIFY(!a.autoEdit());
        QCOMPARE(r.table().state(), TableState::Browse);
        QCOMPARE(r.table().text("Reminders"), QStringLiteral("Flu shot due"));
        QVERIFY(readAll(r.dir.file("Patient.bin")) != file);
    }

    void reminderNeverCreatesAPatient()
    {
        // An empty register has no current patient, so a reminder edit is refused without
        // inserting a row or showing a message.
        TempProgramDir dir;
        ScriptedPrompter prompter;
        TDataModule1 dm;
        dm.startUp();
        DefaultNoteDate date;
        PatientActions a(dm, date);
        a.reminderEntered();
        QVERIFY(!a.reminderEdited("x"));
        QCOMPARE(dm.kbmTablePatient().state(), TableState::Browse);
        a.reminderLeft();
        QCOMPARE(dm.kbmTablePatient().totalRowCount(), 0);
        QVERIFY(prompter.shown().isEmpty());
    }

    void navigatorButtonStates()
    {
        using B = NavigatorButton;
        // These cases show Delete and Edit disabled in Browse when the third argument is true and
        // Edit enabled when it is false. Post is enabled in Insert and Cancel in Edit, while
        // Insert is disabled when the table is Inactive.
        QVERIFY(PatientActions::navigatorEnabled(B::Insert, TableState::Browse, true));
        QVERIFY(!PatientActions::navigatorEnabled(B::Delete, TableState::Browse, true));
        QVERIFY(!PatientActions::navigatorEnabled(B::Edit, TableState::Browse, true));
        QVERIFY(PatientActions::navigatorEnabled(B::Edit, TableState::Browse, false));
        QVERIFY(!PatientActions::navigatorEnabled(B::Post, TableState::Browse, false));
        QVERIFY(!PatientActions::navigatorEnabled(B::Edit, TableState::Edit, false));
        QVERIFY(PatientActions::navigatorEnabled(B::Post, TableState::Insert, true));
        QVERIFY(PatientActions::navigatorEnabled(B::Cancel, TableState::Edit, false));
        QVERIFY(!PatientActions::navigatorEnabled(B::Insert, TableState::Inactive, true));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestPatientFinder)
#include "test_patient_finder.moc"
