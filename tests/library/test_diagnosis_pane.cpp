/*
 * Drives the diagnosis pane against a real data module in a scratch program directory: the
 * finder's keys, the category filter, the Add and Edit dialog, delete with its confirmation, and
 * the macro editor opened from the pane or the dialog. Each test builds a Fixture, which writes
 * the category table to disk, starts the data module, posts the presentations, and then builds and
 * shows the pane with its macro editor. Modal windows are handled through whenModal or onModal,
 * whose callback receives the window that opened. Messages go to the ScriptedPrompter, so an
 * answer must be queued before the action that asks for it, and each message shown can be checked
 * afterwards.
 */
#include "app/workspace.h"
#include "library/add_dx_dialog.h"
#include "library/diagnosis_pane.h"
#include "library/edit_macro_form.h"
#include "library/macro_text_edit.h"
#include "store/data_module.h"
#include "support/modal_steps.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"
#include "support/test_case.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace
{
// Kept in sorted order. The last entry, "Skin", is the pane's category before any choice, so
// switching the filter on first lists nothing. Index 0, "Acute", is what missingNameOrCategory
// picks by position.
const QStringList kCategories = {"Acute", "Chronic", "Other", "Physical", "Skin"};

struct Presentation {
    QString dx, category, macro;
};

// Builds the Category table with an index on CATEGORY, posts one row per entry of kCategories, and
// saves it as Category.bin in the scratch directory. It runs before the data module starts, so the
// categories are on disk by then.
void writeCategories(const TempProgramDir& dir)
{
    Table t("Category");
    t.setFieldDefs(TDataModule1::categoryFields());
    t.setIndexDefs({IndexDef::make("Cat_Index", "CATEGORY")});
    t.createTable();
    t.setActiveIndex("Cat_Index");
    for (const QString& c : kCategories) {
        t.insert();
        t.setValue("CATEGORY", c);
        t.post();
    }
    t.saveToFile(dir.file("Category.bin"), FileForm::Plain);
}

// Returns the Dx of each row from 0 to rowCount, so only the listed rows are included. With the
// filter on, a row of another category is absent even though it is still stored.
QStringList listed(const Table& t)
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, t.fieldIndex("Dx")).toString();
    return out;
}

// A program directory with categories and presentations, a started data module and a shown pane.
struct Fixture {
    // The steps run in this order: categories on disk, data module started, rows posted, table
    // moved to its first row, pane built. The default empty list gives an empty Dx table, which
    // the empty-list tests rely on.
    explicit Fixture(const QList<Presentation>& rows = {})
    {
        writeCategories(dir);
        startDataModule();
        for (const Presentation& p : rows) {
            // Each row is inserted, filled and posted on its own, so the table is back in Browse
            // before the next insert.
            Table& t = dm->kbmTableDx();
            t.insert();
            t.setValue("Dx", p.dx);
            t.setValue("Category", p.category);
            t.setValue("Macro", p.macro);
            t.post();
        }
        // Puts the pane on the first row when it is built, which is "Ankle Sprain" for kLibrary.
        dm->kbmTableDx().first();
        pane = std::make_unique<DiagnosisPane>(*dm);
        // chooseCategory and the tests look up categories in this box by their text, so it has to
        // be filled before any test uses it.
        pane->ComboBoxCatAddStrings();
        editor = std::make_unique<TEditMacroForm>(*dm, ws);
        // Gives the pane the editor that its macro buttons and the dialog's macro button open.
        pane->setMacroEditor(editor.get());
        // Showing and activating the pane lets finderKeys and deleteAsksAndPersists wait for an
        // active window before they rely on focus changes.
        pane->resize(260, 420);
        pane->show();
        pane->activateWindow();
    }
    // Also called after shutDown in deleteAsksAndPersists, where the new module reads back only
    // what was saved to the scratch directory.
    void startDataModule()
    {
        dm = std::make_unique<TDataModule1>();
        dm->startUp();
    }
    Table& dx() { return dm->kbmTableDx(); }
    // Returns an empty string when the table has no rows, since there is no current row to read
    // "Dx" from.
    QString current() { return dx().isEmpty() ? QString() : dx().text("Dx"); }
    // Fills the Add/Rename dialog and presses one of its buttons.
    void runDialog(void (DiagnosisPane::*command)(), const QString& name, const QString& category,
                   QPushButton* (TFormAddDlg::*button)() const = &TFormAddDlg::saveButton)
    {
        // Runs the pane's command; the second lambda receives the modal window it opened. The
        // category is chosen with findText, so text that is not in the box gives index -1 and
        // leaves no category chosen.
        whenModal([&] { (pane.get()->*command)(); },
                  [&](QWidget* w) {
                      // qobject_cast returns null for any other window, so an unexpected modal
                      // fails the test here instead of being typed into.
                      auto* dlg = qobject_cast<TFormAddDlg*>(w);
                      QVERIFY(dlg);
                      dlg->nameBox()->setText(name);
                      dlg->categoryBox()->setCurrentIndex(dlg->categoryBox()->findText(category));
                      (dlg->*button)()->click();
                      if (dlg->isVisible()) // refused: leave it the way the user would
                          dlg->cancelButton()->click();
                  });
    }
    // QComboBox::setCurrentIndex does not emit activated, which is the signal a user's pick sends,
    // so the signal is emitted by hand to imitate that pick.
    void chooseCategory(const QString& text)
    {
        QComboBox* box = pane->categoryBox();
        const int i = box->findText(text);
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }

    // Members are built in the order they are declared and destroyed in reverse. The prompter and
    // the scratch directory therefore exist before the data module is started in the constructor
    // body and outlive it, while the pane and the editor, which are built from *dm, are destroyed
    // before the data module.
    ScriptedPrompter prompter;
    TempProgramDir dir;
    std::unique_ptr<TDataModule1> dm;
    Workspace ws;
    std::unique_ptr<DiagnosisPane> pane;
    std::unique_ptr<TEditMacroForm> editor;
};

// Listed in alphabetical order: three rows are Acute, one is Chronic and one is Physical, and none
// are Other or Skin. Only "Ankle Sprain" and "Physical Exam" have macros, so the macro button
// checks depend on which row is current.
const QList<Presentation> kLibrary = {
    {"Ankle Sprain", "Acute", "{List left,right} ankle"},
    {"Asthma", "Chronic", ""},
    {"Back Pain", "Acute", ""},
    {"Physical Exam", "Physical", "{Header}"},
    {"URI", "Acute", ""},
};
} // namespace

class TestDiagnosisPane : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void finderKeys()
    {
        Fixture f(kLibrary);
        QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
        QLineEdit* finder = f.pane->finder();
        QSignalSpy hints(f.pane.get(), &DiagnosisPane::hintRequested);
        QSignalSpy enter(f.pane.get(), &DiagnosisPane::enterPressed);
        // The text set before the finder gets focus is cleared when the focus arrives, and the
        // typing hint is sent at the same time.
        finder->setText("leftover");
        finder->setFocus();
        QVERIFY(finder->text().isEmpty());
        QCOMPARE(hints.last().at(0).toString(), QString("Type the presentation or use up/down arrows."));

        // The lower-case "as" reaches "Asthma", so the finder ignores letter case.
        QTest::keyClicks(finder, "as");
        QCOMPARE(f.current(), QString("Asthma"));
        QTest::keyClicks(finder, "x"); // no match: the list stays
        QCOMPARE(f.current(), QString("Asthma"));
        QTest::keyClick(finder, Qt::Key_Backspace);
        // After the backspace the box holds "as". The "." then empties the box, but the current
        // row stays where the match put it.
        QTest::keyClicks(finder, ".");
        QVERIFY(finder->text().isEmpty());
        QCOMPARE(f.current(), QString("Asthma"));

        QTest::keyClicks(finder, "U");
        QTest::keyClick(finder, Qt::Key_Down); // at the end: nothing
        QCOMPARE(f.current(), QString("URI"));
        // The arrow keys also clear the typed text.
        QVERIFY(finder->text().isEmpty());
        QTest::keyClick(finder, Qt::Key_Up);
        // Going up from "URI" lands on "Physical Exam", which has a macro. The next Up reaches
        // "Back Pain", whose macro is the empty string, so the button reads "Create Macro".
        QCOMPARE(f.current(), QString("Physical Exam"));
        QCOMPARE(f.pane->macroButton()->text(), QString("Edit Macro"));
        QCOMPARE(f.pane->categoryText(), QString("Physical")); // filter off: the row's category
        QTest::keyClick(finder, Qt::Key_Up);
        QCOMPARE(f.pane->macroButton()->text(), QString("Create Macro"));
        QCOMPARE(f.pane->categoryText(), QString("Acute"));
        QVERIFY(finder->hasFocus());
        f.dx().first();
        QTest::keyClick(finder, Qt::Key_Up); // at the start: nothing
        QCOMPARE(f.current(), QString("Ankle Sprain"));

        bool patientFilter = true;
        // While the hook returns true, Return is swallowed; enterPressed is emitted only once it
        // returns false.
        f.pane->setPatientFilterHook([&] { return patientFilter; });
        QTest::keyClick(finder, Qt::Key_Return);
        QCOMPARE(enter.count(), 0);
        patientFilter = false;
        QTest::keyClick(finder, Qt::Key_Return);
        QCOMPARE(enter.count(), 1);

        // Leaving the box after a match shows the full name.
        QTest::keyClicks(finder, "bA");
        // Moving focus to the grid completes "bA" to the matched row's full name, "Back Pain", and
        // sets the hint back to "Hints".
        f.pane->grid()->setFocus();
        QCOMPARE(finder->text(), QString("Back Pain"));
        QCOMPARE(hints.last().at(0).toString(), QString("Hints"));
    }

    void filterByCategory()
    {
        Fixture f(kLibrary);
        QComboBox* box = f.pane->categoryBox();
        QVERIFY(!box->isEnabled());
        // Before any choice the current category is the last one of the list.
        f.dx().locate({"Dx"}, {"Asthma"});
        // The category is still "Skin", and Asthma is Chronic, so the list is empty even though
        // Asthma was located just before.
        f.pane->setFilterOn(true);
        QVERIFY(box->isEnabled());
        QCOMPARE(listed(f.dx()), QStringList());

        f.chooseCategory("Acute");
        QCOMPARE(listed(f.dx()), QStringList({"Ankle Sprain", "Back Pain", "URI"}));
        f.dx().locate({"Dx"}, {"Back Pain"});

        // Typed in other letter case the text matches no category: the filter stays.
        box->setEditText(QString());
        // "physical" differs from "Physical" only in letter case.
        QTest::keyClicks(box->lineEdit(), "physical");
        QCOMPARE(box->currentText(), QString("physical"));
        QCOMPARE(listed(f.dx()), QStringList({"Ankle Sprain", "Back Pain", "URI"}));
        // Chosen from the list it does.
        f.chooseCategory("Physical");
        QCOMPARE(listed(f.dx()), QStringList({"Physical Exam"}));
        box->setEditText(QString());
        // Text typed to exactly match a category filters without any activated signal, unlike the
        // lower-case attempt above.
        QTest::keyClicks(box->lineEdit(), "Chronic");
        QCOMPARE(listed(f.dx()), QStringList({"Asthma"}));

        // Off: everything is listed again and the presentation shown stays current.
        f.pane->setFilterOn(false);
        // Asthma stays current because, under "Chronic", it was the only listed row.
        QVERIFY(!box->isEnabled());
        QCOMPARE(listed(f.dx()).size(), kLibrary.size());
        QCOMPARE(f.current(), QString("Asthma"));
        // On again: the remembered presentation is still listed and stays current.
        f.pane->setFilterOn(true);
        QCOMPARE(f.current(), QString("Asthma"));
    }

    void addAndRename()
    {
        Fixture f(kLibrary);
        // An existing name gives two presentations of that name.
        f.runDialog(&DiagnosisPane::AddDxClick, "URI", "Acute");
        // Nothing checks for an existing name, so the second "URI" is a separate row. The table is
        // back in Browse afterwards, which means the row was posted.
        QCOMPARE(listed(f.dx()).count("URI"), 2);
        QCOMPARE(f.dx().state(), TableState::Browse);

        // Added with another category than the filter's: not listed until that one is chosen.
        f.pane->setFilterOn(true);
        f.chooseCategory("Acute");
        // The blanks around the name are kept, as the check at the next choice of "Skin" shows.
        f.runDialog(&DiagnosisPane::AddDxClick, " sore throat ", "Skin");
        QVERIFY(!listed(f.dx()).contains(" sore throat "));
        f.chooseCategory("Skin");
        QCOMPARE(listed(f.dx()), QStringList({" sore throat "})); // stored as typed

        // Rename keeps the category unless another is chosen.
        f.pane->setFilterOn(false);
        f.dx().locate({"Dx"}, {"Asthma"});
        f.runDialog(&DiagnosisPane::BttnEditDxClick, "Asthma, mild", "Chronic");
        QVERIFY(f.dx().locate({"Dx"}, {"Asthma, mild"}));
        QCOMPARE(f.dx().text("Category"), QString("Chronic"));
        QVERIFY(!listed(f.dx()).contains("Asthma"));
        // The five rows of kLibrary plus the duplicate "URI" and " sore throat " make seven; the
        // rename changed a row without adding one.
        QCOMPARE(listed(f.dx()).size(), kLibrary.size() + 2);

        // The dialog's title chooses the mode; its macro button follows the row.
        whenModal([&] { f.pane->AddDxClick(); },
                  [&](QWidget* w) {
                      auto* dlg = static_cast<TFormAddDlg*>(w);
                      QCOMPARE(dlg->windowTitle(), QString("Add Diagnosis and Category"));
                      QCOMPARE(dlg->macroButton()->text(), QString("Save and Create Macro"));
                      // With no close button in its title bar, the dialog can be closed only
                      // through its own buttons.
                      QVERIFY(!(dlg->windowFlags() & Qt::WindowCloseButtonHint));
                      dlg->cancelButton()->click();
                  });
        f.dx().locate({"Dx"}, {"Ankle Sprain"});
        whenModal([&] { f.pane->BttnEditDxClick(); },
                  [&](QWidget* w) {
                      auto* dlg = static_cast<TFormAddDlg*>(w);
                      QCOMPARE(dlg->windowTitle(), QString("Edit Diagnosis"));
                      QCOMPARE(dlg->nameBox()->text(), QString("Ankle Sprain"));
                      QCOMPARE(dlg->categoryBox()->currentText(), QString("Acute"));
                      QCOMPARE(dlg->macroButton()->text(), QString("Save and Edit Macro"));
                      dlg->cancelButton()->click();
                  });
    }

    // On an empty table, Edit has no row to rename, so it posts a new one with the given name and
    // category.
    void renameOnEmptyListStartsAPresentation()
    {
        Fixture f;
        f.runDialog(&DiagnosisPane::BttnEditDxClick, "Cough", "Acute");
        QCOMPARE(listed(f.dx()), QStringList({"Cough"}));
        QCOMPARE(f.dx().text("Category"), QString("Acute"));
    }

    void cancelLeavesTheListUnchanged()
    {
        Fixture f(kLibrary);
        // Reads the bytes of the presentations file before anything is cancelled. If the file
        // cannot be opened, the result is an empty array, and the later QVERIFY on opening the
        // file fails.
        const QByteArray before = [&] {
            QFile file(f.dir.file("Dx.dxm"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        f.dx().locate({"Dx"}, {"Asthma"});
        f.runDialog(&DiagnosisPane::AddDxClick, "Otitis", "Acute", &TFormAddDlg::cancelButton);
        f.runDialog(&DiagnosisPane::BttnEditDxClick, "Renamed", "Skin", &TFormAddDlg::cancelButton);
        QCOMPARE(listed(f.dx()).size(), kLibrary.size());
        QVERIFY(f.dx().locate({"Dx"}, {"Asthma"}));
        QCOMPARE(f.dx().text("Category"), QString("Chronic"));
        QCOMPARE(f.dx().state(), TableState::Browse);
        QFile file(f.dir.file("Dx.dxm"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal bytes show that cancelling either dialog wrote nothing to the file.
        QCOMPARE(file.readAll(), before);
    }

    void missingNameOrCategory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("refused");
        // An empty category makes findText return -1, so no category is chosen. A name made only
        // of blanks is accepted because the check does not trim it.
        QTest::newRow("no name") << ""
                                 << "Acute" << true;
        QTest::newRow("no category") << "Flu"
                                     << "" << true;
        QTest::newRow("blanks count as a name") << "   "
                                                << "Acute" << false;
    }
    void missingNameOrCategory()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(bool, refused);
        Fixture f(kLibrary);
        whenModal([&] { f.pane->AddDxClick(); },
                  [&](QWidget* w) {
                      auto* dlg = static_cast<TFormAddDlg*>(w);
                      dlg->nameBox()->setText(name);
                      dlg->categoryBox()->setCurrentIndex(dlg->categoryBox()->findText(category));
                      dlg->saveButton()->click();
                      QCOMPARE(dlg->isVisible(), refused);
                      if (!refused)
                          return;
                      QCOMPARE(f.prompter.shown().size(), 1);
                      QCOMPARE(f.prompter.shown().at(0).type, MessageType::Information);
                      QCOMPARE(f.prompter.shown().at(0).buttons, Buttons::Ok);
                      QCOMPARE(f.prompter.shown().at(0).text,
                               QString("You must first enter a name and category."));
                      // The refused row is still in Insert state, so the next Save completes that
                      // same row instead of starting another.
                      QCOMPARE(f.dx().state(), TableState::Insert); // still in editing
                      // Completing the entry saves it.
                      dlg->nameBox()->setText("Flu");
                      // Picks the first category in the dialog's box.
                      dlg->categoryBox()->setCurrentIndex(0);
                      dlg->saveButton()->click();
                      QVERIFY(!dlg->isVisible());
                  });
        // Both branches end with exactly one new row: the row of blanks when it was accepted, or
        // "Flu" when the first try was refused.
        QCOMPARE(listed(f.dx()).size(), kLibrary.size() + 1);
    }

    void deleteAsksAndPersists()
    {
        Fixture f(kLibrary);
        QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
        QLineEdit* finder = f.pane->finder();
        finder->setFocus();
        // "ur" matches "URI" regardless of letter case, and moving focus to the grid fills the box
        // with the full name, which the confirmation text then uses.
        QTest::keyClicks(finder, "ur");
        f.pane->grid()->setFocus();
        QCOMPARE(finder->text(), QString("URI"));

        f.prompter.queueAnswer(Answer::Cancel);
        f.pane->DeleteDxActionExecute();
        QCOMPARE(f.prompter.shown().last().text, QString("Are you sure you want to delete Dx URI?"));
        QCOMPARE(f.prompter.shown().last().buttons, Buttons::YesCancel);
        QCOMPARE(f.prompter.shown().last().type, MessageType::Confirmation);
        // Cancel on the confirmation leaves all five rows in place.
        QCOMPARE(listed(f.dx()).size(), kLibrary.size());

        f.prompter.queueAnswer(Answer::Yes);
        f.pane->DeleteDxActionExecute();
        QVERIFY(!listed(f.dx()).contains("URI"));

        // Gone after a restart with no other change in between.
        f.pane.reset();
        f.dm->shutDown();
        f.startDataModule();
        QCOMPARE(listed(f.dx()), QStringList({"Ankle Sprain", "Asthma", "Back Pain", "Physical Exam"}));
    }

    void deleteOnEmptyListIsRefused()
    {
        Fixture f;
        f.prompter.queueAnswer(Answer::Yes);
        f.pane->DeleteDxActionExecute();
        // The confirmation is shown even on an empty list and is answered Yes. The error comes
        // second, when the delete has no row to act on.
        QCOMPARE(f.prompter.shown().size(), 2);
        QCOMPARE(f.prompter.shown().at(1).type, MessageType::Error);
        QVERIFY(f.prompter.shown().at(1).text.endsWith("Cannot perform this operation on an empty dataset"));
        QVERIFY(f.dx().isEmpty());
    }

    void saveAndCreateMacro()
    {
        Fixture f(kLibrary);
        bool editorRan = false;
        // Save and Create Macro opens the editor on the presentation just saved, even when an
        // older one has the same name.
        whenModal([&] { f.pane->AddDxClick(); },
                  [&](QWidget* w) {
                      auto* dlg = static_cast<TFormAddDlg*>(w);
                      dlg->nameBox()->setText("URI");
                      dlg->categoryBox()->setCurrentIndex(dlg->categoryBox()->findText("Other"));
                      // Registers a handler for the editor before the dialog's macro button opens
                      // it, so the editor runs inside the dialog's modal callback.
                      onModal<TEditMacroForm>([&](TEditMacroForm* ed) {
                          editorRan = true;
                          QVERIFY(ed->editor()->toPlainText().isEmpty());
                          typeInto(ed->editor(), "Cough for {Interval}.");
                          ed->saveButton()->click();
                          ed->exitButton()->click(); // saved: closes without a question
                          QVERIFY(!ed->isVisible());
                      });
                      dlg->macroButton()->click();
                  });
        QVERIFY(editorRan);
        // No message was shown at all, because the editor was saved before Exit was clicked.
        QCOMPARE(f.prompter.shown().size(), 0);
        QCOMPARE(f.pane->macroButton()->text(), QString("Edit Macro"));
        QCOMPARE(f.dx().text("Category"), QString("Other"));
        QCOMPARE(f.dx().text("Macro"), QString("Cough for {Interval}."));
        // Locating on both Dx and Category tells the two "URI" rows apart. The older row's macro,
        // given as an empty string in kLibrary, reads as null.
        QVERIFY(f.dx().locate({"Dx", "Category"}, {"URI", "Acute"}));
        QVERIFY(f.dx().isNull("Macro")); // the older one is untouched

        // Unsaved changes: Cancel keeps the editor open, No drops them.
        f.dx().locate({"Dx"}, {"Ankle Sprain"});
        whenModal([&] { f.pane->BtnCreateMacroClick(); },
                  [&](QWidget* w) {
                      auto* ed = static_cast<TEditMacroForm*>(w);
                      QCOMPARE(ed->editor()->toPlainText(), QString("{List left,right} ankle"));
                      typeInto(ed->editor(), "changed");
                      f.prompter.queueAnswer(Answer::Cancel);
                      // Closing the window asks the same question as Exit. Cancel keeps the editor
                      // visible with its changes.
                      ed->close();
                      QVERIFY(ed->isVisible());
                      QCOMPARE(f.prompter.shown().last().text,
                               QString("Do you want to save your changes before exiting?"));
                      QCOMPARE(f.prompter.shown().last().buttons, Buttons::YesNoCancel);
                      f.prompter.queueAnswer(Answer::No);
                      ed->exitButton()->click();
                      QVERIFY(!ed->isVisible());
                  });
        // Answering No drops the typed change and leaves the table in Browse with the stored
        // macro.
        QCOMPARE(f.dx().state(), TableState::Browse);
        QCOMPARE(f.dx().text("Macro"), QString("{List left,right} ankle"));

        // Yes saves; clearing the text makes the button read "Create Macro".
        whenModal([&] { f.pane->BtnCreateMacroClick(); },
                  [&](QWidget* w) {
                      auto* ed = static_cast<TEditMacroForm*>(w);
                      // With the text cleared and Yes answered, the empty macro is saved as null,
                      // and the pane's button goes back to "Create Macro".
                      typeInto(ed->editor(), "");
                      f.prompter.queueAnswer(Answer::Yes);
                      ed->exitButton()->click();
                  });
        QCOMPARE(f.dx().text("Dx"), QString("Ankle Sprain"));
        QVERIFY(f.dx().isNull("Macro"));
        QCOMPARE(f.pane->macroButton()->text(), QString("Create Macro"));
    }
};

MEDROVA_TEST_MAIN(TestDiagnosisPane)
#include "test_diagnosis_pane.moc"
