// A morning of visits through the window, the way hands do it: what comes in from outside the
// note (clipboard and drops), which patient the pane shows against the one the note is for,
// entering a new patient with the keyboard, and lists answered the ways people answer them.
#include "macro/macro_commands.h"
#include "macro/paste_macro_form.h"
#include "macro/pick_list_dialog.h"
#include "notes/note_recovery.h"
#include "notes/note_recovery_keeper.h"
#include "notes/note_tabs.h"
#include "notes/patient_pane.h"
#include "platform/note_editor.h"
#include "support/main_window_fixture.h"
#include "platform/dates.h"
#include "store/data_module.h"
#include "support/test_case.h"

#include <QClipboard>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

namespace
{
enum class Way { CtrlV, Menu, Drop };
enum class Reply { EnterAtOnce, ArrowEnter, TypeEnter, DoubleClick, CtrlClickDoubleClick, PasteInLine, PastePerLine };

QMimeData* mimeOf(const QString& kind)
{
    auto* m = new QMimeData;
    if (kind == "image") {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        m->setImageData(img);
    } else if (kind == "html") {
        m->setHtml("<p>Seen <b>today</b></p>");
    } else if (kind == "files") {
        m->setUrls({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/b.txt")});
    } else if (kind == "huge text") {
        m->setText(QStringLiteral("word ok\n").repeated(3 * 1024 * 1024 / 8)); // 3 MB
    } else if (kind == "foreign") {
        m->setData("application/x-foreign-thing", QByteArray(100, '\1'));
    } else if (kind == "broken rtf") {
        m->setData("text/rtf", "{\\rtf1 Seen {{{{{{\\pict\\pngblip 89504e47");
    }
    return m; // "nothing": no format at all, as an empty clipboard offers
}

// The editor of a new note for the one patient, with the focus in it.
NoteEditor* openNote(MainWindowFixture& f)
{
    QTest::keyClick(f.form->patientPane()->finder(), Qt::Key_N, Qt::ControlModifier);
    NoteEditor* e = f.form->noteTabs()->editorAt(f.form->noteTabs()->activeIndex());
    if (e) {
        e->setFocus();
        QTest::keyClicks(e, "Note: ");
    }
    return e;
}

QString imageNames(const QTextDocument& doc)
{
    QString names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names += it.fragment().charFormat().toImageFormat().name() + ";";
    return names;
}

// What the pane shows as the patient: the highlighted row of the grid, and the sex and date
// of birth boxes, against the register's current record.
QString disagreement(MainWindowFixture& f)
{
    PatientPane& pane = *f.form->patientPane();
    const Table& t = f.dm.kbmTablePatient();
    QTableView* view = pane.grid()->frozenView();
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    const QString current = t.text("LastName") + ", " + t.text("FirstName");
    if (rows.size() != 1)
        return QStringLiteral("%1 rows highlighted, current %2").arg(rows.size()).arg(current);
    const int row = rows.first().row();
    const QString shown = view->model()->index(row, 0).data().toString() + ", " +
                          view->model()->index(row, 1).data().toString();
    if (shown != current)
        return QStringLiteral("highlighted %1, current %2").arg(shown, current);
    // The row drawn as the patient's: bold, with the pointer; no other row is.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex cell = view->model()->index(r, 0);
        const bool marked = cell.data(Qt::FontRole).value<QFont>().bold() &&
                            !cell.data(Qt::DecorationRole).value<QIcon>().isNull();
        if (marked != (r == row))
            return QStringLiteral("row %1 %2 as the patient's, highlighted %3")
                .arg(r)
                .arg(marked ? "drawn" : "not drawn")
                .arg(row);
    }
    if (view->selectionModel()->currentIndex().row() != row)
        return QStringLiteral("grid's current row %1, highlighted %2")
            .arg(view->selectionModel()->currentIndex().row())
            .arg(row);
    const QString sex = t.text("Sex");
    if (pane.maleButton()->isChecked() != (sex == "M") || pane.femaleButton()->isChecked() != (sex == "F"))
        return QStringLiteral("sex boxes disagree with %1 (%2)").arg(current, sex);
    const QVariant dob = t.value("DateOfBirth");
    const QDate born = dob.isNull() ? QDate() : Dates::fromDayCount(dob.toDouble()).date();
    const QString digits = pane.dateField()->text().remove(QRegularExpression("[^0-9]"));
    if (born.isValid() ? !digits.contains(QString::number(born.year())) : !digits.isEmpty())
        return QStringLiteral("date box %1 for %2 born %3")
            .arg(pane.dateField()->text(), current, born.toString(Qt::ISODate));
    return {};
}

#define AGREES(f, where)                                                                                \
    do {                                                                                                 \
        QCoreApplication::processEvents();                                                               \
        const QString d = disagreement(f);                                                               \
        QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral(where ": ") + d));                              \
    } while (0)
} // namespace

