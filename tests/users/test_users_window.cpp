// Users, the login password and the user options through the windows: the start-up as the
// program runs it (set-up, login check), the Users menu, and the three dialogs driven as a user
// drives them, with every message box answered by the scripted prompter.
#include "app/settings_store.h"
#include "library/diagnosis_pane.h"
#include "macro/macro_commands.h"
#include "notes/font_size_box.h"
#include "notes/note_tabs.h"
#include "platform/note_editor.h"
#include "support/main_window_fixture.h"
#include "support/test_case.h"
#include "users/add_delete_user_dialog.h"
#include "users/login_password.h"
#include "users/password_dialog.h"
#include "users/user_options_dialog.h"
#include "users/users_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace
{
// Drives the users workflow of the main window from start to finish under QtTest. Each test builds
// an installation or a main-window fixture, queues answers and texts for the scripted prompter in
// the order the flow asks for them, and sets up a DialogScript whose steps act on each modal
// dialog as it opens. The code under test then runs blocking calls (SetupProgram, ConfirmPassword,
// triggered actions). Afterwards the test checks the prompter's recorded texts, the INI values,
// the menu texts and the workspace state. Queued answers are used up one per question, so their
// order must match the order of the questions. A DialogScript must exist before the call that
// opens its dialogs.
const QString Disclaimer =
    "I have read the disclaimers, understand the limitations of the \r\nprogram and agree to "
    "assume sole responsibility for the \r\naccuracy of the documentation generated.";

// Builds a window name from the process id and a counter: the third call in process 1234 ends in
// "1234-3". The counter is static and never reset, so names differ between test functions and
// between test processes running at the same time.
QString instanceName()
{
    static int n = 0;
    return QStringLiteral("MedrovaUsersTest%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

// Acts on the modal dialogs of a flow in the order they come up, each step on the next one
// (polled, so that a dialog opened after another has closed is found too). A dialog that no step
// expects is closed with a warning, which fails the test instead of hanging it.
class DialogScript : public QObject
{
public:
    // Wraps a typed step into one that first checks the widget's type. A mismatch returns false,
    // and tick then treats the widget as an unexpected dialog and keeps the step for later.
    // Returning *this lets calls chain, and steps run in the order they were added.
    template <class D> DialogScript& then(std::function<void(D*)> step)
    {
        m_steps.append([step](QWidget* w) {
            auto* d = qobject_cast<D*>(w);
            if (!d)
                return false;
            step(d);
            return true;
        });
        return *this;
    }
    // Polls every 5 ms. The timer only fires while an event loop runs, such as a dialog's exec(),
    // so steps act while the code under test is blocked in its modal loop.
    DialogScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    // The tests compare this to 0 after a flow to prove that every expected dialog came up and was
    // handled.
    int remaining() const { return int(m_steps.size()); }

private:
    // Skips when there is no modal widget, when it is hidden, or when it is the one already
    // handled. Without that last check, a dialog that a step left open (a refused password, say)
    // would be handled again on every poll.
    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_current)
            return;
        m_current = w;
        // The unmatched step stays first in the list. Closing the dialog lets the blocked flow
        // return instead of waiting forever.
        if (m_steps.isEmpty() || !m_steps.first()(w)) {
            qWarning("Unexpected dialog \"%s\"", qPrintable(w->windowTitle()));
            close(w);
            return;
        }
        // The step is dropped even if one of its QCOMPAREs failed, because a failing QCOMPARE just
        // returns from the lambda.
        m_steps.removeFirst();
        // A step that failed half-way leaves its dialog open: close it rather than hang.
        if (QTest::currentTestFailed() && w->isVisible())
            close(w);
    }
    // The qualified call runs QDialog's own done() and skips any override in the dialog subclass.
    // A modal widget that is not a QDialog is left as it is.
    static void close(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->QDialog::done(QDialog::Rejected);
    }
    QTimer m_timer;
    QList<std::function<bool(QWidget*)>> m_steps;
    // Guarded pointer: it becomes null when the handled dialog is destroyed, so a later dialog at
    // the same address is not mistaken for it.
    QPointer<QWidget> m_current;
};

// A program directory with opened tables, as start-up has them before the main window is set
// up; each start() is one more start of the program in it.
struct Installation : RegisterFixture {
    // Every started window stays alive until the fixture ends, so references returned by earlier
    // starts stay valid. starts.back() is always the latest start.
    std::vector<std::unique_ptr<TMainForm>> starts;
    TMainForm& start()
    {
        starts.push_back(std::make_unique<TMainForm>(nullptr, instanceName()));
        return *starts.back();
    }
    // Destroys the windows in the destructor body, before the RegisterFixture base is torn down.
    ~Installation() { starts.clear(); }
};

// Sets both boxes on every call, so text from an earlier attempt never carries over. The second
// box defaults to empty for the modes that show only one box.
void typePassword(TFormPassword* d, const QString& first, const QString& second = QString())
{
    d->firstBox()->setText(first);
    d->secondBox()->setText(second);
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
}

// Flattens a menu into strings: "-" for a separator, and " *" added to a checked action. A checked
// action "Jones" gives "Jones *". Texts keep Qt's "&&" escape for a literal ampersand.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QString("-") : a->text() + (a->isChecked() ? " *" : ""));
    return out;
}

