// The patient data form over the real tables: opening and closing it in its three ways, the
// text insertions, the date boxes, the history template and "Insert Medical Problems" through
// the interpreter's field mode.

#include "app/settings_store.h"
#include "platform/clock.h"
#include "platform/spell_checker.h"
#include "platform/spelling.h"
#include "record/date_box.h"
#include "record/history_template_form.h"
#include "record/patient_data_form.h"
#include "support/fail_device.h"
#include "support/note_tabs_fixture.h"
#include "support/spell_marks.h"
#include "support/test_case.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace
{
// The form is built in a member initializer from the fixture's workspace, data module, macros and
// window. These base members already exist at that point, because base classes are constructed
// first.
struct FormFixture : NoteTabsFixture {
    TFormPtData* form = new TFormPtData(ws, dm, *macros, &window);

    ~FormFixture() { delete form; }

    // Opens the form for a new patient; returns the patient's ID.
    int open(const QString& sex = QStringLiteral("F"))
    {
        // Adds "Ann Smith" with the given sex and selects her. A refused MenuEditPtDataClick gives
        // 0 instead of an ID.
        const int id = addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"), sex);
        selectPatient(id);
        if (!form->MenuEditPtDataClick())
            return 0;
        // The form becomes the active window and events are processed, so later setFocus calls
        // take effect and the focus handlers run.
        QApplication::setActiveWindow(form);
        QCoreApplication::processEvents();
        return id;
    }
    Table& history() { return dm.kbmTablePtHistory(); }
    QVariant stored(const QString& field)
    {
        // Finds the row by the form's patient ID instead of taking the first row, so other rows or
        // cursor moves do not matter.
        history().locate({"ID"}, {form->record().patientId()});
        return history().value(field);
    }
    void focus(QWidget* w)
    {
        // Processing events after setFocus lets the previous widget's focus-out handling run
        // before the test checks anything. For example, a date box commits its text this way.
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
};
} // namespace

class TestPatientDataForm : public MedrovaTestCase
{
    Q_OBJECT
    FixedClock m_clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }

    void openAndCloseTheForm()
    {
        FormFixture f;
        // The spy is attached before open, so it sees the first openChanged(true).
        QSignalSpy opened(f.form, &TFormPtData::openChanged);
        const int ann = f.open();
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.form->windowTitle(), QString("Enter and View Data for Ann Smith"));
        QCOMPARE(f.history().rowCount(), 1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toBool(), true);

        // Cancel and Exit hides the form, emits openChanged(false) and writes a NormPos entry into
        // the form's placement section.
        f.form->CancelAndExitClick();
        QVERIFY(!f.form->isVisible());
        QCOMPARE(opened.takeFirst().at(0).toBool(), false);
        QVERIFY(!IniReadText(TFormPtData::placementSection(), "NormPos", QString()).isEmpty());

        // Reopened: the same history row.
        QVERIFY(f.form->MenuEditPtDataClick());
        QCOMPARE(f.history().rowCount(), 1);
        QCOMPARE(f.form->record().patientId(), ann);
        f.form->SaveAndExitClick();
        QVERIFY(!f.form->isVisible());

        // A patient half typed in the pane comes first.
        f.dm.kbmTablePatient().edit();
        QVERIFY(!f.form->MenuEditPtDataClick());
        QCOMPARE(f.prompter.texts().last(), QString("Finish editing the current patient then try again."));
        QVERIFY(!f.form->isVisible());
        f.dm.kbmTablePatient().cancel();
    }

    void femaleDatesHidden_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<bool>("shown");
        // Only values that read as male hide the female dates, in either letter case as the second
        // row shows. Empty and unknown values show them.
        QTest::newRow("M") << "M" << false;
        QTest::newRow("male in lower case") << "male" << false;
        QTest::newRow("F") << "F" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("other") << "U" << true;
    }
    void femaleDatesHidden()
    {
        QFETCH(QString, sex);
        QFETCH(bool, shown);
        FormFixture f;
        const int id = f.addPatient("Smith", "Ann");
        // A sex the register's own checks would refuse, as an old file may hold.
        Table& p = f.dm.kbmTablePatient();
        f.dm.visitStamp = true;
        p.edit();
        p.setValue("Sex", sex);
        p.post();
        f.dm.visitStamp = false;
        f.selectPatient(id);
        QVERIFY(f.form->MenuEditPtDataClick());
        // The date box and its label both follow the sex. The hemoccult box is shown in every
        // case.
        for (const char* field : {"PAPDate", "LastMam"}) {
            QCOMPARE(f.form->dateBox(field)->isVisible(), shown);
            QCOMPARE(f.form->labelOf(field)->isVisible(), shown);
        }
        QVERIFY(f.form->dateBox("HemoccultDate")->isVisible());
    }

    void fontNeverAbove11_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        // A stored size above 11 is cut to 11, a smaller size is kept, and no stored size gives
        // 11.
        QTest::newRow("14 points") << "14" << 11;
        QTest::newRow("10 points") << "10" << 10;
        QTest::newRow("no size kept") << "" << 11;
    }
    void fontNeverAbove11()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        FormFixture f;
        // Font settings are read from the ini section named after the current user, here "Doc".
        f.ws.setCurrentUser("Doc");
        if (!stored.isEmpty())
            IniWriteText("Doc", "FontSize", stored);
        IniWriteText("Doc", "FontName", "Courier New");
        f.open();
        for (QTextEdit* t : f.form->textFields()) {
            QCOMPARE(t->font().pointSize(), shown);
            QCOMPARE(t->font().family(), QString("Courier New"));
        }
        // The loop above must have covered exactly six text fields, each in the user's font
        // family.
        QCOMPARE(f.form->textFields().size(), 6);
    }

    void textInsertions()
    {
        FormFixture f;
        f.open();
        QTextEdit* allergies = f.form->textField("Allergies");
        // The text field that has the focus becomes the current field, and insertions go into it.
        f.focus(allergies);
        QCOMPARE(f.form->currentField(), allergies);
        // Each insertion appends the text plus ". ", after a space when the field already holds
        // text. The first gives "NKDA. ", the second gives "NKDA. " + " " + "NKDA. ". The row
        // holds the result at once.
        f.form->insertAction("\"NKDA\"")->trigger();
        f.form->insertAction("\"NKDA\"")->trigger();
        QCOMPARE(allergies->toPlainText(), QString("NKDA.  NKDA. "));
        QCOMPARE(f.stored("Allergies").toString(), QString("NKDA.  NKDA. "));
        // The pop-up menu offers the same four.
        const QList<QAction*> popup = f.form->fieldMenu()->actions();
        // The last entry of the field's pop-up menu is an "Insert Text" submenu with the same four
        // insertions.
        QCOMPARE(popup.last()->menu()->actions().size(), 4);
        QCOMPARE(popup.last()->text(), QString("Insert Text"));

        // Nothing happens while the current field does not have the focus.
        f.focus(f.form->dateBox("FluDate")->lineEdit());
        f.form->insertAction("\"Unremarkable\"")->trigger();
        QCOMPARE(allergies->toPlainText(), QString("NKDA.  NKDA. "));

        QTextEdit* fhx = f.form->textField("FHx");
        fhx->setPlainText("Adopted.");
        // The family history template appends its outline directly after the existing text, with
        // no separator, and makes FHx the current field.
        f.form->FamilyHistoryTemplateClick();
        QCOMPARE(f.form->currentField(), fhx);
        QCOMPARE(fhx->toPlainText(),
                 QString("Adopted.Mother: , Father: , Sister: , Brother: ,Maternal Grandmother: ,Maternal "
                         "Grandfather: , Paternal Grandmother: , Paternal Grandfather: "));
    }

    // With a checker installed the text fields mark misspelt words as they are typed; the
    // pop-up menu puts a marked word's suggestions above its own items, and a chosen one goes
    // into the row like typing.
    void textFieldsSpelledLive()
    {
        QTemporaryDir dir;
        // The custom word list is created inside the temporary directory and is removed along with
        // it.
        SpellChecker checker(SpellChecker::findDictionaries(), dir.filePath(SpellChecker::customFileName()));
        QVERIFY(checker.isValid());
        SpellChecker::install(&checker);
        // The guard is declared after the checker, so it is destroyed first. The checker is
        // therefore uninstalled before it goes out of scope, even when a check fails and returns
        // early.
        const auto uninstall = qScopeGuard([] { SpellChecker::install(nullptr); });
        FormFixture f;
        f.open();
        QTextEdit* fhx = f.form->textField("FHx");
        f.focus(fhx);
        QTest::keyClicks(fhx, "Mother: hypertensoin");
        QCoreApplication::processEvents();
        // The checker is attached to every text field, not only to the one that was typed into.
        for (QTextEdit* t : f.form->textFields())
            QVERIFY(Spelling::isAttached(t));
        QCOMPARE(spellMarkedWords(*fhx->document()), QStringList({"hypertensoin"}));

        QTextCursor word = fhx->document()->find("hypertensoin");
        // The cursor goes two characters into the word, so the menu is requested for that word.
        word.setPosition(word.selectionStart() + 2);
        QStringList shown;
        // The timer is queued before the menu request, so it runs while the menu is open. If no
        // pop-up is active it records nothing, and the checks below fail.
        QTimer::singleShot(0, f.form, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                shown << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == "hypertension") {
                    a->trigger();
                    break;
                }
            menu->close();
        });
        Q_EMIT fhx->customContextMenuRequested(fhx->cursorRect(word).center());
        QVERIFY(shown.indexOf("hypertension") >= 0);
        // Suggestions come first, then "Add to Dictionary", then the editor's own items starting
        // with "Cu&t". "Insert Text" stays last.
        QVERIFY(shown.indexOf("hypertension") < shown.indexOf("Add to Dictionary"));
        QVERIFY(shown.indexOf("Add to Dictionary") < shown.indexOf("Cu&t"));
        QCOMPARE(shown.last(), QString("Insert Text"));
        // Choosing the suggestion replaces the misspelt word and clears its mark, and Save and
        // Exit writes it to the row.
        QCOMPARE(fhx->toPlainText(), QString("Mother: hypertension"));
        QVERIFY(spellMarkedWords(*fhx->document()).isEmpty());
        f.form->SaveAndExitClick();
        QCOMPARE(f.stored("FHx").toString(), QString("Mother: hypertension"));
    }

    // A text field takes no more than its field holds; the chronic medication list keeps CR LF
    // line ends, one medication per line, as the list of chronic medications reads them.
    void textFieldsAsStored()
    {
        FormFixture f;
        f.open();
        QTextEdit* shx = f.form->textField("SHx");
        f.focus(shx);
        // 250 characters leave room for only four more under the 254 limit, so of "bcdefg" only
        // "bcde" is taken.
        shx->setPlainText(QString(250, 'a'));
        shx->moveCursor(QTextCursor::End);
        QTest::keyClicks(shx, "bcdefg");
        QCOMPARE(shx->toPlainText().size(), 254);
        QCOMPARE(f.form->record().text("SHx"), QString(250, 'a') + "bcde");
        QTextEdit* meds = f.form->textField("MedList");
        f.focus(meds);
        QTest::keyClicks(meds, "aspirin");
        // Return puts a line break in the editor, and the row holds it as CR LF.
        QTest::keyClick(meds, Qt::Key_Return);
        QTest::keyClicks(meds, "metformin");
        QCOMPARE(f.form->record().text("MedList"), QString("aspirin\r\nmetformin"));
    }

    void datesAndTheCenturyRule_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        // With today fixed at 1 June 2024, a date two years ahead goes back a century. A date 200
        // days ahead is within a year and is kept. An empty box clears the date.
        QTest::newRow("2 years ahead") << "PneumovaxDate"
                                       << "06/01/2026" << QDate(1926, 6, 1);
        QTest::newRow("last visit 2 years ahead") << "LastVisit"
                                                  << "06/01/2026" << QDate(1926, 6, 1);
        QTest::newRow("200 days ahead") << "FluDate"
                                        << "12/18/2024" << QDate(2024, 12, 18);
        QTest::newRow("cleared") << "FFSDate"
                                 << "" << QDate();
    }
    void datesAndTheCenturyRule()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        FormFixture f;
        f.open();
        // FFSDate starts with a value, so clearing its box shows the value is removed, not just
        // left empty.
        f.form->record().setValue("FFSDate", QDate(2020, 1, 1));
        DateBox* box = f.form->dateBox(field);
        f.focus(box->lineEdit());
        box->lineEdit()->setText(typed);
        // Moving the focus out of the box commits it. The row is then still in editing, not
        // posted.
        f.focus(f.form->textField("PMHx"));
        QCOMPARE(f.form->record().date(field), stored);
        QCOMPARE(box->date(), stored);
        QVERIFY(f.form->record().editing());
    }

    void wrongDateRefusesToBeLeft()
    {
        FormFixture f;
        f.open();
        DateBox* box = f.form->dateBox("LastCPX");
        f.focus(box->lineEdit());
        // Month 13 and day 45 do not form a valid date.
        box->lineEdit()->setText("13/45/2020");
        f.focus(f.form->textField("PMHx"));
        QCOMPARE(f.prompter.texts().last(), QString("'13/45/2020' is not a valid date."));
        // The focus may return to the box only after queued events, hence the retrying check.
        // Meanwhile the field stays null.
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        QVERIFY(f.form->record().value("LastCPX").isNull());
        // Nor does the form close with it.
        f.form->SaveAndExitClick();
        QVERIFY(f.form->isVisible());
    }

    void closeBoxAfterOnlyTheSmokerBox()
    {
        FormFixture f;
        f.open();
        f.form->record().post(); // nothing pending from the first field's focus
        // Because of the post above, the Smoker box alone puts the history row into editing, so
        // the close question comes from this change only.
        QCheckBox* smoker = f.form->checkBox("Smoker");
        QTest::mouseClick(smoker, Qt::LeftButton);
        QVERIFY(f.form->record().editing(PatientRecord::Row::History));

        // Cancel keeps the form open and the box checked. The question is an information box with
        // Yes, No and Cancel buttons.
        f.prompter.queueAnswer(Answer::Cancel);
        QVERIFY(!f.form->close());
        QCOMPARE(f.prompter.shown().last().text, QString("Do you want to save changes?"));
        QCOMPARE(f.prompter.shown().last().type, MessageType::Information);
        QCOMPARE(f.prompter.shown().last().buttons, Buttons::YesNoCancel);
        QVERIFY(f.form->isVisible());
        QVERIFY(smoker->isChecked());

        // No closes the form and discards the click, so Smoker is not stored.
        f.prompter.queueAnswer(Answer::No);
        QVERIFY(f.form->close());
        QVERIFY(f.stored("Smoker").isNull());

        QVERIFY(f.form->MenuEditPtDataClick());
        QTest::mouseClick(f.form->checkBox("Smoker"), Qt::LeftButton);
        f.prompter.queueAnswer(Answer::Yes);
        QVERIFY(f.form->close());
        QCOMPARE(f.stored("Smoker").toBool(), true);
        // Three questions were asked in all: Cancel and No in the first round, Yes in the second.
        QCOMPARE(f.prompter.texts().count("Do you want to save changes?"), 3);
    }

    // A save that cannot be written keeps the form open; the next save writes it, by "Save and
    // Exit" or by the close box's question.
    void failedSaveKeepsTheFormOpen_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("save and exit") << false;
        QTest::newRow("close box") << true;
    }
    void failedSaveKeepsTheFormOpen()
    {
        QFETCH(bool, closeBox);
        FormFixture f;
        f.open();
        QTextEdit* shx = f.form->textField("SHx");
        f.focus(shx);
        QTest::keyClicks(shx, "Retired.");
        {
            // Saves fail while failing is in scope. Leaving the block lets the next save succeed.
            FailingSaves failing(10);
            f.form->SaveAndExitClick();
        }
        QVERIFY(f.form->isVisible());
        // The failed save shows an error and leaves the form open, with the text still pending.
        QCOMPARE(f.prompter.shown().last().type, MessageType::Error);
        if (closeBox) {
            f.prompter.queueAnswer(Answer::Yes);
            QVERIFY(f.form->close());
            QCOMPARE(f.prompter.shown().last().text, QString("Do you want to save changes?"));
        } else {
            f.form->SaveAndExitClick();
        }
        QVERIFY(!f.form->isVisible());
        // The file is loaded into a fresh table, so the check reads what is on disk and not the
        // program's own row.
        Table reread("check");
        reread.setFieldDefs(TDataModule1::historyFields());
        reread.createTable();
        reread.loadFromFile(f.dir.file("PtHistory.bin"), FileForm::Plain);
        reread.first();
        QCOMPARE(reread.text("SHx"), QString("Retired."));
    }

    void historyTemplateTransfers()
    {
        FormFixture f;
        // The patient is male, so the template's sentence reads "He".
        f.open("M");
        // The timer is queued first, so it works the template, a child of the form, while
        // HistoryUtilityClick waits on it.
        QTimer::singleShot(0, f.form, [&] {
            auto* t = f.form->findChild<TFormPtHistoryTemplate*>();
            QVERIFY(t && t->isVisible());
            t->choice("Tobacco", "Smokes")->click();
            t->tobaccoText()->setText("1 ppd");
            t->problem("hypertension")->click();
            t->problem("gout")->click();
            t->transferButton()->click();
        });
        f.form->HistoryUtilityClick();
        // The transfer writes the social and medical history text, ticks Smoker and FluIndicated,
        // and posts the row.
        QCOMPARE(f.form->textField("SHx")->toPlainText(), QString("He smokes 1 ppd. "));
        QCOMPARE(f.form->textField("PMHx")->toPlainText(), QString("gout, hypertension"));
        QVERIFY(f.form->checkBox("Smoker")->isChecked());
        QVERIFY(f.form->checkBox("FluIndicated")->isChecked());
        QVERIFY(!f.form->record().editing(PatientRecord::Row::History));
        QCOMPARE(f.stored("FluIndicated").toBool(), true);

        // The close box asks; No transfers nothing.
        QTimer::singleShot(0, f.form, [&] {
            auto* t = f.form->findChild<TFormPtHistoryTemplate*>();
            t->choice("Marrital Status", "Widow(er)")->click();
            f.prompter.queueAnswer(Answer::No);
            t->close();
        });
        f.form->HistoryUtilityClick();
        QCOMPARE(f.prompter.texts().last(), QString("Do you want to transfer data?"));
        // The Widow(er) choice was not transferred, so SHx is unchanged.
        QCOMPARE(f.form->textField("SHx")->toPlainText(), QString("He smokes 1 ppd. "));
    }

    void insertMedicalProblemsIntoTheField()
    {
        FormFixture f;
        f.open();
        QTextEdit* pmhx = f.form->textField("PMHx");
        f.focus(pmhx);
        // Position 8 falls just after "asthma, ", so the chosen problem goes between the comma and
        // the semicolon.
        pmhx->setPlainText("asthma, ; stable");
        QTextCursor c = pmhx->textCursor();
        c.setPosition(8);
        pmhx->setTextCursor(c);
        f.form->InsertMedicalProblemsClick();
        QTRY_VERIFY(f.pickList->isVisible());
        // Field mode is on while the run waits for a choice.
        QVERIFY(f.macros->fieldMode());
        QListWidget* list = f.pickList->ListBoxSelect();
        QCOMPARE(list->count(), 40); // field mode offers the list whatever the field holds
        const int gout = list->row(list->findItems("gout", Qt::MatchExactly).first());
        // A double click on gout, giving its row both as the clicked row and as the selection.
        Q_EMIT f.pickList->actionChosen(PickAction::doubleClick(gout, {gout}));
        QTRY_VERIFY(!f.macros->MacroRunning());
        // The run inserts at the saved cursor position, posts the row and leaves field mode.
        QCOMPARE(pmhx->toPlainText(), QString("asthma, gout; stable"));
        QVERIFY(!f.form->record().editing(PatientRecord::Row::History));
        QCOMPARE(f.stored("PMHx").toString(), QString("asthma, gout; stable"));
        QVERIFY(!f.macros->fieldMode());

        // The form closing ends a run still waiting to fill the field.
        f.form->InsertMedicalProblemsClick();
        QTRY_VERIFY(f.pickList->isVisible());
        // Closing the form while the pick list waits stops the run and hides the list. PMHx keeps
        // its earlier value.
        f.form->CancelAndExitClick();
        QVERIFY(!f.macros->MacroRunning());
        QVERIFY(!f.pickList->isVisible());
        QCOMPARE(f.stored("PMHx").toString(), QString("asthma, gout; stable"));
    }
};

MEDROVA_TEST_MAIN(TestPatientDataForm)
#include "test_patient_data_form.moc"