class TestVisit : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // Whatever the clipboard or a drag holds, the note takes what it can read and the program
    // goes on: nothing, a picture, text or formatted text.
    void outsideDataComesInSafely_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("expected"); // the note's text after it; "*" any longer text
        QTest::addColumn<bool>("picture");
        const struct {
            const char* kind;
            const char* expected;
            bool picture;
        } cases[] = {
            {"nothing", "Note: ", false},     {"foreign", "Note: ", false},
            {"files", "*", false},       {"image", "*", true},
            {"html", "Note: Seen today", false}, {"huge text", "*", false},
            {"broken rtf", "*", false},
        };
        for (const auto& c : cases) {
            for (Way w : {Way::CtrlV, Way::Menu, Way::Drop}) {
                // Megabytes go the same way whichever way they come in; once is enough.
                if (QByteArray(c.kind) == "huge text" && w != Way::CtrlV)
                    continue;
                QTest::addRow("%s by %s", c.kind, w == Way::CtrlV ? "Ctrl+V" : w == Way::Menu ? "menu" : "drop")
                    << QString(c.kind) << int(w) << QString(c.expected) << c.picture;
            }
        }
    }
    void outsideDataComesInSafely()
    {
        QFETCH(QString, kind);
        QFETCH(int, way);
        QFETCH(QString, expected);
        QFETCH(bool, picture);
        MainWindowFixture f;
        f.addPatient("Smith", "Ann");
        NoteEditor* e = openNote(f);
        QVERIFY(e);
        if (Way(way) == Way::CtrlV) {
            QGuiApplication::clipboard()->setMimeData(mimeOf(kind));
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        } else if (Way(way) == Way::Menu) {
            QGuiApplication::clipboard()->setMimeData(mimeOf(kind));
            f.form->action(Command::Paste)->trigger();
        } else {
            std::unique_ptr<QMimeData> mime(mimeOf(kind));
            const QPoint at = e->viewport()->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e->viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e->viewport(), &drop);
        }
        QCoreApplication::processEvents();
        const QString text = e->toPlainText();
        if (expected == "*")
            QVERIFY2(text.size() > 6 && text.startsWith("Note: "), qPrintable(text.left(40)));
        else
            QCOMPARE(text, expected);
        QCOMPARE(!imageNames(*e->document()).isEmpty(), picture);
        // The note is still a note: typing goes on.
        QTest::keyClicks(e, "end");
        QVERIFY(e->toPlainText().endsWith("end"));
    }

    // A second {ListR} re-pastes the side chosen in the first, however the first was answered.
    void listRRecallsTheChoiceHowever_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("note");
        QTest::newRow("Enter on the first item") << int(Reply::EnterAtOnce) << "EAR: Left TM. Dx: left.";
        QTest::newRow("arrow down, Enter") << int(Reply::ArrowEnter) << "EAR: Right TM. Dx: right.";
        QTest::newRow("first letters, Enter") << int(Reply::TypeEnter) << "EAR: Both TM. Dx: bilateral.";
        QTest::newRow("double click") << int(Reply::DoubleClick) << "EAR: Right TM. Dx: right.";
        QTest::newRow("Ctrl+click away, double click")
            << int(Reply::CtrlClickDoubleClick) << "EAR: Right TM. Dx: right.";
        QTest::newRow("two pasted in a line") << int(Reply::PasteInLine) << "EAR: Left and Both TM. Dx: left and bilateral.";
        QTest::newRow("one per line") << int(Reply::PastePerLine) << "EAR: Right\nBoth TM. Dx: right and bilateral.";
    }
    void listRRecallsTheChoiceHowever()
    {
        QFETCH(int, answer);
        QFETCH(QString, note);
        MainWindowFixture f;
        f.addPatient("Smith", "Ann");
        f.addDx("Otitis", "Acute", "EAR: {ListR7 Left,Right,Both} TM. Dx: {ListR7 left,right,bilateral}.");
        QTest::mouseClick(f.form->runMacroButton(), Qt::LeftButton);
        TDlgMenu& dialog = *f.form->pickList();
        QTRY_VERIFY(dialog.isVisible());
        QListWidget* list = dialog.ListBoxSelect();
        QTRY_VERIFY(list->hasFocus());
        auto centre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
        switch (Reply(answer)) {
        case Reply::EnterAtOnce:
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Reply::ArrowEnter:
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Reply::TypeEnter:
            QTest::keyClicks(list, "bo");
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Reply::DoubleClick:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre(1));
            break;
        case Reply::CtrlClickDoubleClick:
            // A Ctrl+click on the item that is about to be double-clicked takes it out of the
            // selection; the double click still picks it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
            break;
        case Reply::PasteInLine:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
            QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
            break;
        case Reply::PastePerLine:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2));
            dialog.menuAction(PickAction::Kind::PastePerLine)->trigger();
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->macroCommands()->MacroRunning(), 5000);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->toPlainText(), note);
        QVERIFY(f.prompter.texts().isEmpty());
    }

    // The highlighted row is the patient every command works for, whatever moved the register.
    void highlightedRowIsTheCurrentPatient()
    {
        MainWindowFixture f;
        const int jones = f.addPatient("Jones", "Bob", "M", QDate(1950, 2, 3));
        const int smith = f.addPatient("Smith", "Ann", "F", QDate(1981, 4, 5));
        f.addPatient("Young", "Cy", "M", QDate(1999, 6, 7));
        AGREES(f, "after adding");
        PatientPane& pane = *f.form->patientPane();
        NoteTabs& tabs = *f.form->noteTabs();
        QLineEdit* finder = pane.finder();

        // Finder, and its arrows.
        finder->setFocus();
        QTest::keyClicks(finder, "smi");
        AGREES(f, "finder");
        QTest::keyClick(finder, Qt::Key_Up);
        AGREES(f, "finder's Up");
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), jones);
        // The grid's own arrows.
        QTableView* grid = pane.grid()->frozenView();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        AGREES(f, "grid's Down");
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), smith);

        // New Note is for the highlighted patient; tab changes bring the tab's patient back.
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(tabs.patientIdOf(tabs.activeIndex()), smith);
        f.selectPatient(jones);
        AGREES(f, "selected in the register");
        QTest::keyClick(finder, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(tabs.patientIdOf(tabs.activeIndex()), jones);
        f.form->noteTabWidget()->setCurrentIndex(0);
        AGREES(f, "first tab");
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), smith);
        f.form->noteTabWidget()->setCurrentIndex(1);
        AGREES(f, "second tab");
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), jones);

        // The family filter of the finder.
        finder->setFocus();
        QTest::keyClicks(finder, "smith,a");
        AGREES(f, "family filter");
        QTest::keyClicks(finder, ".");
        AGREES(f, "filter off");

        // Adding a patient highlights the new row; cancelling returns to a real one.
        f.form->action(Command::AddAPatient)->trigger();
        AGREES(f, "inserting");
        pane.clickNavigator(NavigatorButton::Cancel);
        AGREES(f, "insert cancelled");

        // Deleting the current patient.
        f.selectPatient(smith);
        f.prompter.queueAnswer(Answer::Yes);
        pane.clickNavigator(NavigatorButton::Delete);
        AGREES(f, "after delete");
        QTest::keyClick(finder, Qt::Key_N, Qt::ControlModifier);
        const QString d = disagreement(f);
        QVERIFY2(d.isEmpty(), qPrintable(d));
        QCOMPARE(tabs.patientIdOf(tabs.activeIndex()), f.dm.kbmTablePatient().value("ID").toInt());
    }

    // After a restart the pane shows the register's current patient, and Ctrl+N is for them.
    void startUpShowsTheCurrentPatient()
    {
        int jones = 0;
        {
            MainWindowFixture f;
            jones = f.addPatient("Jones", "Bob", "M", QDate(1950, 2, 3));
            f.addPatient("Smith", "Ann", "F", QDate(1981, 4, 5));
            f.selectPatient(jones);
            QVERIFY(f.form->FormClose());
            f.form.reset();
            f.dm.shutDown();
            f.dm.startUp();
            f.form = std::make_unique<TMainForm>(nullptr, QStringLiteral("MedrovaVisit%1").arg(QCoreApplication::applicationPid()));
            QVERIFY(f.form->SetupProgram(f.dm));
            f.form->attachDataModule(f.dm);
            f.form->createLongLivedWindows();
            f.form->show();
            QApplication::setActiveWindow(f.form.get());
            QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
            AGREES(f, "start-up");
            f.form->patientPane()->grid()->frozenView()->setFocus();
            AGREES(f, "grid focused");
            QTest::keyClick(f.form->patientPane()->grid()->frozenView(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(f.form->noteTabs()->patientIdOf(0), f.dm.kbmTablePatient().value("ID").toInt());
            AGREES(f, "note opened");
        }
    }

    // A restore brings back an older register in which the highlighted patient does not exist:
    // the pane moves with the register to a patient that does, and Ctrl+N is for that one.
    void restoreShowsTheCurrentPatient()
    {
        MainWindowFixture f;
        const int jones = f.addPatient("Jones", "Bob", "M", QDate(1950, 2, 3));
        f.dm.closeForRestore();
        const QString older = f.dir.file("older");
        QVERIFY(QDir().mkpath(older));
        for (const char* table : {"Patient.bin", "PtHistory.bin"})
            if (QFile::exists(f.dir.file(table)))
                QVERIFY(QFile::copy(f.dir.file(table), older + "/" + table));
        QVERIFY(QFile::exists(older + "/Patient.bin"));
        f.dm.reopenAfterRestore();
        const int smith = f.addPatient("Smith", "Ann", "F", QDate(1981, 4, 5));
        f.selectPatient(smith);
        AGREES(f, "before the restore");

        f.dm.closeForRestore();
        for (const char* table : {"Patient.bin", "PtHistory.bin"}) {
            QFile::remove(f.dir.file(table));
            if (QFile::exists(older + "/" + table))
                QVERIFY(QFile::copy(older + "/" + table, f.dir.file(table)));
        }
        f.dm.reopenAfterRestore();
        AGREES(f, "after the restore");
        QCOMPARE(f.dm.kbmTablePatient().value("ID").toInt(), jones);
        QTest::keyClick(f.form->patientPane()->finder(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.form->noteTabs()->patientIdOf(f.form->noteTabs()->activeIndex()), jones);
    }

    // A recovered note that had been saved to a file comes back with that file: Save Note
    // writes it there, as it would have before the crash.
    void recoveredNoteKeepsItsFile()
    {
        MainWindowFixture f;
        const int jones = f.addPatient("Jones", "Bob", "M", QDate(1950, 2, 3));
        const QString file = f.dir.file("Jones visit.rte");
        NoteRecovery(NoteRecovery::defaultFolder())
            .save({"n-1", jones, "Jones, Bob", file, QDateTime::currentDateTimeUtc(), 0,
                   "{\\rtf1\\ansi Seen for a cough.\\par}"});
        f.prompter.queueAnswer(Answer::Yes);
        QCOMPARE(f.form->offerRecoveredNotes(), 1);
        NoteTabs& tabs = *f.form->noteTabs();
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.OpenNoteFiles().value(0), file);
        QVERIFY(!QFile::exists(file));
        f.form->action(Command::SaveNote)->trigger();
        QVERIFY2(QFile::exists(file), qPrintable(f.prompter.texts().join(" | ")));
        QCOMPARE(tabs.captionOf(0).endsWith('*'), false);
    }

    // A new patient typed in with the keyboard: Tab goes from the grid on to Sex and Date of
    // Birth, the record is saved by Enter there, and no message comes between.
    void newPatientByKeyboard()
    {
        MainWindowFixture f;
        // Rows below the new one: a grid that took a Tab as a move would leave the record for them.
        f.addPatient("Jones", "Bob", "M", QDate(1950, 2, 3));
        f.addPatient("Smith", "Ann", "F", QDate(1981, 4, 5));
        PatientPane& pane = *f.form->patientPane();
        const Table& t = f.dm.kbmTablePatient();
        f.form->action(Command::AddAPatient)->trigger();
        QCOMPARE(t.state(), TableState::Insert);
        // Each key goes where the focus is at that moment, as typed keys do.
        auto type = [](const char* keys) {
            for (const char* k = keys; *k; ++k)
                QTest::keyClick(QApplication::focusWidget(), *k);
        };
        auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        type("Brown");
        key(Qt::Key_Tab);
        type("Tom");
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), pane.ssEditor());
        type("123456789");
        key(Qt::Key_Tab);
        QCOMPARE(t.state(), TableState::Insert);
        QCOMPARE(f.prompter.texts(), QStringList());
        QVERIFY2(pane.maleButton()->hasFocus(),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none"));
        // The focus stays there: the first key pressed there is the button's.
        QCoreApplication::processEvents();
        QVERIFY(pane.maleButton()->hasFocus());
        key(Qt::Key_Space);
        QVERIFY(pane.maleButton()->isChecked());
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), pane.dateField());
        pane.dateField()->home(false);
        type("03151977");
        key(Qt::Key_Return);
        QVERIFY2(f.prompter.texts().isEmpty(), qPrintable(f.prompter.texts().join(" | ")));
        QCOMPARE(t.state(), TableState::Browse);
        QCOMPARE(t.text("LastName"), "Brown");
        QCOMPARE(t.text("FirstName"), "Tom");
        QCOMPARE(t.text("SSNum"), "123-45-6789");
        QCOMPARE(t.text("Sex"), "M");
        QCOMPARE(Dates::fromDayCount(t.value("DateOfBirth").toDouble()).date(), QDate(1977, 3, 15));
        AGREES(f, "saved");
        // A new note takes the keys that follow.
        f.form->action(Command::NewNote)->trigger();
        type("Seen");
        NoteEditor* e = f.form->noteTabs()->editorAt(f.form->noteTabs()->activeIndex());
        QVERIFY(e);
        QCOMPARE(e->toPlainText(), QString("Seen"));
    }

    // A date of birth the field cannot read is reported once, and the click that left the field
    // still chooses the sex.
    void unreadableDateReportedOnce()
    {
        MainWindowFixture f;
        f.addPatient("Jones", "Bob", "F", QDate(1950, 2, 3));
        PatientPane& pane = *f.form->patientPane();
        pane.clickNavigator(NavigatorButton::Edit);
        QLineEdit* date = pane.dateField();
        date->setFocus();
        date->home(false);
        QTest::keyClicks(date, "13452");
        // A message that opened while the button was held down would take the release.
        bool midClick = false;
        f.prompter.onMessage = [&] { midClick = midClick || QGuiApplication::mouseButtons() != Qt::NoButton; };
        QTest::mouseClick(pane.maleButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!midClick);
        // Back in the field it was sent to, and out again with the same text: no second report.
        QTRY_VERIFY(date->hasFocus());
        f.form->patientPane()->reminderField()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(f.prompter.texts().size(), 1);
        QVERIFY(f.prompter.texts().first().endsWith("is not a valid date"));
        QVERIFY(pane.maleButton()->isChecked());
        QCOMPARE(f.dm.kbmTablePatient().text("Sex"), "M");
    }

    // The program is killed with two notes open; the next start offers both back, each in a
    // tab for its patient and marked as changed, and a clean close leaves no copy behind.
    void notesLeftOpenByACrashAreOfferedBack()
    {
        RegisterFixture r;
        const int adams = r.addPatient("Adams", "Amy");
        const int baker = r.addPatient("Baker", "Bob", "M");
        r.dm.shutDown();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(RECOVERY_CHILD), {r.dir.path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("ready"));

        r.dm.startUp();
        TMainForm form(nullptr, QStringLiteral("MedrovaVisitAfterCrash%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(form.SetupProgram(r.dm));
        form.attachDataModule(r.dm);
        form.createLongLivedWindows();
        form.show();
        r.prompter.queueAnswer(Answer::Yes);
        r.prompter.queueAnswer(Answer::Yes);
        QCOMPARE(form.offerRecoveredNotes(), 2);
        const QStringList asked = r.prompter.texts();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked[0].contains("Adams, Amy") && asked[0].endsWith("Reopen it in a tab?"), qPrintable(asked[0]));
        QVERIFY2(asked[1].contains("Baker, Bob"), qPrintable(asked[1]));
        NoteTabs& tabs = *form.noteTabs();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.patientIdOf(0), adams);
        QCOMPARE(tabs.patientIdOf(1), baker);
        QCOMPARE(tabs.editorAt(0)->toPlainText(), "First note, typed before the crash.");
        QCOMPARE(tabs.editorAt(1)->toPlainText(), "Second note, also lost otherwise.");
        QCOMPARE(tabs.captionOf(0), "Adams, Amy*");
        QCOMPARE(tabs.captionOf(1), "Baker, Bob*");
        QCOMPARE(r.dm.kbmTablePatient().value("ID").toInt(), baker);

        // Their copies now belong to this run; a clean close (not saving) removes them.
        QCOMPARE(NoteRecovery(NoteRecovery::defaultFolder()).list().size(), 2);
        r.prompter.queueAnswer(Answer::No); // no backup now
        r.prompter.queueAnswer(Answer::No); // neither note saved
        r.prompter.queueAnswer(Answer::No);
        QVERIFY2(form.FormClose(), qPrintable(r.prompter.texts().join(" | ")));
        QCOMPARE(NoteRecovery(NoteRecovery::defaultFolder()).list().size(), 0);
        QCOMPARE(form.offerRecoveredNotes(), 0);
    }

    // Copies are kept through the safe save and read back with suspicion.
    void recoveryFolderReadsOnlyWholeCopies()
    {
        TempProgramDir dir;
        NoteRecovery store(dir.file("Recovery"));
        NoteRecovery::Note n{"a-1", 7, "Doe, Jane", "Untitled", QDateTime::currentDateTimeUtc(), 0, "{\\rtf1 hi}"};
        QVERIFY(store.save(n));
        n.id = "../escape";
        QVERIFY(!store.save(n));
        // A copy cut short before its description was written, a description without a patient
        // and one with its text missing are left alone.
        QFile half(dir.file("Recovery/b-2.rtf"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("{\\rtf1 half");
        half.close();
        QFile noPatient(dir.file("Recovery/c-3.note"));
        QVERIFY(noPatient.open(QIODevice::WriteOnly));
        noPatient.write("Caption=x\n");
        noPatient.close();
        QFile noText(dir.file("Recovery/d-4.note"));
        QVERIFY(noText.open(QIODevice::WriteOnly));
        noText.write("PatientID=3\n");
        noText.close();
        const QList<NoteRecovery::Note> found = store.list();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, "a-1");
        QCOMPARE(found[0].patientId, 7);
        QCOMPARE(found[0].caption, "Doe, Jane");
        QCOMPARE(found[0].rtf, QByteArray("{\\rtf1 hi}"));
        store.remove("a-1");
        QVERIFY(store.list().isEmpty());
    }

    // The list shows the sentence its choice completes, is as wide as its longest item allows,
    // and an item still too long for the screen shows whole as its tooltip.
    void pickListShowsWhatItCompletes()
    {
        MainWindowFixture f;
        f.addPatient("Smith", "Ann");
        const QString medium = "erythematous with decreased mobility and a small effusion";
        const QString huge = QString("very long choice ").repeated(30).trimmed();
        f.addDx("Otitis", "Acute", "HPI: cough.\nEXAM: the drum is {List red," + medium + "," + huge + "}.");
        TDlgMenu& dialog = *f.form->pickList();
        QTest::mouseClick(f.form->runMacroButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), "Select");
        QVERIFY(dialog.contextLine()->isVisible());
        QCOMPARE(dialog.contextLine()->text(), "EXAM: the drum is ");
        QListWidget* list = dialog.ListBoxSelect();
        const int screenWidth = dialog.screen()->availableGeometry().width();
        QVERIFY2(dialog.width() > list->fontMetrics().horizontalAdvance(medium), qPrintable(QString::number(dialog.width())));
        QVERIFY(dialog.width() <= screenWidth);
        QCOMPARE(list->item(0)->toolTip(), QString());
        QCOMPARE(list->item(1)->toolTip(), QString());
        QCOMPARE(list->item(2)->toolTip(), huge);
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->macroCommands()->MacroRunning(), 5000);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->toPlainText(), "HPI: cough.\nEXAM: the drum is " + medium + ".");
    }

    // Hiding "Run Selected Macro Part" and opening it again for the same presentation brings its
    // page back instead of adding a second one.
    void runMacroPartKeepsOnePagePerPresentation()
    {
        MainWindowFixture f;
        f.addPatient("Smith", "Ann");
        f.addDx("Cough", "Acute", "Cough {List dry,wet}.");
        TPasteMacroForm& form = *f.form->pasteMacroForm();
        QTest::mouseClick(f.form->runMacroPartButton(), Qt::LeftButton);
        QTRY_VERIFY(form.isVisible());
        QCOMPARE(form.pageCount(), 1);
        form.BtnHidePageClick();
        QTest::mouseClick(f.form->runMacroPartButton(), Qt::LeftButton);
        QTRY_VERIFY(form.isVisible());
        QCOMPARE(form.pageCount(), 1);
    }
};

MEDROVA_TEST_MAIN(TestVisit)
#include "test_visit.moc"
