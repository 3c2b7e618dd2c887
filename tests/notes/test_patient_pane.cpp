/*
 * Drives a patient pane through the Qt test API against an eight-patient register. The tests check
 * the pane's texts and colours, the finder's keys, the lock while a macro runs, inserting and
 * editing, the date-of-birth century rules, and the sex and reminder controls. Each test builds a
 * Pane fixture. The fixture installs a fixed clock, starts the data module and fills the patient
 * table, and only then makes the workspace and the pane in a shown, active window. Keys and clicks
 * go to real widgets, so many checks wait with QTRY for focus changes. The table's state, current
 * record and saved file are read back to see what the pane did.
 */
#include "app/main_options.h"
#include "app/workspace.h"
#include "notes/patient_pane.h"
#include "platform/clock.h"
#include "platform/dates.h"
#include "store/data_module.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
// A file that cannot be opened reads as an empty array, so comparing two reads still gives an
// answer when the file is absent.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parses a yyyy-mm-dd literal; a malformed one yields an invalid QDate rather than failing here.
QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A pane over a small register in a fresh program directory, shown and active, with "today"
// fixed at 1 June 2024.
struct Pane {
    // Each fixture gets its own program directory, whose Patient.bin a test reads back to see
    // whether anything was written.
    TempProgramDir dir;
    // Records each message the pane shows; tests read them back through texts() and shown().
    ScriptedPrompter prompter;
    // The clock reads 9:00 on 1 June 2024. The constructor body installs it and the destructor
    // uninstalls it before any member is destroyed.
    FixedClock clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};
    TDataModule1 dm;
    std::unique_ptr<Workspace> ws; // made once "today" is fixed: its note date starts today
    // Parent of the pane and of the other line edit. It is declared after dm and ws, so it is
    // destroyed first, and with it the pane, before the workspace and data module the pane was
    // given.
    QWidget window;
    // Owned by window through its Qt parent; the fixture only keeps a pointer to it.
    PatientPane* pane = nullptr;
    QLineEdit* other = nullptr; // somewhere else in the window for the focus to go

    // For the n-th patient, counting from 0, the birth date is day 10 of month 1+n of year 1950+n.
    // The sex is F for even n, and the SS number ends in n as two digits, so the first gets
    // 123-45-6700. The fifth, Doe Alice with n = 4, is female and born 10 May 1954.
    Pane()
    {
        Clock::install(&clock);
        dm.startUp();
        Table& t = dm.kbmTablePatient();
        int n = 0;
        // The names differ in case and share prefixes (Doe, DOE JR, Doeman; Smith, smith, Smyth),
        // which gives the finder near matches to choose between.
        for (const char* name : {"Smyth,Carl", "smith,Bob", "Smith,Ann", "Doe,Mary", "Doe,Alice",
                                 "DOE JR,Martin", "Doeman,Mark", "Zeller,Ed"}) {
            // Each literal holds exactly one comma, so parts[1] always exists.
            const QStringList parts = QString::fromLatin1(name).split(QLatin1Char(','));
            t.insert();
            t.setValue("LastName", parts[0]);
            t.setValue("FirstName", parts[1]);
            // The table keeps birth dates as day counts; dob() turns them back into dates.
            t.setValue("DateOfBirth", Dates::toDayCount(QDate(1950 + n, 1 + n, 10)));
            t.setValue("Sex", n % 2 ? "M" : "F");
            t.setValue("SSNum", QStringLiteral("123-45-67%1").arg(n, 2, 10, QLatin1Char('0')));
            // Each record is posted before the next insert starts.
            t.post();
            ++n;
        }
        // Returns to the first record, so the pane opens on the table's first row rather than the
        // last one posted.
        t.first();
        ws = std::make_unique<Workspace>();
        pane = new PatientPane(dm, *ws, &window);
        other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pane);
        layout->addWidget(other);
        window.resize(290, 490);
        window.show();
        window.activateWindow();
        // The tests rely on focus moving between real widgets, so the window must be active before
        // any of them starts.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Runs before the members are destroyed, so the clock is no longer installed when its object
    // goes away.
    ~Pane() { Clock::install(nullptr); }
    Table& table() { return dm.kbmTablePatient(); }
    // The current record as LastName/FirstName, for example Smith/Ann, which is the form the tests
    // compare against.
    QString current() { return table().text("LastName") + QLatin1Char('/') + table().text("FirstName"); }
    // Keys go where the focus is, as the user's do (a cell editor opens on the first).
    static void typeAtFocus(const QString& keys)
    {
        // The focus widget is looked up again for every character, which lets later keys reach an
        // editor that an earlier key opened; toLatin1 limits this to Latin-1 text.
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Converts the stored day count back to a QDate, to compare with dates built by d().
    QDate dob() { return Dates::dateFromDayCount(table().value("DateOfBirth").toDouble()); }
    void focusFinder()
    {
        // Uses a tab focus reason, as a user tabbing in would, and waits because focus arrives
        // through the event loop.
        pane->finder()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane->finder()->hasFocus());
    }
    void leaveTo(QWidget* w)
    {
        // Moving the focus away is what makes the pane finish a field. The tests use it to trigger
        // the date correction, the finder's full name and the reminder's post.
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
    }
};