// Retries for up to 5000 ms until the macro run ends. It then handles pending events so the editor
// holds the inserted text before the test reads it.
void waitForRun(TMainForm& form)
{
    QTRY_VERIFY_WITH_TIMEOUT(!form.macroCommands()->MacroRunning(), 5000);
    QCoreApplication::processEvents();
}
} // namespace

// Each slot is a separate scenario with its own fixture. QtTest runs private slots in declaration
// order and feeds the rows of a _data slot to the test of the same name.
class TestUsersWindow : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh installation: the disclaimer, the name, the options with their defaults, the
    // password question; then the next start asks nothing.
    void firstStart()
    {
        Installation f;
        // Added before the first start, so the set-up finds the shipped macro file; the options
        // dialog later shows it as "Dx.dxm".
        f.addDx("Asthma", "Chronic", "Shared library."); // the shipped macro file
        // The answers follow the flow: disclaimer, user name, own-macro-file question, then the
        // login-password question.
        f.prompter.queueAnswer(Answer::Yes);             // disclaimer
        f.prompter.queueText(QString("Dr. Ann Smith"));
        f.prompter.queueAnswer(Answer::No); // no macro file of her own yet
        f.prompter.queueAnswer(Answer::No); // no login password
        // Created before start() because SetupProgram opens the options dialog modally and blocks
        // until it closes.
        DialogScript script;
        script.then<TFormUserOptions>([](TFormUserOptions* d) {
            QCOMPARE(d->windowTitle(), QString("Options for Dr. Ann Smith"));
            QCOMPARE(d->noteFolderBox()->text(), QString("C:\\My Documents\\"));
            QCOMPARE(d->fontList()->currentText(), QString("Arial"));
            QCOMPARE(d->fontSample()->font().family(), QFont("Arial").family());
            QCOMPARE(d->fontSizeBox()->value(), 10);
            QCOMPARE(d->marginBox(0)->text(), QString("1.00"));
            for (int i = 1; i < 4; ++i)
                QCOMPARE(d->marginBox(i)->text(), QString("0.50"));
            for (const char* on : {"SkipHeader", "SkipFooter", "FullHeader"})
                QVERIFY(d->checkBox(on)->isChecked());
            for (const char* off : {"PageInHeader", "DateInHeader", "DateInFooter", "PageInFooter"})
                QVERIFY(!d->checkBox(off)->isChecked());
            QCOMPARE(d->backupIntervalBox()->value(), 7);
            QCOMPARE(d->selectedMacroFile(), QString("Dx.dxm"));
            d->fontSizeBox()->stepUp();
            QTest::mouseClick(d->button("SaveButton"), Qt::LeftButton);
        });
        TMainForm& first = f.start();
        QVERIFY(first.SetupProgram(f.dm));
        QCOMPARE(script.remaining(), 0);
        QCOMPARE(f.prompter.texts(),
                 (QStringList{
                     Disclaimer,
                     "It is recommended that you create a your own macro file given \r\nyour name. Do you "
                     "want to proceed?",
                     "Do you want to set a login password that all users must use?"}));
        QCOMPARE(first.workspace().currentUser(), QString("Dr. Ann Smith"));
        QCOMPARE(menuTexts(first.menu(Menu::Users)),
                 (QStringList{"Dr. Ann Smith *", "-", "Add or Delete User", "Current User Options"}));
        QCOMPARE(first.action(Command::LoginPassword)->text(), QString("Set Login Password"));
        QCOMPARE(IniReadText("Dr. Ann Smith", "FontSize", ""), QString("11"));
        QCOMPARE(first.fontSizeBox()->text(), QString("11"));
        first.attachDataModule(f.dm);
        QVERIFY(first.ConfirmPassword());

        // The next start: no setup, no password.
        const int shown = f.prompter.shown().size();
        TMainForm& second = f.start();
        QVERIFY(second.SetupProgram(f.dm));
        QVERIFY(second.ConfirmPassword());
        QCOMPARE(f.prompter.shown().size(), shown);
        QCOMPARE(second.workspace().currentUser(), QString("Dr. Ann Smith"));
    }

    void firstStartDeclined_data()
    {
        // true refuses at the disclaimer; false accepts it, then aborts the set-up from the
        // options dialog.
        QTest::addColumn<bool>("atDisclaimer");
        QTest::newRow("No to the disclaimer") << true;
        QTest::newRow("setup aborted in the options") << false;
    }
    void firstStartDeclined()
    {
        QFETCH(bool, atDisclaimer);
        Installation f;
        // On the disclaimer row only this first answer is used, leaving one recorded text. On the
        // other row the abort question is asked twice: Cancel gets No and leaves the dialog open,
        // then Escape gets Yes. That makes four texts.
        f.prompter.queueAnswer(atDisclaimer ? Answer::No : Answer::Yes);
        f.prompter.queueText(QString("Dr. Ann Smith"));
        f.prompter.queueAnswer(Answer::No);  // no macro file of her own
        f.prompter.queueAnswer(Answer::No);  // do not abort yet
        f.prompter.queueAnswer(Answer::Yes); // abort
        DialogScript script;
        if (!atDisclaimer)
            script.then<TFormUserOptions>([](TFormUserOptions* d) {
                QTest::mouseClick(d->button("CancelButton"), Qt::LeftButton);
                QVERIFY(d->isVisible());
                QTest::keyClick(d, Qt::Key_Escape);
            });
        QVERIFY(!f.start().SetupProgram(f.dm));
        QCOMPARE(script.remaining(), 0);
        // On both rows the set-up stops before any user is saved.
        QVERIFY(Users::noneYet());
        QCOMPARE(f.prompter.texts().size(), atDisclaimer ? 1 : 4);
    }

    // A password set from the Options menu is asked at the next start; the same letters in
    // another case are refused, Cancel ends the program, the master password clears it.
    void loginPassword()
    {
        Installation f;
        // One user already exists, so SetupProgram skips the first-start set-up and asks nothing.
        MainWindowFixture::seedUser("Smith");
        TMainForm& w = f.start();
        QVERIFY(w.SetupProgram(f.dm));
        QCOMPARE(w.action(Command::LoginPassword)->text(), QString("Set Login Password"));
        {
            DialogScript script;
            script.then<TFormPassword>([](TFormPassword* d) {
                QCOMPARE(d->windowTitle(), QString("Medrova - Enter and confirm password."));
                QCOMPARE(d->firstLabel()->text(), QString("Enter New Password"));
                QCOMPARE(d->secondLabel()->text(), QString("Confirm New Password"));
                QVERIFY(d->secondBox()->isVisible());
                QCOMPARE(d->firstBox()->echoMode(), QLineEdit::Password);
                // "Secre" differs from "Secret", so a mismatch box is shown, both boxes are
                // cleared and the dialog stays open for the second try.
                typePassword(d, "Secret", "Secre");
                QVERIFY(d->isVisible());
                QVERIFY(d->firstBox()->text().isEmpty() && d->secondBox()->text().isEmpty());
                typePassword(d, "Secret", "Secret");
            });
            w.action(Command::LoginPassword)->trigger();
            QCOMPARE(script.remaining(), 0);
        }
        QCOMPARE(
            f.prompter.texts(),
            (QStringList{"All users will need to know the password to start the program.\r\nDo you want to "
                         "proceed?",
                         "The password and confirmation entered are not the same."}));
        QCOMPARE(w.action(Command::LoginPassword)->text(), QString("Change Login Password"));
        QVERIFY(LoginPassword::matches("Secret"));

        // Three starts, one dialog each. The first rejects two wrong-case tries and then accepts
        // the right password. The second is cancelled. The third clears the password.
        DialogScript next;
        next.then<TFormPassword>([](TFormPassword* d) {
            QCOMPARE(d->windowTitle(), QString("Medrova - Enter Password."));
            QCOMPARE(d->firstLabel()->text(), QString("Enter Password"));
            QVERIFY(!d->secondBox()->isVisible());
            typePassword(d, "secret");
            QVERIFY(d->isVisible());
            typePassword(d, "SECRET");
            QVERIFY(d->isVisible());
            typePassword(d, "Secret");
        });
        next.then<TFormPassword>(
            [](TFormPassword* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
        next.then<TFormPassword>([](TFormPassword* d) { typePassword(d, "580Lumo085"); });
        QVERIFY(f.start().SetupProgram(f.dm));
        QVERIFY(f.starts.back()->ConfirmPassword());
        // mid(2) skips the two texts from setting the password. The two wrong-case tries leave two
        // identical texts.
        QCOMPARE(f.prompter.texts().mid(2), (QStringList(2, "The password is not correct, try again.")));
        QVERIFY(f.start().SetupProgram(f.dm));
        QVERIFY(!f.starts.back()->ConfirmPassword()); // cancelled: the program ends
        QVERIFY(LoginPassword::matches("Secret"));
        TMainForm& cleared = f.start();
        QVERIFY(cleared.SetupProgram(f.dm));
        QVERIFY(cleared.ConfirmPassword());
        QCOMPARE(f.prompter.texts().last(), QString("Password Cleared."));
        QCOMPARE(cleared.action(Command::LoginPassword)->text(), QString("Set Login Password"));
        QCOMPARE(next.remaining(), 0);

        // The start after that asks nothing.
        const int shown = f.prompter.shown().size();
        QVERIFY(f.start().SetupProgram(f.dm));
        QVERIFY(f.starts.back()->ConfirmPassword());
        QCOMPARE(f.prompter.shown().size(), shown);
    }

    void changePassword()
    {
        Installation f;
        MainWindowFixture::seedUser("Smith");
        // Storing a password before the start makes the action open the dialog in change mode.
        LoginPassword::store("Secret");
        TMainForm& w = f.start();
        QVERIFY(w.SetupProgram(f.dm));
        DialogScript script;
        script.then<TFormPassword>([](TFormPassword* d) {
            QCOMPARE(d->windowTitle(), QString("Medrova - Change Password."));
            QCOMPARE(d->firstLabel()->text(), QString("Enter Current Password"));
            QVERIFY(!d->secondBox()->isVisible());
            typePassword(d, "Wrong");
            QCOMPARE(d->windowTitle(), QString("Medrova - Change Password."));
            QVERIFY(!d->secondBox()->isVisible());
            typePassword(d, "Secret");
            QCOMPARE(d->windowTitle(), QString("Enter and confirm the new password"));
            QCOMPARE(d->firstLabel()->text(), QString("Enter New Password"));
            QVERIFY(d->secondBox()->isVisible());
            QVERIFY(d->firstBox()->text().isEmpty());
            typePassword(d, "Better", "Better");
        });
        // Cancel in change mode leaves everything as it was.
        script.then<TFormPassword>([](TFormPassword* d) {
            d->firstBox()->setText("Better");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        w.action(Command::LoginPassword)->trigger();
        QCOMPARE(w.action(Command::LoginPassword)->text(), QString("Change Login Password"));
        QVERIFY(LoginPassword::matches("Better"));
        w.action(Command::LoginPassword)->trigger();
        QCOMPARE(script.remaining(), 0);
        QVERIFY(LoginPassword::matches("Better"));
        // The wrong current password's message is the second text recorded in this test.
        QCOMPARE(f.prompter.texts().at(1), QString("The password is not correct, try again."));
    }

    // {UserName} writes the current user; a change of user changes it, but not while a note is
    // open.
    void userNameInNotes()
    {
        MainWindowFixture f;
        Users::save({"Dr. Test", "Dr. Jones & Partner"});
        UserSession& session = f.form->usersMenu()->session();
        session.SetupUserMenu();
        session.GetUserName();
        QCOMPARE(menuTexts(f.form->menu(Menu::Users)).mid(0, 2),
                 (QStringList{"Dr. Test *", "Dr. Jones && Partner"}));
        f.addDx("Signature", "Other", "Seen by {UserName}.");
        f.selectPatient(f.addPatient("Smith", "Ann"));
        f.form->noteTabs()->FileNewCmdExecute();
        f.form->runMacroButton()->click();
        waitForRun(*f.form);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->toPlainText(), QString("Seen by Dr. Test."));

        QAction* jones = f.form->usersMenu()->userAction(1);
        // Refused while a note is open: the checkmark goes back to the first user and the
        // workspace user stays unchanged.
        jones->trigger();
        QCOMPARE(f.prompter.texts().last(), QString("You can not change users until all notes are closed."));
        QVERIFY(f.form->usersMenu()->userAction(0)->isChecked());
        QVERIFY(!jones->isChecked());
        QCOMPARE(f.form->workspace().currentUser(), QString("Dr. Test"));

        f.prompter.queueAnswer(Answer::No); // do not save the note
        f.form->noteTabs()->CloseActiveWindowExecute();
        f.prompter.queueAnswer(Answer::No); // no personal options now
        IniWriteTexts("Dr. Jones & Partner", {{"FontSize", "14"}, {"Autotoggle", "TRUE"}});
        jones->trigger();
        QVERIFY(jones->isChecked());
        QCOMPARE(f.form->workspace().currentUser(), QString("Dr. Jones & Partner"));
        // The window shows the new user's switches.
        QCOMPARE(f.form->fontSizeBox()->text(), QString("14"));
        QVERIFY(f.form->action(Command::AutoTogglePickPanel)->isChecked());
        f.form->noteTabs()->FileNewCmdExecute();
        f.form->runMacroButton()->click();
        waitForRun(*f.form);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->toPlainText(), QString("Seen by Dr. Jones & Partner."));
    }

    // Save Options with another macro file: the presentations follow, the open note takes the
    // font, and the next start opens that file.
    void saveOptions()
    {
        MainWindowFixture f;
        f.addDx("Asthma", "Chronic", "Shared.");
        // Creates a second macro file holding only its own diagnosis, then switches back, so the
        // two files can be told apart by their rows.
        f.dm.changeMacroFile("Smith.dxm", TDataModule1::MacroFileStart::Empty);
        f.addDx("Gout", "Chronic", "Smith's.");
        f.dm.changeMacroFile("Dx.dxm");
        f.selectPatient(f.addPatient("Smith", "Ann"));
        f.form->noteTabs()->FileNewCmdExecute();
        f.prompter.queueText(QString("Smith"));
        DialogScript script;
        script.then<TFormUserOptions>([&f](TFormUserOptions* d) {
            QCOMPARE(d->selectedMacroFile(), QString("Dx.dxm"));
            QTest::mouseClick(d->button("NewButton"), Qt::LeftButton);
            QCOMPARE(f.prompter.texts().last(), QString("Smith.dxm Already exists. Try a different name."));
            QListWidget* files = d->macroFileList();
            QCOMPARE(files->count(), 2);
            files->setCurrentRow(1);
            d->fontSizeBox()->setValue(14);
            d->checkBox("PageInFooter")->setChecked(true);
            QTest::mouseClick(d->button("SaveButton"), Qt::LeftButton);
        });
        f.form->usersMenu()->userOptionsAction()->trigger();
        QCOMPARE(script.remaining(), 0);
        QCOMPARE(IniReadText("Dr. Test", "MacroFile", ""), QString("Smith.dxm"));
        QCOMPARE(IniReadText("Dr. Test", "PageInFooter", ""), QString("TRUE"));
        QCOMPARE(f.dm.kbmTableDx().text("Dx"), QString("Gout"));
        QCOMPARE(f.form->diagnosisPane()->grid()->model()->rowCount(), 1);
        QCOMPARE(f.form->noteTabs()->editorAt(0)->defaultFontSize(), 14.0);
        QCOMPARE(f.form->fontSizeBox()->text(), QString("14"));
        QCOMPARE(f.form->workspace().options().fontSize, QString("14"));

        // A fresh data module reads the saved macro file name at startUp, showing that the choice
        // lasts beyond this window.
        TDataModule1 next;
        next.startUp();
        QCOMPARE(next.macroFileName, QString("Smith.dxm"));
        QCOMPARE(next.kbmTableDx().text("Dx"), QString("Gout"));
        next.shutDown();
    }

    // The user list edited down to one user, who becomes current; a change closed without
    // saving asks first.
    void oneUserList()
    {
        MainWindowFixture f;
        Users::save({"Dr. Test", "Jones"});
        UserSession& session = f.form->usersMenu()->session();
        session.SetupUserMenu();
        DialogScript script;
        script.then<TFormAddDeleteUser>([](TFormAddDeleteUser* d) {
            QCOMPARE(d->windowTitle(), QString("Add or Delete User"));
            d->userList()->setCurrentRow(1);
            QTest::mouseClick(d->button("MoveUp"), Qt::LeftButton);
            QCOMPARE(d->userList()->item(0)->text(), QString("Jones"));
            d->reject(); // closed with a change: the question, answered No
        });
        script.then<TFormAddDeleteUser>([](TFormAddDeleteUser* d) {
            QCOMPARE(d->userList()->count(), 2);
            QCOMPARE(d->userList()->item(0)->text(), QString("Dr. Test"));
            d->userList()->setCurrentRow(0);
            QTest::mouseClick(d->button("DeleteUser"), Qt::LeftButton); // Yes
            QTest::mouseClick(d->button("SaveChanges"), Qt::LeftButton);
        });
        f.prompter.queueAnswer(Answer::No); // do not save the changes
        f.form->usersMenu()->addDeleteUsersAction()->trigger();
        f.prompter.queueAnswer(Answer::Yes); // remove Dr. Test
        f.prompter.queueAnswer(Answer::No);  // no password for Jones
        f.prompter.queueAnswer(Answer::No);  // no options now
        f.form->usersMenu()->addDeleteUsersAction()->trigger();
        QCOMPARE(script.remaining(), 0);
        QCOMPARE(f.prompter.texts(), (QStringList{"Do you want to save changes?",
                                                  "Are you sure you want to remove user Dr. Test?",
                                                  "Do you want to set a password for \r\nJones?",
                                                  "Do you want to select user options?"}));
        QCOMPARE(Users::load(), QStringList{"Jones"});
        // The only remaining user is stored as the last user, at index 0, and becomes the current
        // user.
        QCOMPARE(Users::lastUser(), 0);
        QCOMPARE(IniReadText("User", "LastUserName", ""), QString("Jones"));
        QCOMPARE(f.form->workspace().currentUser(), QString("Jones"));
        QCOMPARE(menuTexts(f.form->menu(Menu::Users)),
                 (QStringList{"Jones *", "-", "Add or Delete User", "Current User Options"}));
    }
};

MEDROVA_TEST_MAIN(TestUsersWindow)
#include "test_users_window.moc"
