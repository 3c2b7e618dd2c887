// The patient record in the running program: the patient list and the note tabs held while the
// data form is open, the health-maintenance warning of a new note with its way into the form,
// a history entered with the form reaching a macro's note, and shutdown with the form open.

#include "app/main_window.h"
#include "macro/macro_commands.h"
#include "notes/note_tabs.h"
#include "notes/patient_pane.h"
#include "platform/clock.h"
#include "platform/note_editor.h"
#include "record/date_box.h"
#include "record/patient_data_form.h"
#include "support/main_window_fixture.h"
#include "support/test_case.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace
{
TFormPtData& dataForm(MainWindowFixture& f)
{
    return *f.form->patientDataForm();
}
// Setting the focus and processing events lets the form's focus handling run before the keys
// arrive.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(w, text);
}
} // namespace

class TestRecordInMainWindow : public MedrovaTestCase
{
    Q_OBJECT
    FixedClock m_clock{QDateTime(QDate(2024, 6, 15), QTime(9, 0))};

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }

    void listAndTabsHeldWhileTheFormIsOpen_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("save and exit") << "save";
        QTest::newRow("cancel and exit") << "cancel";
        QTest::newRow("close box") << "box";
    }
    void listAndTabsHeldWhileTheFormIsOpen()
    {
        QFETCH(QString, closing);
        MainWindowFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        const int bob = f.addPatient("Jones", "Bob", "M");
        f.selectPatient(ann);
        // Ann's note is tab 0 and Bob's is tab 1. Bob's tab is current when the form opens on him.
        f.form->action(Command::NewNote)->trigger();
        f.selectPatient(bob);
        f.form->action(Command::NewNote)->trigger();
        QTabWidget* tabs = f.form->noteTabWidget();
        QCOMPARE(tabs->currentIndex(), 1);

        f.form->action(Command::ViewAndEdit)->trigger();
        TFormPtData& form = dataForm(f);
        QVERIFY(form.isVisible());
        QCOMPARE(form.record().patientId(), bob);
        // While the form is open, the patient pane and the patient commands are disabled, and a
        // click on another tab does not switch tabs.
        QVERIFY(!f.form->patientPane()->isEnabled());
        QVERIFY(!f.form->action(Command::AddAPatient)->isEnabled());
        QVERIFY(!f.form->action(Command::PediatricImmunizations)->isEnabled());
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        QCOMPARE(tabs->currentIndex(), 1);

        // No is queued for any question a closing path may ask. Nothing was changed, so every path
        // closes the form.
        f.prompter.queueAnswer(Answer::No);
        if (closing == "save")
            form.saveButton()->click();
        else if (closing == "cancel")
            form.cancelButton()->click();
        else
            QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        // Each closing path enables them again. Switching to tab 0 then reselects Ann's patient
        // row.
        QVERIFY(f.form->patientPane()->isEnabled());
        QVERIFY(f.form->action(Command::AddAPatient)->isEnabled());
        QVERIFY(f.form->action(Command::PediatricImmunizations)->isEnabled());
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), ann);
    }

    void alertsOfANewNote()
    {
        MainWindowFixture f;
        // Ann's own history says her tetanus shot is recent; Bob has no history row.
        const int ann = f.addPatient("Smith", "Ann", "F", QDate(1979, 1, 1));
        const int bob = f.addPatient("Jones", "Bob", "M", QDate(1979, 1, 1));
        Table& h = f.dm.kbmTablePtHistory();
        h.insert();
        h.setValue("ID", ann);
        h.setValue("TetanusDate", QDate(2020, 1, 1));
        h.post();
        f.addDx("Cough", "Acute", "Cough.");

        // Off: no check at all.
        f.selectPatient(bob);
        f.form->action(Command::NewNote)->trigger();
        QVERIFY(f.prompter.shown().isEmpty());

        // Turning hints on makes a new note warn. No Yes is queued for Bob, and the form stays
        // closed.
        f.form->action(Command::ShowPatientHints)->trigger();
        QVERIFY(f.form->workspace().options().showPatientHints);
        f.selectPatient(bob);
        f.form->action(Command::NewNote)->trigger();
        // Bob has no history row, so he is advised a physical and a dT.
        QCOMPARE(f.prompter.texts(), QStringList({"Consider a physical. Consider a dT."}));
        QCOMPARE(f.prompter.shown().last().type, MessageType::Warning);
        // The warning carries a button whose text leads into the data form.
        QCOMPARE(f.prompter.shown().last().action, QString("Record in Patient &Data"));
        QVERIFY(!dataForm(f).isVisible());

        // The next step: the form opens at the first due item's date.
        f.selectPatient(ann);
        f.prompter.queueAnswer(Answer::Yes);
        // Ann's 2020 tetanus date drops the dT, and as a woman she is advised a mammogram. Yes
        // opens the form on her, with focus in LastCPX, the first due item's box.
        f.form->action(Command::NewNote)->trigger();
        QCOMPARE(f.prompter.texts().last(), QString("Consider a physical. Consider a mammogram. "));
        QVERIFY(dataForm(f).isVisible());
        QCOMPARE(dataForm(f).record().patientId(), ann);
        QCOMPARE(dataForm(f).focusWidget(), dataForm(f).dateBox("LastCPX")->lineEdit());
        dataForm(f).CancelAndExitClick();

        // A physical as the presentation keeps the physical to itself.
        f.addDx("Annual exam", "physical", "Exam.");
        f.selectPatient(bob);
        // With that diagnosis present, Bob's warning keeps only the dT.
        f.form->action(Command::NewNote)->trigger();
        QCOMPARE(f.prompter.texts().last(), QString("Consider a dT."));
    }

    void historyFromTheFormReachesTheNote()
    {
        MainWindowFixture f;
        const int ann = f.addPatient("Smith", "Ann");
        // The note template pulls each history field, and it writes the last line only for a
        // smoker.
        f.addDx(
            "Intake", "Other",
            "FHx: {FHx}\nSHx: {SHx}\nPMHx: {PMHx}\nAllergies: {Allergies}\n{IfSmoker Counselled to quit.}");
        f.selectPatient(ann);
        f.form->action(Command::ViewAndEdit)->trigger();
        TFormPtData& form = dataForm(f);
        QApplication::setActiveWindow(&form);
        typeInto(form.textField("FHx"), "mother with diabetes");
        typeInto(form.textField("SHx"), "Teacher.");
        typeInto(form.textField("PMHx"), "asthma");
        // Typing nothing only makes Allergies the current field for the insertion.
        typeInto(form.textField("Allergies"), "");
        form.insertAction("\"NKDA\"")->trigger();
        QTest::mouseClick(form.checkBox("Smoker"), Qt::LeftButton);
        form.saveButton()->click();
        QVERIFY(!form.isVisible());

        f.form->action(Command::NewNote)->trigger();
        f.form->runMacroButton()->click();
        // The macro finishes later; the check waits up to five seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->macroCommands()->MacroRunning(), 5000);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->toPlainText(),
                 QString("FHx: mother with diabetes\nSHx: Teacher.\nPMHx: asthma\nAllergies: NKDA. \n"
                         "Counselled to quit."));
    }

    void shutdownAsksAboutTheForm()
    {
        MainWindowFixture f;
        f.selectPatient(f.addPatient("Smith", "Ann"));
        f.form->action(Command::ViewAndEdit)->trigger();
        TFormPtData& form = dataForm(f);
        // A change is left pending, so the main window's FormClose asks about the form.
        form.record().setValue("FHx", "gout");
        f.prompter.queueAnswer(Answer::Cancel);
        // Cancel stops the shutdown and keeps the form open.
        QVERIFY(!f.form->FormClose());
        QCOMPARE(f.prompter.texts().last(), QString("Do you want to save changes?"));
        QVERIFY(form.isVisible());
        // Yes saves, closes the form and lets the shutdown go on, with the value kept.
        f.prompter.queueAnswer(Answer::Yes);
        QVERIFY(f.form->FormClose());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.record().text("FHx"), QString("gout"));
    }
};

MEDROVA_TEST_MAIN(TestRecordInMainWindow)
#include "test_record_in_main_window.moc"
