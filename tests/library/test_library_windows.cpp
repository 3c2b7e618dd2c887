// The macro library's windows in the running program: the macro editor, the Insert menu editor
// and its commands, macro import, and Search and Replace in Macros.

#include "library/diagnosis_pane.h"
#include "library/edit_insert_menu_form.h"
#include "library/edit_macro_form.h"
#include "library/find_dlg.h"
#include "library/find_replace_dlg.h"
#include "library/import_macro_form.h"
#include "library/insert_menu_snippets.h"
#include "library/macro_highlighter.h"
#include "library/macro_import.h"
#include "library/macro_text_edit.h"
#include "macro/macro_commands.h"
#include "macro/pick_list_dialog.h"
#include "notes/find_replace_dialog.h"
#include "notes/note_tabs.h"
#include "platform/note_editor.h"
#include "platform/spell_checker.h"
#include "platform/spell_dialog.h"
#include "platform/spelling.h"
#include "support/macro_files.h"
#include "support/main_window_fixture.h"
#include "support/modal_steps.h"
#include "support/spell_marks.h"
#include "support/test_case.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

namespace
{
QString savedMacro(const QString& file, const QString& name)
{
    const auto t = readMacroFile(file);
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->valueAt(i, t->fieldIndex("Dx")).toString() == name)
            return t->valueAt(i, t->fieldIndex("Macro")).toString();
    return "<none>";
}

// Lists the Dx column in the table's row order, so a comparison checks both the names and their
// order.
QStringList names(const Table& t)
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, t.fieldIndex("Dx")).toString();
    return out;
}

// Polls for up to 5000 ms until no macro is running, then handles pending events once more before
// the test reads the note.
void waitForRun(TMainForm& form)
{
    QTRY_VERIFY_WITH_TIMEOUT(!form.macroCommands()->MacroRunning(), 5000);
    QCoreApplication::processEvents();
}

// Builds one female patient with the lower-case first name "jane", which lets {FirstNameProper}
// show its capital, and two diagnoses in the Acute category. It ends on the first row, so the
// macro editor opens on Cough.
struct Program : MainWindowFixture {
    Program()
    {
        addPatient("Smith", "jane", "F", QDate(1980, 3, 1));
        addDx("Cough", "Acute", "Dry cough.");
        addDx("Otitis", "Acute", "Ear pain, {List left,right}.");
        dm.kbmTableDx().first();
    }
    // The file the Dx table is bound to, which savedMacro reads back.
    QString macroFile() { return dm.kbmTableDx().fileName(); }
    // Needs an open note tab: it reads the editor of the active tab.
    QString note() { return form->noteTabs()->editorAt(form->noteTabs()->activeIndex())->toPlainText(); }
};
} // namespace

