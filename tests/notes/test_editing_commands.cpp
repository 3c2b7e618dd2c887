/*
 * Exercises the note editing commands inside the full main window: the format toggles and toolbar
 * state, the font size box, super- and subscript, title case and find-and-replace. It also covers
 * the spelling check, live spelling marks, spelling suggestions in the context menu, macro pastes
 * and spelling in the diagnosis add dialog, plus the patient grid clipboard. Fixture installs a
 * spell checker, adds one patient, registers the patient names and opens a note tab, undoing the
 * install when it goes. ModalSteps is queued before a command that opens modal dialogs, because
 * such a command returns only after they close. A polling timer then answers each dialog as it
 * becomes the active modal widget.
 */
#include "library/add_dx_dialog.h"
#include "library/diagnosis_pane.h"
#include "macro/macro_commands.h"
#include "notes/editing_commands.h"
#include "notes/font_size_box.h"
#include "notes/note_tabs.h"
#include "notes/patient_pane.h"
#include "notes/register_names.h"
#include "platform/note_editor.h"
#include "platform/rich_text_format.h"
#include "platform/rich_text_writer.h"
#include "platform/spell_checker.h"
#include "platform/spell_dialog.h"
#include "platform/spell_highlighter.h"
#include "platform/spelling.h"
#include "support/main_window_fixture.h"
#include "support/spell_marks.h"
#include "support/test_case.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace
{

// Answers modal windows as they come up, in order: each step waits for a modal window of its
// class and acts on it. Steps left over mean a window never came.
class ModalSteps : public QObject
{
public:
    // Queues a step that matches a window by qobject_cast to W and then acts on it. The polling
    // timer is connected and started on the first call only; later calls see it active, so there
    // is never a second connection. It checks every 5 ms.
    template <class W> void then(std::function<void(W&)> act)
    {
        m_steps.push_back({[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                           [act](QWidget* w) { act(*qobject_cast<W*>(w)); }});
        if (!m_timer.isActive()) {
            connect(&m_timer, &QTimer::timeout, this, [this] {
                QWidget* w = QApplication::activeModalWidget();
                // Nothing is done while no modal window is up, while the window already handled is
                // still active, when no steps remain, or when the front step wants another class.
                if (!w || w == m_last || m_steps.empty() || !m_steps.front().first(w))
                    return;
                m_last = w;
                // Taken off first, and run from a timer of its own: the step may open the next
                // window and wait in it while this timer goes on looking.
                const auto act = m_steps.front().second;
                m_steps.erase(m_steps.begin());
                // The single shot uses w as its context, so it is dropped if w is destroyed before
                // it runs.
                QTimer::singleShot(0, w, [act, w] { act(w); });
            });
            m_timer.start(5);
        }
    }
    // True once every step has been taken off the queue, which happens just before its action is
    // scheduled.
    bool done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    // Compared by address only, so a later modal window is never mistaken for the one just
    // handled.
    QWidget* m_last = nullptr;
    std::vector<std::pair<std::function<bool(QWidget*)>, std::function<void(QWidget*)>>> m_steps;
};
// Moves to one character inside the first match of word. charFormat reports the format of the
// character before the cursor, which is the word's first character.
QTextCharFormat formatOf(NoteEditor& e, const QString& word)
{
    QTextCursor c = e.document()->find(word);
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

// The whole window with a spell checker installed and one note tab open.
struct Fixture : MainWindowFixture {
    // The custom word file lives in the fixture's folder. Members are built in declaration order,
    // so checker exists before names, which is given it.
    SpellChecker checker{SpellChecker::findDictionaries(), dir.file(SpellChecker::customFileName())};
    RegisterNames names{dm.kbmTablePatient(), checker};
    NoteEditor* editor = nullptr;

    Fixture()
    {
        SpellChecker::install(&checker);
        // The patient is added before names.update so the last name is registered; the live-marks
        // test expects "Wojciechowski" not to be marked.
        addPatient("Wojciechowski", "Ann");
        names.update();
        form->action(Command::NewNote)->trigger();
        editor = form->noteTabs()->editorAt(0);
        editor->setFocus();
        // Lets posted events from opening the tab and setting focus be handled before a test
        // starts typing.
        QCoreApplication::processEvents();
    }
    // Uninstalling in the destructor body, before the members are destroyed, keeps the installed
    // pointer from outliving checker.
    ~Fixture() { SpellChecker::install(nullptr); }
    QAction* action(Command id) { return form->action(id); }
    void type(const QString& text) { QTest::keyClicks(editor, text); }
    void select(const QString& word) { editor->setTextCursor(editor->document()->find(word)); }
};

} // namespace

class TestEditingCommands : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // With no selection, Bold sets the format for text typed next and checks the toolbar button.
    // Text typed before stays as it was.
    void boldFromTheMenuWithoutSelection()
    {
        Fixture f;
        f.type("plain ");
        QVERIFY(!f.action(Command::BoldButton)->isChecked());
        f.action(Command::Bold)->trigger();
        QVERIFY(f.action(Command::BoldButton)->isChecked());
        f.type("strong");
        QCOMPARE(formatOf(*f.editor, "strong").fontWeight(), int(QFont::Bold));
        QVERIFY(formatOf(*f.editor, "plain").fontWeight() != QFont::Bold);
        // The toolbar button turns it off again.
        f.action(Command::BoldButton)->trigger();
        f.type(" again");
        QVERIFY(formatOf(*f.editor, "again").fontWeight() != QFont::Bold);
    }

    // Selecting text updates the toolbar buttons, the size box and the first status panel from the
    // selection's format. The saved RTF and the undo step count are compared to show that
    // selection alone changes nothing in the document.
    void toolbarFollowsTheSelectionWithoutReformatting()
    {
        Fixture f;
        f.type("normal text");
        QTextCursor c(f.editor->document());
        c.movePosition(QTextCursor::End);
        QTextCharFormat big;
        big.setFontWeight(QFont::Bold);
        big.setFontItalic(true);
        big.setFontPointSize(14);
        c.insertText(" headline", big);
        f.editor->setAlignment(Qt::AlignHCenter);
        const QByteArray before = f.editor->rtf();
        const int undoSteps = f.editor->document()->availableUndoSteps();

        f.select("headline");
        QVERIFY(f.action(Command::BoldButton)->isChecked());
        QVERIFY(f.action(Command::ItalicButton)->isChecked());
        QVERIFY(!f.action(Command::UnderlineButton)->isChecked());
        QVERIFY(f.action(Command::CenterButton)->isChecked());
        QVERIFY(!f.action(Command::AlignLeftButton)->isChecked());
        QCOMPARE(f.form->fontSizeBox()->text(), QString("14"));
        QCOMPARE(f.form->statusPanel(0)->text(), f.editor->selectionFontName());

        f.select("normal");
        QVERIFY(!f.action(Command::BoldButton)->isChecked());
        QCOMPARE(f.form->fontSizeBox()->text(), QString("10"));
        QCOMPARE(f.editor->rtf(), before);
        QCOMPARE(f.editor->document()->availableUndoSteps(), undoSteps);
    }

    void fontSizeBox()
    {
        Fixture f;
        f.type("some words");
        f.select("words");
        FontSizeBox* box = f.form->fontSizeBox();
        auto* line = box->findChild<QLineEdit*>();
        line->selectAll();
        // 40 is over the box's top value: it shows 36, and that size is applied at once to the
        // selected word.
        QTest::keyClicks(box, "40");
        QCOMPARE(box->text(), QString("36"));
        QCOMPARE(f.editor->selectionFontSize(), 36.0);
        // Letters and Backspace are refused; Delete clears and the box shows 1.
        QTest::keyClicks(box, "a");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString("36"));
        line->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QString("1"));
        QCOMPARE(f.editor->selectionFontSize(), 1.0);
        // The up-down control starts at 7.
        box->stepBy(1);
        QCOMPARE(box->text(), QString("7"));
        QCOMPARE(f.editor->selectionFontSize(), 7.0);
        // Only the selection is resized; the other word keeps its 10 point size.
        QCOMPARE(formatOf(*f.editor, "some").fontPointSize(), 10.0);
    }

    // With a 12 point default, superscript on the "2" gives 8 points and offset 50. Toggling again
    // restores 12 and 0, and subscript gives 8 points with offset −50.
    void superscriptToggles()
    {
        Fixture f;
        f.editor->setDefaultFontSize(12);
        f.type("H2O");
        QTextCursor c(f.editor->document());
        c.setPosition(1);
        c.setPosition(2, QTextCursor::KeepAnchor);
        f.editor->setTextCursor(c);
        f.action(Command::ToggleSuperscript)->trigger();
        QCOMPARE(f.editor->selectionFontSize(), 8.0);
        QCOMPARE(f.editor->selectionOffset(), 50);
        f.action(Command::ToggleSuperscript)->trigger();
        QCOMPARE(f.editor->selectionFontSize(), 12.0);
        QCOMPARE(f.editor->selectionOffset(), 0);
        f.action(Command::ToggleSubscript)->trigger();
        QCOMPARE(f.editor->selectionOffset(), -50);
        QCOMPARE(f.editor->selectionFontSize(), 8.0);
    }

    // The first 15 characters, "dr. smith-jones", are title-cased. The letter after the hyphen is
    // capitalised too, the rest of the text is untouched, and the selection still covers the
    // changed part.
    void caseChangeOfTheSelection()
    {
        Fixture f;
        f.type("dr. smith-jones saw her");
        QTextCursor c(f.editor->document());
        c.setPosition(0);
        c.setPosition(15, QTextCursor::KeepAnchor);
        f.editor->setTextCursor(c);
        f.action(Command::TitleCase)->trigger();
        QCOMPARE(f.editor->toPlainText(), QString("Dr. Smith-Jones saw her"));
        QCOMPARE(f.editor->textCursor().selectedText(), QString("Dr. Smith-Jones"));
    }

    void replaceAllPastesLikeAMacroRun()
    {
        Fixture f;
        f.type("bp high, then bp low");
        // The session's bold switch is set before the replace so the replacement is pasted bold.
        f.form->macroCommands()->session().boldOn = true;
        f.action(Command::FindAndReplace)->trigger();
        TFindReplaceDialog* d = f.form->editingCommands()->findDialog();
        QVERIFY(d && d->isVisible());
        d->findBox()->setText("bp");
        d->replaceBox()->setText("blood pressure bp");
        d->replaceAllButton()->click();
        // The replacement itself contains "bp", yet each match is replaced once. Replace-all does
        // not rescan the text it has just inserted.
        QCOMPARE(f.editor->toPlainText(), QString("blood pressure bp high, then blood pressure bp low"));
        // The macro run's paste: its bold switch applies to what goes in.
        QCOMPARE(formatOf(*f.editor, "blood").fontWeight(), int(QFont::Bold));
        QCOMPARE(f.prompter.texts(), QStringList({"No more instances of \"bp\" found"}));
        // One undo takes the whole replacement back.
        f.action(Command::Undo)->trigger();
        QCOMPARE(f.editor->toPlainText(), QString("bp high, then bp low"));
        d->findBox()->setText("fever");
        d->findNextButton()->click();
        QCOMPARE(f.prompter.texts().last(), QString("Could not find \"fever\" in the note."));
    }

    // An empty replacement deletes each match: "bp " twice gives "high, then low".
    void replaceAllWithNothingRemovesEachMatch()
    {
        Fixture f;
        f.type("bp high, then bp low");
        f.action(Command::FindAndReplace)->trigger();
        TFindReplaceDialog* d = f.form->editingCommands()->findDialog();
        QVERIFY(d && d->isVisible());
        d->findBox()->setText("bp ");
        d->replaceBox()->clear();
        d->replaceAllButton()->click();
        QCOMPARE(f.editor->toPlainText(), QString("high, then low"));
    }

    void spellDialogChangesAndAdds()
    {
        Fixture f;
        f.type("The pateint takes zorbocaine daily.");
        ModalSteps steps;
        // The step is queued before SpellCheck is triggered because the check runs the dialog
        // modally and returns only when it closes. Change takes the suggested "patient"; Add
        // writes "zorbocaine" to the custom word file.
        steps.then<TSpellDialog>([](TSpellDialog& d) {
            QVERIFY(d.contextView()->toPlainText().contains("The pateint takes"));
            QCOMPARE(d.changeTo()->text(), QString("patient"));
            d.button("ChangeButton")->click();
            QVERIFY(d.contextView()->toPlainText().contains("zorbocaine"));
            d.button("AddButton")->click();
        });
        f.action(Command::SpellCheck)->trigger();
        QVERIFY(steps.done());
        QCOMPARE(f.editor->toPlainText(), QString("The patient takes zorbocaine daily."));
        QCOMPARE(f.prompter.texts(), QStringList({"The spelling check is complete."}));
        QFile custom(f.dir.file(SpellChecker::customFileName()));
        QVERIFY(custom.open(QIODevice::ReadOnly));
        QCOMPARE(custom.readAll(), QByteArray("zorbocaine\n"));

        // The next check finds nothing: no dialog, only the message.
        f.action(Command::SpellCheck)->trigger();
        QCOMPARE(f.prompter.texts().size(), 2);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(spellMarkedWords(*f.editor->document()).isEmpty());
    }

    // Only the misspelling is marked; the registered patient name and the medical term are not. A
    // cloned document carries no highlighter, and the saved file matches the RTF of that clone
    // byte for byte, with no wavy underline keyword in it.
    void liveMarksAreNotSaved()
    {
        Fixture f;
        f.type("Wojciechowski reports dyspnea and a coughh.");
        QCoreApplication::processEvents();
        QCOMPARE(spellMarkedWords(*f.editor->document()), QStringList({"coughh"}));
        std::unique_ptr<QTextDocument> clone(f.editor->document()->clone());
        QVERIFY(!SpellHighlighter::of(clone.get()));
        const QString path = f.dir.file("note.rtf");
        QVERIFY(f.editor->saveToFile(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QCOMPARE(bytes, RtfWriter::write(*clone));
        QVERIFY(!bytes.contains("\\ulwave"));
    }

    // The point is two characters inside the misspelt word. Suggestions are put ahead of the
    // menu's own entries, with "Add to Dictionary" two places before Cut. Triggering a suggestion
    // replaces the word in the note.
    void contextMenuOffersSuggestions()
    {
        Fixture f;
        f.type("Shortness of breth today.");
        QCoreApplication::processEvents();
        QTextCursor word = f.editor->document()->find("breth");
        word.setPosition(word.selectionStart() + 2);
        const QPoint at = f.editor->cursorRect(word).center();
        QMenu menu;
        QAction* cut = menu.addAction("Cut");
        QVERIFY(Spelling::addSuggestions(&menu, f.editor, at));
        const QList<QAction*> actions = menu.actions();
        QVERIFY(actions.indexOf(cut) > 2);
        QCOMPARE(actions[actions.indexOf(cut) - 2]->text(), QString("Add to Dictionary"));
        QAction* breath = nullptr;
        for (QAction* a : actions)
            if (a->text() == "breath")
                breath = a;
        QVERIFY(breath);
        breath->trigger();
        QCOMPARE(f.editor->toPlainText(), QString("Shortness of breath today."));
        // Over a correct word nothing is added.
        QMenu plain;
        QVERIFY(!Spelling::addSuggestions(&plain, f.editor,
                                          f.editor->cursorRect(QTextCursor(f.editor->document())).center()));
        QVERIFY(plain.actions().isEmpty());
    }

    // During a macro paste the highlighter is not live for any content change, is live again
    // afterwards, and then marks the pasted misspelling. "pane" is a real word and stays unmarked.
    void macroPasteSwitchesMarkingOffAndOn()
    {
        Fixture f;
        QCoreApplication::processEvents();
        SpellHighlighter* h = SpellHighlighter::of(f.editor->document());
        QVERIFY(h);
        QList<bool> liveDuringChange;
        connect(f.editor->document(), &QTextDocument::contentsChange, h,
                [&] { liveDuringChange << h->isLive(); });
        QVERIFY(f.form->macroCommands()->paste("Denies chest pane.\nNo feverr.", false));
        QVERIFY(!liveDuringChange.isEmpty());
        QVERIFY(!liveDuringChange.contains(true));
        QVERIFY(h->isLive());
        QCOMPARE(spellMarkedWords(*f.editor->document()), QStringList({"feverr"}));
    }

    // AddDxClick opens the add dialog modally. Saving a misspelt name brings up the spelling
    // dialog before the record is stored, so the corrected name is the one found in the Dx table,
    // and no prompt is shown.
    void presentationNameIsChecked()
    {
        Fixture f;
        TFormAddDlg* add = f.form->diagnosisPane()->addDialog();
        add->setCategories({"Acute"});
        ModalSteps steps;
        steps.then<TFormAddDlg>([](TFormAddDlg& d) {
            d.nameBox()->setText("Otitis meda");
            d.categoryBox()->setCurrentIndex(0);
            d.saveButton()->click();
        });
        steps.then<TSpellDialog>([](TSpellDialog& d) {
            d.changeTo()->setText("media");
            d.button("ChangeButton")->click();
        });
        f.form->diagnosisPane()->AddDxClick();
        QVERIFY(steps.done());
        Table& dx = f.dm.kbmTableDx();
        QVERIFY(dx.locate({"Dx"}, {"Otitis media"}));
        QVERIFY(f.prompter.shown().isEmpty());
    }

    // Copy from the first cell of the grid's frozen view puts the patient's last name on the
    // clipboard.
    void patientGridClipboard()
    {
        Fixture f;
        QTableView* grid = f.form->patientPane()->grid()->frozenView();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QCoreApplication::processEvents();
        f.action(Command::Copy)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Wojciechowski"));
        // Browsing: Paste leaves the record alone.
        QGuiApplication::clipboard()->setText("Other");
        f.action(Command::Paste)->trigger();
        QCOMPARE(f.dm.kbmTablePatient().text("LastName"), QString("Wojciechowski"));
    }
};

MEDROVA_TEST_MAIN(TestEditingCommands)
#include "test_editing_commands.moc"
