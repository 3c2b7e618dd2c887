// "Pediatric Immunizations": the history row made before the form shows, the century rule of
// its date boxes, the varicella flag, the history file written by "Save and Exit" even without
// a change, and the close question.

#include "app/commands.h"
#include "platform/clock.h"
#include "record/date_box.h"
#include "record/immunizations_form.h"
#include "record/patient_data_form.h"
#include "record/record_commands.h"
#include "support/note_tabs_fixture.h"
#include "support/test_case.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace
{
// Builds the patient data form and the record commands over the shared fixture, so the
// immunizations command can be triggered the way the program does it.
struct ImmunizationFixture : NoteTabsFixture {
    TFormPtData* form = nullptr;
    std::unique_ptr<RecordCommands> record;

    ImmunizationFixture()
    {
        commands.add(Command::ViewAndEdit, QStringLiteral("View and Edit"));
        commands.add(Command::PediatricImmunizations, QStringLiteral("Pediatric Immunizations"));
        form = new TFormPtData(ws, dm, *macros, &window);
        record = std::make_unique<RecordCommands>(ws, dm, commands, *form, &window);
    }
    ~ImmunizationFixture()
    {
        // RecordCommands was given a reference to *form, so it is reset first and is gone before
        // the form it refers to.
        record.reset();
        delete form;
    }
    // Opens the form and runs `act` on it while it is shown.
    void withForm(const std::function<void(TFormPedsImmunizations&)>& act)
    {
        bool ran = false;
        // The timer is queued before the trigger, so it fires inside the modal form's event loop.
        // If the form never opens modally, the timer does not run in time, ran stays false and the
        // check below fails.
        QTimer::singleShot(0, &window, [&] {
            auto* f = qobject_cast<TFormPedsImmunizations*>(QApplication::activeModalWidget());
            // QVERIFY only returns from the lambda here, which leaves ran false so the outer check
            // reports the failure as well.
            QVERIFY(f);
            ran = true;
            act(*f);
        });
        commands.action(Command::PediatricImmunizations)->trigger();
        QVERIFY(ran);
    }
    QVariant stored(const QString& field)
    {
        // Reads the first history row. That is the patient's row only while one patient exists, as
        // in every test in this file.
        Table& h = dm.kbmTablePtHistory();
        h.first();
        return h.value(field);
    }
    void enter(TFormPedsImmunizations& f, const QString& field, const QString& text)
    {
        QLineEdit* edit = f.dateBox(field)->lineEdit();
        edit->setText(text);
        // commit() must accept the text. A failing QVERIFY returns from enter() alone, and the
        // test records the failure.
        QVERIFY(f.dateBox(field)->commit());
    }
};
} // namespace

class TestImmunizationsForm : public MedrovaTestCase
{
    Q_OBJECT
    FixedClock m_clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};

private Q_SLOTS:
    // Every date is judged against the fixed 1 June 2024, so the century rule gives the same
    // answer on each run.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }

    void datesAndTheVaricellaFlag()
    {
        ImmunizationFixture f;
        f.selectPatient(f.addPatient("Small", "Tim", "M", QDate(2023, 1, 1)));
        f.withForm([&](TFormPedsImmunizations& form) {
            // The row is there, with only its ID, before the form shows.
            QCOMPARE(f.dm.kbmTablePtHistory().rowCount(), 1);
            QCOMPARE(form.windowTitle(), QString("Enter and View Data for Tim Small"));
            // This date is two years past the fixed today, so the box moves it back a century:
            // 06/01/2026 becomes 1 June 1926.
            f.enter(form, "DaPT1Date", "06/01/2026");
            QCOMPARE(form.dateBox("DaPT1Date")->date(), QDate(1926, 6, 1));
            // A past date is kept as typed.
            f.enter(form, "HebB2Date", "03/01/2023");
            QTest::mouseClick(form.varicellaDisease(), Qt::LeftButton);
            form.saveButton()->click();
        });
        // Dates reach the history row as a day count held in a double.
        QCOMPARE(f.stored("DaPT1Date"), QVariant(double(Dates::toDayCount(QDate(1926, 6, 1)))));
        QCOMPARE(f.stored("HebB2Date"), QVariant(double(Dates::toDayCount(QDate(2023, 3, 1)))));
        QCOMPARE(f.stored("VaricellaDisease").toBool(), true);
        // The patient data form later finds that same row.
        QVERIFY(f.form->MenuEditPtDataClick());
        QCOMPARE(f.dm.kbmTablePtHistory().rowCount(), 1);
        f.form->CancelAndExitClick();
    }

    void saveWithoutChangeWritesTheFile()
    {
        ImmunizationFixture f;
        f.selectPatient(f.addPatient("Small", "Tim"));
        // Opening the form once creates the history row and its file, so there is a file to
        // remove.
        f.withForm([](TFormPedsImmunizations& form) { form.cancelButton()->click(); });
        const QString file = f.dir.file("PtHistory.bin");
        QVERIFY(QFile::remove(file));
        // Save and Exit with nothing changed still writes the file again.
        f.withForm([](TFormPedsImmunizations& form) { form.saveButton()->click(); });
        QVERIFY(QFile::exists(file));
    }

    void closeQuestion()
    {
        ImmunizationFixture f;
        f.selectPatient(f.addPatient("Small", "Tim"));
        f.withForm([&](TFormPedsImmunizations& form) {
            f.enter(form, "MMR1Date", "01/15/2024");
            // Cancel keeps the form open, and the typed date stays in its box.
            f.prompter.queueAnswer(Answer::Cancel);
            QVERIFY(!form.close());
            QCOMPARE(f.prompter.texts().last(), QString("Do you want to save changes?"));
            QCOMPARE(form.dateBox("MMR1Date")->date(), QDate(2024, 1, 15));
            // No closes the form without saving, so MMR1Date stays null in the row.
            f.prompter.queueAnswer(Answer::No);
            QVERIFY(form.close());
        });
        QVERIFY(f.stored("MMR1Date").isNull());
        f.withForm([&](TFormPedsImmunizations& form) {
            f.enter(form, "MMR1Date", "01/15/2024");
            // Yes saves the date as the form closes.
            f.prompter.queueAnswer(Answer::Yes);
            QVERIFY(form.close());
        });
        QCOMPARE(f.stored("MMR1Date"), QVariant(double(Dates::toDayCount(QDate(2024, 1, 15)))));
    }

    void tabOrderByAgeColumn()
    {
        // The expected dose fields, grouped by age column as the test's name says.
        QCOMPARE(TFormPedsImmunizations::doseFields(),
                 QStringList({"HepB1Date",    "HebB2Date", "DaPT1Date",    "Hib1Date",     "IPV1Date",
                              "Prevnar1Date", "DaPT2Date", "Hib2Date",     "IPV2Date",     "Prevnar2Date",
                              "HepB3Date",    "DaPT3Date", "Hib3Date",     "Prevnar3Date", "DaPT4Date",
                              "Hib4Date",     "IPV3Date",  "Prevnar4Date", "MMR1Date",     "VaricellaDate",
                              "DaPT5Date",    "IPV4Date",  "MMR2Date"}));
    }
};

MEDROVA_TEST_MAIN(TestImmunizationsForm)
#include "test_immunizations_form.moc"