class TestLibraryWindows : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // A macro edited and saved is in the macro file, and the next run uses it.
    void editSaveAndRun()
    {
        // Each test builds its own Program, so no state passes from one test to the next.
        Program f;
        whenModal<TEditMacroForm>([&] { f.form->diagnosisPane()->macroButton()->click(); },
                                  [&](TEditMacroForm* ed) {
                                      QCOMPARE(ed->windowTitle(), QString("Edit Macro"));
                                      QCOMPARE(ed->editor()->toPlainText(), QString("Dry cough."));
                                      // Text just loaded into the editor is not marked modified.
                                      QVERIFY(!ed->editor()->document()->isModified());
                                      // {Header} goes in at the first cursor position, the start.
                                      // The cursor then moves to the end for {FirstNameProper},
                                      // which gives "{Header}\n\nDry cough.{FirstNameProper}"
                                      // below.
                                      ed->insertAction("{Header}")->trigger();
                                      QTextCursor c = ed->editor()->textCursor();
                                      c.movePosition(QTextCursor::End);
                                      ed->editor()->setTextCursor(c);
                                      ed->insertAction("{FirstNameProper}")->trigger();
                                      ed->saveButton()->click();
                                      ed->exitButton()->click(); // saved: no question
                                      QVERIFY(!ed->isVisible());
                                  });
        // No question or message was shown on exit, because the save came first.
        QCOMPARE(f.prompter.shown().size(), 0);
        QCOMPARE(savedMacro(f.macroFile(), "Cough"), QString("{Header}\n\nDry cough.{FirstNameProper}"));
        QVERIFY(f.form->diagnosisPane()->finder()->isEnabled());

        // With the edited macro, the header line and then the proper-cased first name "Jane"
        // (stored as "jane") show up in the note.
        f.form->runMacroButton()->click();
        waitForRun(*f.form);
        QVERIFY(f.note().startsWith("Smith, jane  DOB:"));
        QVERIFY(f.note().endsWith("\n\nDry cough.Jane"));
    }

    // An insertion alone sets the modified flag, so closing asks; a macro with a problem is
    // saved all the same, with a warning; problems are underlined with their message.
    void closeQuestionAndProblems()
    {
        Program f;
        whenModal<TEditMacroForm>([&] { f.form->diagnosisPane()->macroButton()->click(); },
                                  [&](TEditMacroForm* ed) {
                                      // Only a menu insertion, with no typing, is made here.
                                      // Answering No to the exit question leaves the stored macro
                                      // as it was.
                                      ed->insertAction("Ending  Child")->trigger();
                                      f.prompter.queueAnswer(Answer::No);
                                      ed->exitButton()->click();
                                      QVERIFY(!ed->isVisible());
                                  });
        QCOMPARE(f.prompter.texts(), QStringList{"Do you want to save your changes before exiting?"});
        QCOMPARE(f.dm.kbmTableDx().text("Macro"), QString("Dry cough."));

        whenModal<TEditMacroForm>([&] { f.form->diagnosisPane()->macroButton()->click(); },
                                  [&](TEditMacroForm* ed) {
                                      // "Allergic to " is 12 characters, so the '{' of {Alergies}
                                      // is at offset 12 and 'A' at offset 13. The problem found at
                                      // 13 therefore covers the whole command, and its underline
                                      // starts at 12, the brace.
                                      typeInto(ed->editor(), "Allergic to {Alergies}.");
                                      const MacroProblem* p = ed->editor()->highlighter()->problemAt(13);
                                      QVERIFY(p);
                                      QVERIFY(p->message.contains("Did you mean {Allergies}?"));
                                      bool underlined = false;
                                      for (const QTextLayout::FormatRange& r :
                                           ed->editor()->document()->firstBlock().layout()->formats())
                                          underlined |=
                                              r.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                                              r.start == 12;
                                      QVERIFY(underlined);
                                      // Yes to the close-box question saves the macro even though
                                      // it has a problem, and a warning follows.
                                      f.prompter.queueAnswer(Answer::Yes);
                                      ed->close(); // the close box asks too; Yes saves
                                      QVERIFY(!ed->isVisible());
                                  });
        QCOMPARE(f.prompter.shown().last().type, MessageType::Warning);
        QVERIFY(f.prompter.texts().last().startsWith("The macro was saved, but it has a problem that will "
                                                     "show when it runs:\r\nLine 1:13: Unrecognized"));
        QCOMPARE(savedMacro(f.macroFile(), "Cough"), QString("Allergic to {Alergies}."));
    }

    void findAndReplaceInTheEditor()
    {
        Program f;
        // Moves to Otitis so the editor opens on the macro containing "left".
        f.dm.kbmTableDx().locate({"Dx"}, {"Otitis"});
        whenModal<TEditMacroForm>(
            [&] { f.form->diagnosisPane()->macroButton()->click(); },
            [&](TEditMacroForm* ed) {
                ed->FindOrReplaceClick();
                TFindReplaceDialog* find = ed->findDialog();
                QVERIFY(find->isVisible());
                find->findBox()->setText("LEFT");
                find->replaceBox()->setText("both,left");
                find->matchCaseBox()->setChecked(true);
                // With Match case on, "LEFT" matches nothing, so the text stays the same and a
                // not-found message is shown.
                find->replaceAllButton()->click(); // nothing in this case
                QCOMPARE(ed->editor()->toPlainText(), QString("Ear pain, {List left,right}."));
                find->matchCaseBox()->setChecked(false);
                // Without Match case, the single "left" is replaced. This click also ends with the
                // not-found message, which is why two identical messages are expected below.
                find->replaceAllButton()->click();
                QCOMPARE(ed->editor()->toPlainText(), QString("Ear pain, {List both,left,right}."));
                ed->saveButton()->click();
                ed->exitButton()->click();
            });
        QCOMPARE(f.prompter.texts(), QStringList({"Could not find \"LEFT\"", "Could not find \"LEFT\""}));
        QCOMPARE(savedMacro(f.macroFile(), "Otitis"), QString("Ear pain, {List both,left,right}."));
    }

    // An insert added in the Insert menu editor becomes a command of the Insert menu after
    // "Update Menu", and runs into the note; it is unavailable while a macro runs.
    void insertMenuCommands()
    {
        Program f;
        whenModal<TFormEditInsertMenu>(
            [&] { f.form->action(Command::EditInsertMenu)->trigger(); },
            [&](TFormEditInsertMenu* ed) {
                QCOMPARE(ed->windowTitle(), QString("Edit Insert Menu"));
                // "Insert" adds a new record. Its caption, column 0 of the current grid row,
                // becomes the menu command's text.
                ed->navigatorButton("Insert")->click();
                QAbstractItemModel* grid = ed->grid()->model();
                QVERIFY(grid->setData(grid->index(ed->grid()->currentIndex().row(), 0), "Greeting"));
                ed->insertEditor()->setFocus();
                ed->insertEditor()->insertPlainText("Hello ");
                ed->insertAction("{FirstNameProper}")->trigger();
                // The insert text ends up as "Hello {FirstNameProper}, {List seen,examined}.", so
                // running it asks for a list choice.
                ed->insertEditor()->insertPlainText(", {List seen,examined}.");
                ed->navigatorButton("Post")->click();
                // Update Menu closes the window and writes Inserts.bin.
                ed->updateMenuButton()->click();
                QVERIFY(!ed->isVisible());
            });
        QVERIFY(QFile::exists(f.dir.file("Inserts.bin")));
        QMenu* insert = f.form->menu(Menu::Insert);
        QAction* greeting = insert->actions().last();
        QCOMPARE(greeting->text(), QString("Greeting"));
        // The new command comes after the 13 fixed entries of the Insert menu, the count
        // insertMenuOrder sees once every insert is gone.
        QCOMPARE(insert->actions().indexOf(greeting), 13);

        // No note tab: nothing runs.
        greeting->trigger();
        QVERIFY(!f.form->macroCommands()->MacroRunning());
        f.form->noteTabs()->FileNewCmdExecute();
        greeting->trigger();
        // The {List} step opens the pick list. While that macro runs, the Insert command is
        // disabled.
        QTRY_VERIFY(f.form->pickList()->isVisible());
        QVERIFY(!greeting->isEnabled());
        // Picks the second item, "examined", ending the run.
        Q_EMIT f.form->pickList()->actionChosen(PickAction::doubleClick(1, {1}));
        waitForRun(*f.form);
        QCOMPARE(f.note(), QString("Hello Jane, examined."));
        QVERIFY(greeting->isEnabled());
    }

    // The commands follow the inserts' order without regard to case; Update Menu rebuilds them.
    void insertMenuOrder()
    {
        Program f;
        Table& inserts = f.dm.kbmTableInserts();
        // "b" is added first, so a sort without regard to case must put "A" ahead of it.
        for (const char* name : {"b", "A", "c"}) {
            inserts.insert();
            inserts.setValue("Description", name);
            inserts.setValue("AInsert", QString(name) + " text");
            inserts.post();
        }
        InsertMenuSnippets* snippets = f.form->insertMenuSnippets();
        snippets->UpdateMenu();
        QStringList captions;
        QList<int> records;
        for (QAction* a : snippets->commands()) {
            captions << a->text();
            records << snippets->recordNumberOf(a);
        }
        QCOMPARE(captions, QStringList({"A", "b", "c"}));
        // Record numbers follow the sorted order, not the order of insertion, in which "b" came
        // first.
        QCOMPARE(records, QList<int>({1, 2, 3}));
        // Deleted without Update Menu: the stale last command runs nothing.
        inserts.locate({"Description"}, {"c"});
        // deleteCurrent asks for confirmation, so a Yes is queued before each deletion.
        f.prompter.queueAnswer(Answer::Yes);
        QVERIFY(f.form->editInsertMenuForm()->logic().deleteCurrent());
        f.form->noteTabs()->FileNewCmdExecute();
        // The last command still points at the deleted "c". Triggering it starts no macro.
        snippets->commands().last()->trigger();
        QVERIFY(!f.form->macroCommands()->MacroRunning());
        snippets->commands().first()->trigger();
        waitForRun(*f.form);
        QCOMPARE(f.note(), QString("A text"));
        inserts.first();
        // Empties the inserts table one record at a time, queueing a Yes for each deletion.
        while (!inserts.isEmpty()) {
            f.prompter.queueAnswer(Answer::Yes);
            f.form->editInsertMenuForm()->logic().deleteCurrent();
        }
        snippets->UpdateMenu();
        // With no inserts left, the rebuild leaves only the 13 fixed entries.
        QCOMPARE(f.form->menu(Menu::Insert)->actions().size(), 13);
    }

    void importFromAnotherFile()
    {
        Program f;
        writeMacroFile(f.dir.file("Colleague.dxm"), {{"Wart", "Skin", "Cryotherapy."},
                                                     {"Gout", "Joints", "Gout of the toe."},
                                                     {"Acne", "Skin", "Comedones."}});
        DiagnosisPane* pane = f.form->diagnosisPane();
        // The queued text answers the request for a source file name.
        f.prompter.queueText(f.dir.file("Colleague.dxm"));
        whenModal<TFormImportMacro>(
            [&] { f.form->action(Command::ImportMacros)->trigger(); },
            [&](TFormImportMacro* w) {
                // QTRY_COMPARE waits for the source file to load into the window.
                QTRY_COMPARE(w->sourceGroup()->title(), QString("Export Macro From Colleague.dxm"));
                QCOMPARE(w->destinationGroup()->title(), QString("Import Macro To Dx.dxm"));
                // While the import window is open, the diagnosis pane is detached and its grid has
                // no model.
                QVERIFY(pane->detached());
                QVERIFY(!pane->grid()->model());
                QCOMPARE(w->sourceList()->model()->rowCount(), 3);
                // Source rows are listed by name (Acne, Gout, Wart), so row 1 is Gout.
                w->sourceList()->setCurrentIndex(w->sourceList()->model()->index(1, 0)); // Gout
                QCOMPARE(w->sourceMacro()->toPlainText(), QString("Gout of the toe."));
                QCOMPARE(w->sourceCategoryBox()->currentText(), QString("Joints"));
                w->importSelectedButton()->click();
                QCOMPARE(w->destinationMacro()->toPlainText(), QString("Gout of the toe."));
                // The source filter by category, then all of that category.
                w->sourceFilterBox()->setChecked(true);
                w->sourceCategoryBox()->setEditText("Skin");
                QCOMPARE(w->sourceList()->model()->rowCount(), 2);
                w->importAllButton()->click();
                w->closeButton()->click();
            });
        QCOMPARE(f.prompter.texts(),
                 QStringList({MacroImport::chooseFirstMessage(), MacroImport::nextMessage(),
                              MacroImport::importedOneMessage(), MacroImport::importedAllMessage()}));
        QVERIFY(!pane->detached());
        // Five presentations in name order: the fixture's two, Gout imported alone, and the two
        // Skin macros.
        QCOMPARE(names(f.dm.kbmTableDx()), QStringList({"Acne", "Cough", "Gout", "Otitis", "Wart"}));
        QCOMPARE(pane->grid()->model()->rowCount(), 5);
        // Gout's category, Joints, was not there before. The import adds it, and the pane's
        // category box lists it.
        QVERIFY(pane->categoryBox()->findText("Joints") >= 0);
        QCOMPARE(savedMacro(f.macroFile(), "Gout"), QString("Gout of the toe."));
    }

    void replaceAllAcrossTheLibrary()
    {
        Program f;
        f.addDx("Zoster", "Skin", "Rash with pain and more pain.");
        whenModal<TFindReplaceDlg>([&] { f.form->action(Command::ReplaceInMacros)->trigger(); },
                                   [&](TFindReplaceDlg* d) {
                                       QCOMPARE(d->windowTitle(), QString("Replace in Macros"));
                                       // Replace All stays disabled until there is text to find.
                                       QVERIFY(!d->replaceAllButton()->isEnabled());
                                       d->findBox()->setText("pain");
                                       d->replacementBox()->setText("discomfort");
                                       // With the prompt box unchecked, each match is replaced
                                       // without a question.
                                       d->promptBox()->setChecked(false);
                                       d->replaceAllButton()->click();
                                       QVERIFY(!d->isVisible());
                                   });
        // The run across all macros ends with this message even though replacements were made.
        QCOMPARE(f.prompter.texts(), QStringList{"pain was not Found"});
        QCOMPARE(savedMacro(f.macroFile(), "Otitis"), QString("Ear discomfort, {List left,right}."));
        // Every occurrence within one macro is replaced, not only the first.
        QCOMPARE(savedMacro(f.macroFile(), "Zoster"), QString("Rash with discomfort and more discomfort."));
        QCOMPARE(savedMacro(f.macroFile(), "Cough"), QString("Dry cough."));
    }

    // The spell checker marks and checks the note text and list items of a macro, never the
    // names of its commands.
    void spellingLeavesCommandsAlone()
    {
        Program f;
        // The custom word file goes in the test's own directory.
        SpellChecker speller(SpellChecker::findDictionaries(), f.dir.file(SpellChecker::customFileName()));
        QVERIFY(speller.isValid());
        SpellChecker::install(&speller);
        // Uninstalls the checker when the test returns, including an early return from a failed
        // QVERIFY.
        const auto uninstall = qScopeGuard([] { SpellChecker::install(nullptr); });
        TEditMacroForm editor(f.dm, f.form->workspace());
        // Misspelt command names ({Alergies}, {FrstName}) and a command keyword (IfFemale) sit
        // beside misspelt note text and list items (Teh, pateint, sevre).
        const QString macro = "Teh {Alergies} pateint {IfFemale {FrstName}} has {List sevre,mild} pain.";
        whenModal<TEditMacroForm>([&] { editor.exec(); },
                                  [&](TEditMacroForm* ed) {
                                      typeInto(ed->editor(), macro);
                                      QCOMPARE(spellMarkedWords(*ed->editor()->document()),
                                               QStringList({"Teh", "pateint", "sevre"}));
                                      QTextCursor c = ed->editor()->textCursor();
                                      // indexOf finds the final "pain", because no earlier word
                                      // contains it. Nothing misspelt follows it, so every word
                                      // offered comes after the check wraps round to the start.
                                      c.setPosition(macro.indexOf("pain"));
                                      ed->editor()->setTextCursor(c);
                                      QStringList offered;
                                      onModal<TSpellDialog>([&](TSpellDialog* d) {
                                          // Records the selected word each time the dialog shows
                                          // one, then ignores it, until the dialog closes.
                                          while (d->isVisible()) {
                                              offered << ed->editor()->textCursor().selectedText();
                                              d->button("IgnoreButton")->click();
                                          }
                                      });
                                      ed->spellButton()->click();
                                      // From the insertion point on, then round from the start.
                                      QCOMPARE(offered.join('|'), QString("Teh|pateint|sevre"));
                                      QCOMPARE(f.prompter.texts().last(), Spelling::completeMessage());
                                      // Typing modified the macro, so exit asks. No discards the
                                      // changes.
                                      f.prompter.queueAnswer(Answer::No);
                                      ed->exitButton()->click();
                                  });
    }

    void searchMacros()
    {
        Program f;
        f.form->action(Command::SearchMacros)->trigger();
        TFindDlg* d = f.form->findDlg();
        QVERIFY(d->isVisible());
        // The Search Macros dialog stays non-modal, so the library can be used while it is open.
        QVERIFY(!d->isModal());
        QVERIFY(!d->findButton()->isEnabled());
        // The search ignores case: "EAR" matches only Otitis's "Ear pain".
        d->findBox()->setText("EAR");
        d->findButton()->click();
        QCOMPARE(d->results()->count(), 1);
        // Moving away to Cough first shows that the click on the result is what selects Otitis.
        f.dm.kbmTableDx().first();
        d->ResultClick(d->results()->item(0));
        QCOMPARE(f.dm.kbmTableDx().text("Dx"), QString("Otitis"));
        d->closeButton()->click();
        QVERIFY(!d->isVisible());
    }
};

MEDROVA_TEST_MAIN(TestLibraryWindows)
#include "test_library_windows.moc"