// The label's text colour; the finder marks the name part being searched in red.
QColor textColour(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}
} // namespace

// Each slot builds its own Pane, so no register, clock or window state carries over between tests.
class TestPatientPane : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAndTheirTexts()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        QCOMPARE(pane.reminderField()->toolTip(), QStringLiteral("Reminders For \r\nSelected Patient"));
        QCOMPARE(pane.finder()->toolTip(),
                 QStringLiteral("Enter Last Name until selected\r\nthen ','  First Name.\r\n'.' will "
                                "clear.\r\nUp & Down keys also change selection."));
        QCOMPARE(pane.grid()->toolTip(),
                 QStringLiteral("To select a patient scroll or\r\nuse the Finder Box Below this "
                                "grid.\r\n\r\nTo add a patient first click on the '+' below.\r\nTo edit a "
                                "patient first click on the delta symbol below.\r\n"));
        QCOMPARE(pane.dateField()->toolTip(), QStringLiteral("Patient's Date of Birth"));
        const QStringList tips = {"Add a Patient", "Delete Patient Permanently", "Edit Patient Record",
                                  "Save Changes", "Cancel changes since last saved"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(pane.navigatorButton(NavigatorButton(i))->toolTip(), tips[i]);
        QCOMPARE(pane.maleButton()->text(), QStringLiteral("Male"));
        QCOMPARE(pane.femaleButton()->text(), QStringLiteral("Female"));
        QCOMPARE(pane.dateGroup()->title(), QStringLiteral("Date of Birth"));
        QCOMPARE(pane.lastNameLabel()->text(), QStringLiteral("Last Name,"));
        QCOMPARE(pane.firstNameLabel()->text(), QStringLiteral("First Name"));
        QVERIFY(pane.findChild<QGroupBox*>("PatientGroup")->title() == QStringLiteral("Patient"));
        QVERIFY(pane.findChild<QGroupBox*>("SexGroup")->title() == QStringLiteral("Sex"));

        // The grid is two views. The frozen one shows both name columns and hides SS Number, and
        // the scrolling one does the reverse.
        QTableView* names = pane.grid()->frozenView();
        QTableView* scrolling = pane.grid()->scrollingView();
        QCOMPARE(names->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Last Name"));
        QCOMPARE(names->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("First Name"));
        QCOMPARE(names->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("SS Number"));
        QVERIFY(!names->isColumnHidden(0) && !names->isColumnHidden(1) && names->isColumnHidden(2));
        QVERIFY(scrolling->isColumnHidden(0) && scrolling->isColumnHidden(1) &&
                !scrolling->isColumnHidden(2));
        QCOMPARE(names->palette().color(QPalette::Base), QColor(0xBC, 0xFD, 0xB5));
        QCOMPARE(names->palette().color(QPalette::AlternateBase), QColor(0xBC, 0xE4, 0xED));
        QCOMPARE(names->palette().color(QPalette::Highlight), QColor(Qt::white));
        QCOMPARE(names->palette().color(QPalette::HighlightedText), QColor(Qt::black));
        QVERIFY(names->alternatingRowColors());

        // The record is shown: first row Doe Alice, female, born 1 May 1954 (fifth added).
        QCOMPARE(names->currentIndex().row(), 0);
        QVERIFY(pane.femaleButton()->isChecked());
        // Traced from the fixture: n = 4 gives year 1954, month 5 and day 10, and its even n gives
        // the checked female button.
        QCOMPARE(pane.dateField()->text(), PatientFields::dateFieldText(Dates::toDayCount(d("1954-05-10"))));

        // Column titles are bold while the grid has the focus.
        QVERIFY(!names->horizontalHeader()->font().bold());
        names->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(names->horizontalHeader()->font().bold());
        // Both views' headers turn bold together, not only the one holding the focus.
        QVERIFY(scrolling->horizontalHeader()->font().bold());
        p.leaveTo(p.other);
        QVERIFY(!names->horizontalHeader()->font().bold());
    }

    void finderKeys()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        QSignalSpy resets(&pane, &PatientPane::finderReset);
        QSignalSpy hints(&pane, &PatientPane::hintRequested);
        QSignalSpy enter(&pane, &PatientPane::diagnosisFinderRequested);
        // Starts from the last record (Zeller), so each search below visibly moves the current
        // record.
        p.table().last();
        p.focusFinder();
        // Entering the finder resets it once and sends the finder's own tooltip as the hint.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(hints.last().at(0).toString(), PatientFinder::toolTip());
        // Red marks the last name as the part being searched, since no comma has been typed yet.
        QCOMPARE(textColour(pane.lastNameLabel()), QColor(Qt::red));
        QCOMPARE(textColour(pane.firstNameLabel()), QColor(Qt::black));

        QTest::keyClicks(pane.finder(), "smi");
        // 'smi' matches both Smith rows regardless of case, and Ann is the one made current.
        QCOMPARE(p.current(), QStringLiteral("Smith/Ann"));
        QCOMPARE(pane.grid()->frozenView()->currentIndex().row(), p.table().recNo());

        QTest::keyClicks(pane.finder(), ".");
        // After '.' has cleared the box, 'Doe,' settles the last name and the box keeps only what
        // follows the comma. The first-name label turns red and the grid narrows to three rows.
        QTest::keyClicks(pane.finder(), "Doe,ma");
        QCOMPARE(pane.finder()->text(), QStringLiteral("ma"));
        QCOMPARE(textColour(pane.lastNameLabel()), QColor(Qt::black));
        QCOMPARE(textColour(pane.firstNameLabel()), QColor(Qt::red));
        QCOMPARE(pane.grid()->frozenView()->model()->rowCount(), 3);
        QCOMPARE(p.current(), QStringLiteral("Doe/Mary"));

        // A '.' key clears the box, drops the table's filter and brings all eight rows back.
        QTest::keyClick(pane.finder(), Qt::Key_Period);
        QCOMPARE(pane.finder()->text(), QString());
        QVERIFY(!p.table().filtered());
        QCOMPARE(pane.grid()->frozenView()->model()->rowCount(), 8);
        QCOMPARE(textColour(pane.lastNameLabel()), QColor(Qt::red));
        QCOMPARE(resets.count(), 3);

        // A space typed into an empty box is not kept.
        QTest::keyClick(pane.finder(), Qt::Key_Space);
        QCOMPARE(pane.finder()->text(), QString());

        QTest::keyClicks(pane.finder(), "zel");
        QCOMPARE(p.current(), QStringLiteral("Zeller/Ed"));
        // Down on the last record stays put and keeps the typed text.
        QTest::keyClick(pane.finder(), Qt::Key_Down);
        QCOMPARE(p.current(), QStringLiteral("Zeller/Ed"));
        QCOMPARE(pane.finder()->text(), QStringLiteral("zel"));
        // Up moves to the previous record and fills the box with that record's whole last name.
        QTest::keyClick(pane.finder(), Qt::Key_Up);
        QCOMPARE(p.current(), QStringLiteral("Smyth/Carl"));
        QCOMPARE(pane.finder()->text(), QStringLiteral("Smyth"));

        // Return asks for the diagnosis finder.
        QTest::keyClick(pane.finder(), Qt::Key_Return);
        QCOMPARE(enter.count(), 1);

        // Leaving after a search shows the whole name and "Hints".
        QTest::keyClick(pane.finder(), Qt::Key_Escape);
        QTest::keyClicks(pane.finder(), "doem");
        // 'doem' lands on Doeman. Leaving replaces the partial text with the full last name and
        // sets the hint back to "Hints".
        p.leaveTo(p.other);
        QCOMPARE(pane.finder()->text(), QStringLiteral("Doeman"));
        QCOMPARE(hints.last().at(0).toString(), QStringLiteral("Hints"));
    }

    void nothingMovesThePatientWhileAMacroRuns()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        // While a macro runs, the current patient is locked. Focusing the finder below neither
        // resets it nor clears the filter set on the next line.
        p.ws->setMacroRunning(true);
        p.table().setFiltered(true);
        const QString before = p.current();
        QSignalSpy resets(p.pane, &PatientPane::finderReset);
        p.focusFinder();
        QCOMPARE(resets.count(), 0);
        QVERIFY(p.table().filtered());
        // Keys in the finder and a click on another row leave the run's patient current.
        QTest::keyClicks(pane.finder(), "zel");
        QTest::keyClick(pane.finder(), Qt::Key_Down);
        QTableView* rows = pane.grid()->frozenView();
        // Clicks the third row of the frozen view. The patient still does not change, and the grid
        // stays on the table's record.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(2, 0)).center());
        QCOMPARE(p.current(), before);
        QCOMPARE(rows->currentIndex().row(), p.table().recNo());
        QVERIFY(pane.reminderField()->isReadOnly());
        // Insert, Edit and Delete stay disabled, and the reminder read-only, for as long as the
        // run lasts.
        for (auto b : {NavigatorButton::Insert, NavigatorButton::Edit, NavigatorButton::Delete})
            QVERIFY(!pane.navigatorButton(b)->isEnabled());

        // Released, the navigator and the reminder follow the register again.
        p.ws->setMacroRunning(false);
        QVERIFY(pane.navigatorButton(NavigatorButton::Edit)->isEnabled());
        QVERIFY(!pane.reminderField()->isReadOnly());
    }

    void addAPatientDuringAnEdit()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        // Editing disables the finder, hides Insert, lets Tab move across columns and gives the
        // grid the focus.
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Edit), Qt::LeftButton);
        QCOMPARE(p.table().state(), TableState::Edit);
        QVERIFY(!pane.finder()->isEnabled());
        QVERIFY(pane.navigatorButton(NavigatorButton::Insert)->isHidden());
        QVERIFY(pane.grid()->tabMovesBetweenColumns());
        QTRY_VERIFY(pane.grid()->frozenView()->hasFocus());
        // Adding a patient during an edit only shows an information message; the table stays in
        // Edit with eight rows.
        pane.addPatient();
        QCOMPARE(p.prompter.texts(), QStringList{"Finish editing the current patient then try again."});
        QCOMPARE(p.prompter.shown()[0].type, MessageType::Information);
        QCOMPARE(p.table().state(), TableState::Edit);
        QCOMPARE(p.table().totalRowCount(), 8);

        // Cancel ends the edit, which brings Insert back and stops Tab moving between columns.
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Cancel), Qt::LeftButton);
        QVERIFY(!pane.navigatorButton(NavigatorButton::Insert)->isHidden());
        QVERIFY(!pane.grid()->tabMovesBetweenColumns());
        // With no edit open, the insert starts in column 0 with the grid focused.
        pane.addPatient();
        QCOMPARE(p.table().state(), TableState::Insert);
        QCOMPARE(pane.grid()->currentColumn(), 0);
        QTRY_VERIFY(pane.grid()->frozenView()->hasFocus());

        // Typing goes into the new row's cells; Tab moves across to the SS number editor.
        Pane::typeAtFocus("Young");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Pane::typeAtFocus("Amy");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The second Tab reaches the SS number column in the scrolling view, where a separate
        // editor opens exactly over the current cell.
        QTRY_VERIFY(pane.ssEditor()->isVisible());
        QVERIFY(pane.ssEditor()->hasFocus());
        QTableView* scrolling = pane.grid()->scrollingView();
        QCOMPARE(pane.ssEditor()->geometry(), scrolling->visualRect(scrolling->currentIndex()));
        // Nine bare digits are stored with the dashes added, as 987-65-4321.
        QTest::keyClicks(pane.ssEditor(), "987654321");
        QCOMPARE(p.table().text("LastName"), QStringLiteral("Young"));
        QCOMPARE(p.table().text("FirstName"), QStringLiteral("Amy"));
        QCOMPARE(p.table().text("SSNum"), QStringLiteral("987-65-4321"));
    }

    // The rows sit around the fixed today of 1 June 2024. 8 June, a week ahead, is kept, while 9
    // June and 24 December 2030 go back a century, so the line falls between the 8th and the 9th.
    void dateOfBirthCenturyOnLeavingTheField_data()
    {
        QTest::addColumn<QDate>("typed");
        QTest::addColumn<QDate>("after");
        QTest::newRow("2030-12-24") << d("2030-12-24") << d("1930-12-24");
        QTest::newRow("2024-06-08") << d("2024-06-08") << d("2024-06-08");
        QTest::newRow("2024-06-09") << d("2024-06-09") << d("1924-06-09");
    }
    void dateOfBirthCenturyOnLeavingTheField()
    {
        QFETCH(QDate, typed);
        QFETCH(QDate, after);
        Pane p;
        PatientPane& pane = *p.pane;
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Edit), Qt::LeftButton);
        pane.dateField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane.dateField()->hasFocus());
        // The date is typed as bare digits in the field's own format, with every non-digit
        // removed. It is stored at once exactly as typed.
        pane.dateField()->selectAll();
        QTest::keyClicks(
            pane.dateField(),
            typed.toString(PatientFields::dateFieldFormat()).remove(QRegularExpression("[^0-9]")));
        QCOMPARE(p.dob(), typed);
        p.leaveTo(p.other);
        // Only leaving the field applies the century rule, and the record stays in Edit without
        // being posted.
        QCOMPARE(p.dob(), after);
        QCOMPARE(pane.dateField()->text(), after.toString(PatientFields::dateFieldFormat()));
        QCOMPARE(p.table().state(), TableState::Edit);
    }

    void unreadableDateIsRejected()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Edit), Qt::LeftButton);
        const QDate before = p.dob();
        pane.dateField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane.dateField()->hasFocus());
        pane.dateField()->selectAll();
        // Four digits that the field reports as unreadable once the focus leaves.
        QTest::keyClicks(pane.dateField(), "1345");
        p.leaveTo(p.other);
        // Reported once the focus change is over, so that it takes no click or key with it.
        QTRY_COMPARE(p.prompter.shown().size(), 1);
        QCOMPARE(p.prompter.shown()[0].type, MessageType::Error);
        // After the error the focus comes back to the date field, and the stored birth date is
        // left unchanged.
        QTRY_VERIFY(pane.dateField()->hasFocus());
        QCOMPARE(p.dob(), before);
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Post), Qt::LeftButton);
        QCOMPARE(p.table().state(), TableState::Edit); // not saved with a date it cannot read
    }

    void saveChangesCorrectsAgainstTheNoteDate()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        p.clock.set(QDateTime(d("2031-01-01"), QTime(8, 0))); // "today" would accept 2030
        // The note date stays at 1 June 2024, and saving corrects against it: 2030-05-01 lies past
        // that date, so it becomes 1930-05-01.
        p.ws->defaultNoteDate().chooseDate(d("2024-06-01"));
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Edit), Qt::LeftButton);
        pane.dateField()->setText(d("2030-05-01").toString(PatientFields::dateFieldFormat()));
        QTest::mouseClick(pane.navigatorButton(NavigatorButton::Post), Qt::LeftButton);
        // The correction keeps the record in Edit with Post still enabled, and the field shows the
        // corrected date.
        QCOMPARE(p.table().state(), TableState::Edit);
        QCOMPARE(p.dob(), d("1930-05-01"));
        QCOMPARE(pane.dateField()->text(), d("1930-05-01").toString(PatientFields::dateFieldFormat()));
        QVERIFY(pane.navigatorButton(NavigatorButton::Post)->isEnabled());
    }

    void enterInTheDateFieldNeedsASex()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        pane.addPatient();
        p.table().setValue("LastName", "New");
        p.table().setValue("FirstName", "Person");
        pane.dateField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane.dateField()->hasFocus());
        QTest::keyClicks(pane.dateField(), "01021970");
        // A snapshot of the register file taken before Return, to tell whether anything was
        // written.
        const QByteArray file = readAll(p.dir.file("Patient.bin"));
        // Without a sex, Return leaves the insert open, writes nothing and shows no message.
        QTest::keyClick(pane.dateField(), Qt::Key_Return);
        QCOMPARE(p.table().state(), TableState::Insert);
        QCOMPARE(readAll(p.dir.file("Patient.bin")), file);
        QVERIFY(p.prompter.shown().isEmpty());

        // Up and Down in the date field select Male and Female, and the choice goes straight into
        // the Sex field.
        QTest::keyClick(pane.dateField(), Qt::Key_Up);
        QVERIFY(pane.maleButton()->isChecked());
        QTest::keyClick(pane.dateField(), Qt::Key_Down);
        QVERIFY(pane.femaleButton()->isChecked());
        QCOMPARE(p.table().text("Sex"), QStringLiteral("F"));
        // With a sex set, Return posts the new patient, and the file on disk changes.
        QTest::keyClick(pane.dateField(), Qt::Key_Return);
        QCOMPARE(p.table().state(), TableState::Browse);
        QCOMPARE(p.current(), QStringLiteral("New/Person"));
        QVERIFY(readAll(p.dir.file("Patient.bin")) != file);
    }

    void sexAndReminderFollowTheEditingRules()
    {
        Pane p;
        PatientPane& pane = *p.pane;
        QVERIFY(pane.femaleButton()->isChecked());
        QTest::mouseClick(pane.maleButton(), Qt::LeftButton); // browsing: refused
        QVERIFY(pane.femaleButton()->isChecked());
        QCOMPARE(p.table().text("Sex"), QStringLiteral("F"));

        // Typing in the reminder while browsing puts the table into Edit, and leaving the field
        // posts the text.
        pane.reminderField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane.reminderField()->hasFocus());
        QTest::keyClicks(pane.reminderField(), "Mammogram");
        QCOMPARE(p.table().state(), TableState::Edit);
        p.leaveTo(p.other);
        QCOMPARE(p.table().state(), TableState::Browse);
        QCOMPARE(p.table().text("Reminders"), QStringLiteral("Mammogram"));
    }
};

MEDROVA_TEST_MAIN(TestPatientPane)
#include "test_patient_pane.moc"
