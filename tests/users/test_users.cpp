// Users, the login password and the user options without a window: the stores, the checks and
// the sequences of questions, with the dialogs replaced by recording hooks.
#include "app/settings_store.h"
#include "app/workspace.h"
#include "store/data_module.h"
#include "support/register_fixture.h"
#include "support/test_case.h"
#include "users/login_password.h"
#include "users/user_list.h"
#include "users/user_list_editor.h"
#include "users/user_options.h"
#include "users/user_options_editor.h"
#include "users/user_session.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <tuple>

namespace
{
// Compared character for character with the recorded boxes, so the \r\n breaks must match exactly.
const QString Disclaimer =
    "I have read the disclaimers, understand the limitations of the \r\nprogram and agree to "
    "assume sole responsibility for the \r\naccuracy of the documentation generated.";

// Lists the Dx column of every row in table order. It shows which macro file's presentations are
// loaded.
QStringList dxNames(const Table& t)
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, t.fieldIndex("Dx")).toString();
    return out;
}

// Plants a file with arbitrary bytes, here one that cannot be read as a table.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A session over the register fixture whose dialogs only record that they were opened.
struct SessionFixture : RegisterFixture {
    Workspace ws;
    UserSession session{ws, dm};
    QStringList opened; // "options for <user>", "password <mode>", "help <topic>"
    // When set, the options hook reports that the program should end, as aborting the setup in the
    // options does.
    bool optionsEndProgram = false;
    // Only a Login-mode dialog can report acceptance; set and change dialogs always return false
    // here.
    bool loginAccepted = true;
    // Runs while the options are "open", so a test can look at the session state at that moment.
    std::function<void()> inOptions;

    SessionFixture()
    {
        session.showUserOptions = [this] {
            // The name is read when the hook runs, which shows whether the session had already
            // switched to the new user.
            opened << "options for " + ws.currentUser();
            if (inOptions)
                inOptions();
            return !optionsEndProgram;
        };
        session.showPassword = [this](PasswordCheck::Mode mode) {
            // The mode is recorded as its integer. The tests below expect 0 from set mode, 1 from
            // login and 2 from change.
            opened << QString("password %1").arg(int(mode));
            return mode == PasswordCheck::Mode::Login && loginAccepted;
        };
        session.showHelp = [this](int topic) { opened << QString("help %1").arg(topic); };
    }
    // Writes the user list and the last-user index straight to the store, skipping the first-use
    // setup. `last` may be -1 or out of range, to test how start-up copes.
    void seed(const QStringList& users, int last)
    {
        Users::save(users);
        Users::storeLastUser(last);
    }
};
} // namespace

class TestUsers : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // ---- the login password -----------------------------------------------------------

    void storedPassword()
    {
        // A fresh directory, and a prompter that records any box, which the last check requires to
        // stay empty.
        TempProgramDir dir;
        ScriptedPrompter prompter;
        // Before any store the state is NeverSet. An empty store gives NotRequired instead, as the
        // end of this test shows.
        QCOMPARE(LoginPassword::state(), LoginPassword::State::NeverSet);
        QVERIFY(!LoginPassword::isSet());

        // Peers read the scrambled salt word followed by the password.
        QVERIFY(LoginPassword::store("Secret"));
        // The raw stored value is the salt word and then the password, both put through
        // ComplementBytes. This pins the form that other copies of the program read.
        QCOMPARE(RegReadText("PASSWORD", "PWRD", ""), ComplementBytes(QString("FenQuilSecret")));
        QVERIFY(LoginPassword::isSet());
        QVERIFY(LoginPassword::matches("Secret"));
        // Matching is exact and case-sensitive, and an empty string never matches a set password.
        QVERIFY(!LoginPassword::matches("secret"));
        QVERIFY(!LoginPassword::matches("SECRET"));
        QVERIFY(!LoginPassword::matches(""));

        // Letters whose complement the code page leaves undefined survive the store.
        QVERIFY(LoginPassword::store("probe~rob"));
        QVERIFY(LoginPassword::matches("probe~rob"));
        // Changing only the last letter must fail, so the store keeps distinct characters
        // distinct.
        QVERIFY(!LoginPassword::matches("probe~roc"));

        // An empty password is the no-password marker.
        QVERIFY(LoginPassword::store(""));
        QCOMPARE(LoginPassword::state(), LoginPassword::State::NotRequired);
        QVERIFY(!LoginPassword::isSet());
        // None of the password calls above prompts.
        QVERIFY(prompter.shown().isEmpty());
    }

    void passwordDialogRules_data()
    {
        // Each row gives the mode, the two typed fields, the expected ok() result, the single
        // message expected (empty for none), the stored password afterwards, and whether the
        // dialog counts as accepted.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedAfter"); // "" marker, "-" unchanged ("Old"), else password
        QTest::addColumn<bool>("accepted");
        using M = PasswordCheck::Mode;
        using R = PasswordCheck::Result;
        // The same refusal text serves wrong logins and wrong current passwords.
        const QString notCorrect = "The password is not correct, try again.";
        // Setting a password closes the dialog, but it is not a login, so the dialog is not
        // accepted.
        QTest::newRow("set") << int(M::Set) << "New1"
                             << "New1" << int(R::Closes) << ""
                             << "New1" << false;
        // Different fields keep the dialog open and leave the old password stored.
        QTest::newRow("set, mismatch")
            << int(M::Set) << "New1"
            << "New2" << int(R::StaysOpen) << "The password and confirmation entered are not the same."
            << "-" << false;
        // Two empty fields store the no-password marker and close the dialog.
        QTest::newRow("set, both empty") << int(M::Set) << ""
                                         << "" << int(R::Closes) << ""
                                         << "" << false;
        // Cyrillic letters cannot be stored, so the dialog stays open and the old password is
        // kept.
        QTest::newRow("set, not storable")
            << int(M::Set) << "пароль"
            << "пароль" << int(R::StaysOpen)
            << "A password can only use the letters, digits and signs of the Western European character set."
            << "-" << false;
        // A login with the stored password closes the dialog, is accepted and stores nothing.
        QTest::newRow("login") << int(M::Login) << "Old"
                               << "" << int(R::Closes) << ""
                               << "-" << true;
        QTest::newRow("login, other case") << int(M::Login) << "OLD"
                                           << "" << int(R::StaysOpen) << notCorrect << "-" << false;
        // In this row and the next, this fixed string clears the stored password and is accepted,
        // in login mode and in set mode.
        QTest::newRow("login, master") << int(M::Login) << "580Lumo085"
                                       << "" << int(R::Closes) << "Password Cleared."
                                       << "" << true;
        QTest::newRow("set, master") << int(M::Set) << "580Lumo085"
                                     << "580Lumo085" << int(R::Closes) << "Password Cleared."
                                     << "" << true;
        QTest::newRow("change, wrong") << int(M::Change) << "Wrong"
                                       << "" << int(R::StaysOpen) << notCorrect << "-" << false;
        // The right current password only switches the dialog to set mode. Nothing is stored yet.
        QTest::newRow("change, right") << int(M::Change) << "Old"
                                       << "" << int(R::SwitchedToSet) << ""
                                       << "-" << false;
    }
    void passwordDialogRules()
    {
        QFETCH(int, mode);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, storedAfter);
        QFETCH(bool, accepted);
        TempProgramDir dir;
        ScriptedPrompter prompter;
        // Every row starts from "Old", which is why "-" means the dialog left the store alone.
        LoginPassword::store("Old");
        PasswordCheck check{PasswordCheck::Mode(mode)};
        QCOMPARE(int(check.ok(first, second)), result);
        // Each row expects no box or exactly one.
        QCOMPARE(prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        const QString expected = storedAfter == "-" ? QString("Old") : storedAfter;
        // The raw stored value is compared, salt word included, so an empty storedAfter expects
        // the salt word alone.
        QCOMPARE(RegReadText("PASSWORD", "PWRD", ""), ComplementBytes("FenQuil" + expected));
        QCOMPARE(check.accepted(), accepted);
    }

    void passwordDialogModes()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        PasswordCheck set{PasswordCheck::Mode::Set};
        // Set mode shows the second field for the confirmation; login mode does not.
        QCOMPARE(set.title(), QString("Medrova - Enter and confirm password."));
        QCOMPARE(set.firstLabel(), QString("Enter New Password"));
        QVERIFY(set.secondShown());
        PasswordCheck login{PasswordCheck::Mode::Login};
        QCOMPARE(login.title(), QString("Medrova - Enter Password."));
        QCOMPARE(login.firstLabel(), QString("Enter Password"));
        QVERIFY(!login.secondShown());

        // A right current password turns change mode into set mode with its own title.
        LoginPassword::store("Old");
        PasswordCheck change{PasswordCheck::Mode::Change};
        QCOMPARE(change.title(), QString("Medrova - Change Password."));
        QCOMPARE(change.firstLabel(), QString("Enter Current Password"));
        QVERIFY(!change.secondShown());
        // After the switch, the title loses the program prefix and the second field appears.
        QCOMPARE(change.ok("Old", ""), PasswordCheck::Result::SwitchedToSet);
        QCOMPARE(change.title(), QString("Enter and confirm the new password"));
        QCOMPARE(change.firstLabel(), QString("Enter New Password"));
        QVERIFY(change.secondShown());
        // The same object now follows the set rules: matching fields store the new password and
        // close the dialog.
        QCOMPARE(change.ok("New", "New"), PasswordCheck::Result::Closes);
        QVERIFY(LoginPassword::matches("New"));
    }

    // ---- user names ---------------------------------------------------------------------

    void userNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        // Commas, "&" and an opening bracket pass; only the closing bracket of a section header is
        // refused.
        QTest::newRow("name and title") << "Dr. Ann Smith, MD & partner [clinic" << false;
        // An empty name passes this check; the setup turns a cancelled entry into a user with no
        // name.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("closing bracket") << "Smith]" << true;
        QTest::newRow("line break") << "Ann\nSmith" << true;
        QTest::newRow("tab") << "Ann\tSmith" << true;
        // This row and the next use sections the program keeps for itself in the same settings
        // file.
        QTest::newRow("program section") << "mru items" << true;
        QTest::newRow("user list section") << "MenuUserList" << true;
        // The existing user is matched without regard to letter case.
        QTest::newRow("another user, other case") << "JONES" << true;
        // Cyrillic falls outside the code page, while the accented Latin letters of the next row
        // fit.
        QTest::newRow("outside the code page") << "Иван" << true;
        QTest::newRow("accents of the code page") << "José Müller" << false;
    }
    void userNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        // nameProblem returns the refusal text, which is empty when the name is accepted.
        QCOMPARE(!Users::nameProblem(name, {"Jones"}).isEmpty(), refused);
    }

    void userListStore()
    {
        TempProgramDir dir;
        QVERIFY(Users::noneYet());
        // Plants entry 0 with nothing after the "~" that stored names carry (see firstUseSetup).
        IniWriteText("MenuUserList", "0", "~");
        QVERIFY(Users::noneYet()); // an empty first name reads as no users
        // storeFirst also writes LastUserName and makes index 0 the last user.
        Users::storeFirst("Smith");
        QVERIFY(!Users::noneYet());
        QCOMPARE(Users::load(), QStringList{"Smith"});
        QCOMPARE(IniReadText("User", "LastUserName", ""), QString("Smith"));
        QCOMPARE(Users::lastUser(), 0);

        Users::save({"Smith", "Jones", "Brown"});
        Users::storeCurrent(1, "Jones");
        IniWriteText("Smith", "MacroFile", "Smith.dxm");
        IniWriteText("Jones", "NoteFolder", "/srv/notes/jones/");
        // Each user's own MacroFile setting, else the default passed in: only the first user has
        // one here.
        QCOMPARE(Users::macroFiles("Dx.Bin"), (QStringList{"Smith.dxm", "Dx.Bin", "Dx.Bin"}));
        const QList<Users::Entry> e = Users::entries();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].macroFile, QString("Smith.dxm"));
        QCOMPARE(e[1].noteFolder, QString("/srv/notes/jones/"));
        // Only the entry at the stored current index is flagged as last.
        QVERIFY(!e[0].last && e[1].last && !e[2].last);
    }

    void toolListsUsers()
    {
        TempProgramDir dir;
        const auto tool = [&dir] {
            QProcess p;
            // Runs the command-line tool against the same temporary directory.
            p.start(MEDROVA_TOOL_PATH, {"--dir", dir.path(), "user", "list"});
            const bool finished = p.waitForFinished(60000);
            // A timeout yields -1, so the exit-code check fails rather than reading a process that
            // is still running.
            return std::tuple{finished ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
        };
        auto [rc, out] = tool();
        QCOMPARE(rc, 0);
        QCOMPARE(out, QString("No users yet: the program asks for the first one when it starts.\n"));
        Users::save({"Dr. Ann Smith", "Jones"});
        Users::storeCurrent(1, "Jones");
        IniWriteText("Dr. Ann Smith", "MacroFile", "Smith.dxm");
        std::tie(rc, out) = tool();
        QCOMPARE(rc, 0);
        // Each line is a marker, the name, then the tab-separated macro file and note folder. "* "
        // marks the last user and two spaces the others. A user without settings shows the
        // defaults Dx.dxm and C:\My Documents\.
        QCOMPARE(
            out,
            QString("  Dr. Ann Smith\tSmith.dxm\tC:\\My Documents\\\n* Jones\tDx.dxm\tC:\\My Documents\\\n"));
    }

    void editUserList()
    {
        TempProgramDir dir;
        ScriptedPrompter prompter;
        int disclaimers = 0;
        bool agree = true;
        // The hook counts each disclaimer shown; the comma expression increments, then returns
        // whether the user agrees.
        UserListEditor list({"Smith", "Jones"}, [&] { return ++disclaimers, agree; });
        QVERIFY(!list.changed());

        // Surrounding spaces are trimmed before the name is stored.
        prompter.queueText(QString("  Brown  "));
        QCOMPARE(list.addUser(), UserListEditor::Result::Changed);
        prompter.queueText(QString("Adams"));
        // insertUser(1) places the new name before the current index 1.
        QCOMPARE(list.insertUser(1), UserListEditor::Result::Changed);
        QCOMPARE(list.names(), (QStringList{"Smith", "Adams", "Jones", "Brown"}));
        QVERIFY(list.changed());
        // Each added user shows the disclaimer once.
        QCOMPARE(disclaimers, 2);

        // A cancelled entry adds nobody; a refused name is asked again.
        QCOMPARE(list.addUser(), UserListEditor::Result::Unchanged);
        prompter.queueText(QString("smith"));
        prompter.queueText(QString("Queue"));
        prompter.queueText(QString("Clark"));
        // insertUser(-1) appends. The editor asks again until a name passes, recording one box per
        // refusal. The first name clashes with an existing one in another letter case; the second
        // is a program section.
        QCOMPARE(list.insertUser(-1), UserListEditor::Result::Changed);
        QCOMPARE(list.names().last(), QString("Clark"));
        QCOMPARE(prompter.texts(),
                 (QStringList{"There is already a user named \"Smith\". Please choose another name.",
                              "\"Queue\" is the name of one of the program's own settings sections. Please "
                              "choose another user name."}));

        // The first user cannot move up and the last cannot move down; either way nothing changes.
        QCOMPARE(list.moveUp(0), UserListEditor::Result::Unchanged);
        QCOMPARE(list.moveDown(4), UserListEditor::Result::Unchanged);
        // The selection follows the moved user, from 0 to 1.
        QCOMPARE(list.moveDown(0), UserListEditor::Result::Changed);
        QCOMPARE(list.selection(), 1);
        // Before this call the order is Adams, Smith, Jones, Brown, Clark; moving index 3 up swaps
        // Brown with Jones.
        QCOMPARE(list.moveUp(3), UserListEditor::Result::Changed);
        QCOMPARE(list.names(), (QStringList{"Adams", "Smith", "Brown", "Jones", "Clark"}));

        // Cancel on the confirmation keeps the user. The next call, with nothing queued, gets the
        // first button and removes them.
        prompter.queueAnswer(Answer::Cancel);
        QCOMPARE(list.deleteUser(2), UserListEditor::Result::Unchanged);
        QCOMPARE(prompter.texts().last(), QString("Are you sure you want to remove user Brown?"));
        QCOMPARE(list.deleteUser(2), UserListEditor::Result::Changed);
        // Removed names are collected until saved() is called.
        QCOMPARE(list.deleted(), QStringList{"Brown"});
        // -1 means no selection, so nothing is removed.
        QCOMPARE(list.deleteUser(-1), UserListEditor::Result::Unchanged);

        agree = false;
        // Refusing the disclaimer while adding ends the program rather than just cancelling the
        // add.
        QCOMPARE(list.addUser(), UserListEditor::Result::EndsProgram);
        // saved() clears both the changed flag and the list of removed names.
        list.saved();
        QVERIFY(!list.changed());
        QVERIFY(list.deleted().isEmpty());
    }

    // ---- selecting the user ----------------------------------------------------------------

    void firstUseSetup()
    {
        SessionFixture f;
        // setupRunning must be true while the options are shown, and false once SetupUserMenu
        // returns.
        f.inOptions = [&f] { QVERIFY(f.session.setupRunning()); };
        // Queued in the order they are asked: the name, the disclaimer, then the password
        // question.
        f.prompter.queueText(QString("Dr. Ann Smith"));
        f.prompter.queueAnswer(Answer::Yes); // disclaimer
        f.prompter.queueAnswer(Answer::No);  // no login password
        QSignalSpy rebuilt(&f.session, &UserSession::usersChanged);
        QVERIFY(f.session.SetupUserMenu());
        QCOMPARE(f.prompter.texts(),
                 (QStringList{Disclaimer, "Do you want to set a login password that all users must use?"}));
        QCOMPARE(f.opened, QStringList{"options for Dr. Ann Smith"});
        QVERIFY(!f.session.setupRunning());
        QCOMPARE(f.session.users(), QStringList{"Dr. Ann Smith"});
        QCOMPARE(f.ws.currentUser(), QString("Dr. Ann Smith"));
        QCOMPARE(rebuilt.size(), 1);
        // The new user is stored as entry 0 with the "~" prefix, and both last-user keys are
        // written.
        QCOMPARE(IniReadText("MenuUserList", "0", ""), QString("~Dr. Ann Smith"));
        QCOMPARE(IniReadText("User", "LastUser", ""), QString("0"));
        QCOMPARE(IniReadText("User", "LastUserName", ""), QString("Dr. Ann Smith"));
        // No to the password question stores the no-password marker, so the state is NotRequired,
        // not NeverSet.
        QCOMPARE(LoginPassword::state(), LoginPassword::State::NotRequired);
        QCOMPARE(f.session.loginCaption(), QString("Set User Password"));

        // GetUserName applies the stored last user, checks its menu entry and changes the login
        // caption.
        f.session.GetUserName();
        QCOMPARE(f.session.checkedUser(), 0);
        QCOMPARE(f.session.loginCaption(), QString("Set Login Password"));
    }

    void firstUseSetupEnds_data()
    {
        QTest::addColumn<bool>("declineDisclaimer");
        QTest::newRow("No to the disclaimer") << true;
        QTest::newRow("setup aborted in the options") << false;
    }
    void firstUseSetupEnds()
    {
        QFETCH(bool, declineDisclaimer);
        SessionFixture f;
        // Either the disclaimer gets No, or it gets Yes and the options hook then reports that the
        // program ends.
        f.prompter.queueAnswer(declineDisclaimer ? Answer::No : Answer::Yes);
        f.optionsEndProgram = true;
        QVERIFY(!f.session.SetupUserMenu());
        // The options open only once the disclaimer has been accepted.
        QCOMPARE(f.opened.size(), declineDisclaimer ? 0 : 1);
        // Nothing of the setup was stored: the next start runs it again.
        QVERIFY(Users::noneYet());
        // The "none" default tells a missing key from an empty one.
        QCOMPARE(IniReadText("User", "LastUserName", "none"), QString("none"));
        QCOMPARE(LoginPassword::state(), LoginPassword::State::NeverSet);
    }

    void firstUseSetupNames()
    {
        SessionFixture f;
        // The first name is refused for its "]" and line break, and the second prompt is
        // cancelled.
        f.prompter.queueText(QString("Smith]\n"));
        f.prompter.queueText(std::nullopt); // cancelled: a user without a name
        f.prompter.queueAnswer(Answer::Yes);
        // Acceptance of the disclaimer and of the password question, so the password dialog opens
        // in set mode (recorded as 0).
        f.prompter.queueAnswer(Answer::Yes); // set a password: the dialog in set mode
        QVERIFY(f.session.SetupUserMenu());
        // The refusal is the second box recorded.
        QCOMPARE(
            f.prompter.texts().at(1),
            QString("A user name cannot contain \"]\", a line break or other control characters, because it "
                    "names the user's section of the settings file."));
        QCOMPARE(f.session.users(), QStringList{""});
        // The options open for the user with an empty name, so the text ends after "for ".
        QCOMPARE(f.opened, (QStringList{"options for ", "password 0"}));
    }

    void lastUserAtStartUp_data()
    {
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("current");
        QTest::newRow("second user") << 1 << ""
                                     << "Jones";
        // -1 means no user was stored as selected.
        QTest::newRow("nobody")
            << -1 << "No user is selected.\r\n You should select your name from the \"Users\" menu"
            << "";
        // Index 5 with two users is reported with its own message, which differs from the -1 case.
        QTest::newRow("out of range")
            << 5
            << "Last user not defined. \r\n You should select your name from the \"Users\" "
               "menu"
            << "";
    }
    void lastUserAtStartUp()
    {
        QFETCH(int, last);
        QFETCH(QString, message);
        QFETCH(QString, current);
        SessionFixture f;
        f.seed({"Smith", "Jones"}, last);
        QVERIFY(f.session.SetupUserMenu());
        f.session.GetUserName();
        QCOMPARE(f.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(f.ws.currentUser(), current);
        // With no current user nothing is checked (-1); otherwise the stored index is checked.
        QCOMPARE(f.session.checkedUser(), current.isEmpty() ? -1 : last);
    }

    void changeOfUser()
    {
        SessionFixture f;
        f.seed({"Smith", "Jones"}, 0);
        // The default macro file gets one presentation.
        f.addDx("Asthma", "Chronic", "Shared.");
        // A second file is started empty and given a presentation of its own.
        f.dm.changeMacroFile("Jones.DXM", TDataModule1::MacroFileStart::Empty);
        f.addDx("Gout", "Chronic", "Jones' own.");
        // Without a start argument, the default file is opened again with its rows.
        f.dm.changeMacroFile("Dx.dxm");
        // The setting differs in letter case from the name the file was created with.
        IniWriteText("Jones", "MacroFile", "Jones.dxm"); // as a system that ignores case stores it
        QVERIFY(f.session.SetupUserMenu());
        f.session.GetUserName();
        QCOMPARE(f.ws.currentUser(), QString("Smith"));

        // Switching to user 1 loads that user's macro file under the name found on disk.
        f.session.UserMenuClick(1);
        QCOMPARE(f.ws.currentUser(), QString("Jones"));
        QCOMPARE(f.session.checkedUser(), 1);
        QCOMPARE(f.dm.macroFileName, QString("Jones.DXM"));
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Gout"});
        QCOMPARE(f.ws.options().noteFolder, QString("c:\\MyDocuments\\"));
        QCOMPARE(IniReadText("User", "LastUserName", ""), QString("Jones"));
        // A user with a macro file setting gets no question.
        QVERIFY(f.prompter.shown().isEmpty());

        // The same user again: nothing is reloaded.
        f.dm.changeMacroFile("Dx.dxm");
        f.session.UserMenuClick(1);
        QCOMPARE(f.dm.macroFileName, QString("Dx.dxm"));

        // A user without a macro file of his own is offered the options.
        f.prompter.queueAnswer(Answer::Yes);
        f.session.UserMenuClick(0);
        QCOMPARE(f.dm.macroFileName, QString("Dx.dxm")); // "Dx.Dxm" on disk is "Dx.dxm"
        // The default file's presentation is loaded again.
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Asthma"});
        QCOMPARE(f.prompter.texts(),
                 QStringList{"Do you want to select personal configuration options?\r\n       "
                             "    (Strongly recommended for new users)"});
        QCOMPARE(f.opened, QStringList{"options for Smith"});
    }

    void noChangeOfUserWhileNotesAreOpen_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("note open") << false;
        QTest::newRow("macro running") << true;
    }
    void noChangeOfUserWhileNotesAreOpen()
    {
        QFETCH(bool, running);
        SessionFixture f;
        f.seed({"Smith", "Jones"}, 0);
        f.session.SetupUserMenu();
        f.session.GetUserName();
        // An open note, with or without a running macro, blocks the change.
        f.ws.setActiveNote(true, "Untitled");
        f.ws.setMacroRunning(running);
        QSignalSpy checked(&f.session, &UserSession::checkedUserChanged);
        f.session.UserMenuClick(1);
        QCOMPARE(f.prompter.texts(), QStringList{"You can not change users until all notes are closed."});
        QCOMPARE(f.ws.currentUser(), QString("Smith"));
        // The signal fires once with the unchanged index 0, so the menu check goes back to the
        // current user.
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.first().first().toInt(), 0);
        QCOMPARE(Users::lastUser(), 0);
        // Changes stay blocked while the note is active.
        QVERIFY(!f.session.userChangesAllowed());
    }

    void saveUserList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("lastUser");
        QTest::addColumn<QStringList>("messages");
        // The user name is put in after the \r\n.
        const QString ask = "Do you want to set a password for \r\n%1?";
        // With one user left, that user becomes current and checked, and the options question
        // follows the password question.
        QTest::newRow("one user") << QStringList{"Jones"} << "Jones" << 0 << 0
                                  << QStringList{ask.arg("Jones"), "Do you want to select user options?"};
        // With two users, nobody is checked and the last user is -1. The current user stays the
        // one selected before, and the user is told to pick from the menu.
        QTest::newRow("two users") << QStringList{"Jones", "Smith"} << "Smith" << -1 << -1
                                   << QStringList{ask.arg("Jones"), ask.arg("Smith"),
                                                  "Choose your name from the users menu."};
    }
    void saveUserList()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        QFETCH(int, checked);
        QFETCH(int, lastUser);
        QFETCH(QStringList, messages);
        SessionFixture f;
        f.seed({"Smith", "Brown"}, 0);
        f.session.SetupUserMenu();
        f.session.GetUserName();
        // A user being deleted has a value under USERS that must be gone after the save.
        RegWriteText("USERS", "Brown", "old");
        RegWriteText("USERS", "SmithPWRD", "x"); // Smith has one: he is not asked
        // One No is queued for every expected text. The question for the user who already has a
        // password is never shown, so in the two-user row one No stays queued.
        for (int i = 0; i < messages.size(); ++i)
            f.prompter.queueAnswer(Answer::No); // no passwords, no options
        QCOMPARE(f.session.saveUserList(names, {"Brown"}), UserSession::SaveResult::Saved);
        // That user's question is dropped from the expected texts, since it is never asked.
        messages.removeAll("Do you want to set a password for \r\nSmith?");
        QCOMPARE(f.prompter.texts(), messages);
        QCOMPARE(Users::load(), names);
        QCOMPARE(f.session.users(), names);
        QCOMPARE(f.ws.currentUser(), current);
        QCOMPARE(f.session.checkedUser(), checked);
        QCOMPARE(Users::lastUser(), lastUser);
        // The "gone" default coming back means the deleted user's key was removed.
        QCOMPARE(RegReadText("USERS", "Brown", "gone"), QString("gone"));
        // Answering No everywhere opens neither the password dialog nor the options.
        QVERIFY(f.opened.isEmpty());
    }

    void savingNoUsersRunsTheSetupAgain()
    {
        SessionFixture f;
        f.seed({"Smith"}, 0);
        f.session.SetupUserMenu();
        // OK for the pick-from-the-menu box, then No to the disclaimer of the setup that follows.
        f.prompter.queueAnswer(Answer::Ok); // "Choose your name from the users menu."
        f.prompter.queueAnswer(Answer::No); // the disclaimer of the setup that follows
        // Saving an empty list runs the first-use setup again, and refusing its disclaimer ends
        // the program.
        QCOMPARE(f.session.saveUserList({}, {"Smith"}), UserSession::SaveResult::EndsProgram);
        QCOMPARE(f.prompter.texts(), (QStringList{"Choose your name from the users menu.", Disclaimer}));
    }

    void loginCheck()
    {
        SessionFixture f;
        // With the password never set, and with the no-password marker, no dialog opens.
        QVERIFY(f.session.ConfirmPassword());
        LoginPassword::storeNoPassword();
        QVERIFY(f.session.ConfirmPassword());
        QVERIFY(f.opened.isEmpty());
        LoginPassword::store("Secret");
        // Once a password is stored, the login dialog (mode 1) opens, and its answer decides.
        QVERIFY(f.session.ConfirmPassword());
        f.loginAccepted = false;
        QVERIFY(!f.session.ConfirmPassword());
        QCOMPARE(f.opened, (QStringList{"password 1", "password 1"}));
    }

    void loginPasswordCommand()
    {
        SessionFixture f;
        QSignalSpy captions(&f.session, &UserSession::loginCaptionChanged);
        // No password yet: the command warns first, and No stops it before any dialog.
        f.prompter.queueAnswer(Answer::No);
        f.session.LoginPWMenuClick();
        QCOMPARE(f.prompter.texts(), QStringList{"All users will need to know the password to start the "
                                                 "program.\r\nDo you want to proceed?"});
        QVERIFY(f.opened.isEmpty());
        // The caption offers setting a login password.
        QCOMPARE(captions.last().first().toString(), QString("Set Login Password"));
        // With nothing queued, the warning gets its first button and the set dialog (mode 0)
        // opens.
        f.session.LoginPWMenuClick();
        LoginPassword::store("Secret");
        // With a password stored, the command opens change mode (2), and the caption reads Change.
        f.session.LoginPWMenuClick();
        QCOMPARE(f.opened, (QStringList{"password 0", "password 2"}));
        QCOMPARE(f.session.loginCaption(), QString("Change Login Password"));
    }

    // ---- user options ----------------------------------------------------------------------

    void optionsOfANewUser()
    {
        TempProgramDir dir;
        // A user with no settings section gets every default.
        const UserOptions o = UserOptions::read("Nobody");
        QCOMPARE(o.noteFolder, QString("C:\\My Documents\\"));
        QCOMPARE(o.fontName, QString("Arial"));
        QCOMPARE(o.fontSize, 10);
        QCOMPARE((QList<double>{o.topMargin, o.leftMargin, o.bottomMargin, o.rightMargin}),
                 (QList<double>{1.0, 0.5, 0.5, 0.5}));
        QCOMPARE(o.backupInterval, 7);
        QVERIFY(o.skipHeader && o.skipFooter && o.fullHeader);
        QVERIFY(!o.pageInHeader && !o.dateInHeader && !o.dateInFooter && !o.pageInFooter);
    }

    void optionsOutOfRange()
    {
        TempProgramDir dir;
        // Each value is either out of range or unreadable for its option.
        IniWriteTexts("Smith", {{"FontSize", "40"},
                                {"TopMargin", "abc"},
                                {"LeftMargin", "-1"},
                                {"BottomMargin", "9"},
                                {"BackupInterval", "0"}});
        const UserOptions o = UserOptions::read("Smith");
        // Worked values: font size 40 is clamped to 15, "abc" falls back to the default 1.0, -1 to
        // 0, 9 to 2.5, and a backup interval of 0 to 1.
        QCOMPARE(o.fontSize, 15);
        QCOMPARE(o.topMargin, 1.0);
        QCOMPARE(o.leftMargin, 0.0);
        QCOMPARE(o.bottomMargin, 2.5);
        QCOMPARE(o.backupInterval, 1);

        UserOptions changed = o;
        changed.rightMargin = 0.25;
        changed.pageInFooter = true;
        // Writing also stores the macro file name in the user's section.
        changed.write("Smith", "Smith.dxm");
        // Margins are written with two decimals, booleans as "TRUE" or "False" in exactly that
        // letter case, and the clamped font size is written back.
        QCOMPARE(IniReadText("Smith", "RightMargin", ""), QString("0.25"));
        QCOMPARE(IniReadText("Smith", "TopMargin", ""), QString("1.00"));
        QCOMPARE(IniReadText("Smith", "PageInFooter", ""), QString("TRUE"));
        QCOMPARE(IniReadText("Smith", "SkipHeader", ""), QString("TRUE"));
        QCOMPARE(IniReadText("Smith", "DateInHeader", ""), QString("False"));
        QCOMPARE(IniReadText("Smith", "FontSize", ""), QString("15"));
        QCOMPARE(IniReadText("Smith", "MacroFile", ""), QString("Smith.dxm"));
    }

    void macroFileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        // The typed name is trimmed and the lower-case extension is added.
        QTest::newRow("last name") << " Smith "
                                   << "Smith.dxm";
        // An extension typed in any letter case comes out lower case.
        QTest::newRow("typed with the extension") << "Smith.DXM"
                                                  << "Smith.dxm";
        // In this row and the ones below, the name is refused: blank, extension only, a path or a
        // drive prefix.
        QTest::newRow("empty") << "  "
                               << "";
        QTest::newRow("only the extension") << ".dxm"
                                            << "";
        QTest::newRow("a path") << "../Smith"
                                << "";
        QTest::newRow("a drive") << "c:Smith"
                                 << "";
    }
    void macroFileNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        ScriptedPrompter prompter;
        QCOMPARE(MacroFiles::nameFor(typed), file);
        // Each refused name shows exactly one box; an accepted one shows none.
        QCOMPARE(prompter.shown().size(), file.isEmpty() ? 1 : 0);
    }

    void saveOptionsReloadsTheMacroFile()
    {
        RegisterFixture f;
        f.addDx("Asthma", "Chronic", "Shared.");
        f.dm.changeMacroFile("Smith.dxm", TDataModule1::MacroFileStart::Empty);
        f.addDx("Gout", "Chronic", "Smith's.");
        f.dm.changeMacroFile("Dx.dxm");
        // Both files exist before the editor opens, with different presentations.
        QCOMPARE(MacroFiles::list(), (QStringList{"Dx.dxm", "Smith.dxm"}));

        // The last argument is false: the editor is not running inside the first-use setup.
        UserOptionsEditor editor(f.dm, "Smith", false);
        QCOMPARE(editor.currentMacroFile(), QString("Dx.dxm"));
        // With no file chosen, the save is refused with a message and no setting is written.
        QVERIFY(!editor.save(UserOptions::read("Smith"), QString()));
        QCOMPARE(f.prompter.texts(), QStringList{"You must first choose the macro file you want to use."});
        QCOMPARE(IniReadText("Smith", "MacroFile", "none"), QString("none"));

        // A chosen file is stored in the settings, and the data module switches to it and loads
        // its rows.
        QVERIFY(editor.save(UserOptions::read("Smith"), "Smith.dxm"));
        QCOMPARE(IniReadText("Smith", "MacroFile", ""), QString("Smith.dxm"));
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Gout"});
        QCOMPARE(f.dm.macroFileName, QString("Smith.dxm"));
    }

    void brokenMacroFileKeepsThePresentations()
    {
        RegisterFixture f;
        f.addDx("Asthma", "Chronic", "Shared.");
        writeFile(f.dir.file("Broken.dxm"), "not a table");
        UserOptionsEditor editor(f.dm, "Smith", false);
        // The file cannot be loaded: one error box, the current file and its rows stay, and no
        // setting is written.
        QVERIFY(!editor.save(UserOptions::read("Smith"), "Broken.dxm"));
        QCOMPARE(f.prompter.shown().size(), 1);
        QCOMPARE(f.prompter.shown().first().type, MessageType::Error);
        QCOMPARE(f.dm.macroFileName, QString("Dx.dxm"));
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Asthma"});
        QCOMPARE(IniReadText("Smith", "MacroFile", "none"), QString("none"));
    }

    void newMacroFile()
    {
        RegisterFixture f;
        f.addDx("Asthma", "Chronic", "Shared.");
        UserOptionsEditor editor(f.dm, "Smith", false);
        QStringList refreshed;
        // The hook gets the name to select in the refreshed file list.
        editor.macroFilesChanged = [&](const QString& select) { refreshed << select; };

        // Made current; the import is wanted.
        f.prompter.queueText(QString("Smith"));
        f.prompter.queueAnswer(Answer::Yes);
        f.prompter.queueAnswer(Answer::Yes);
        UserOptionsEditor::NewResult r = editor.newMacroFile();
        QVERIFY(r.changed && r.importRequested);
        QCOMPARE(f.prompter.texts(),
                 (QStringList{
                     "Do you want to set Smith to your default macro file?",
                     "Do you want to import macros into your new file? (If no you start with no macros.)"}));
        QCOMPARE(refreshed, QStringList{"Smith.dxm"});
        QCOMPARE(f.dm.macroFileName, QString("Smith.dxm"));
        // The new file starts with no presentations; importing is left to the caller, which is
        // told through importRequested.
        QVERIFY(f.dm.kbmTableDx().isEmpty());
        QVERIFY(QFile::exists(f.dir.file("Smith.dxm")));
        QCOMPARE(IniReadText("Smith", "MacroFile", ""), QString("Smith.dxm"));

        // An existing name, in any letter case, changes nothing.
        f.prompter.queueText(QString("smith"));
        r = editor.newMacroFile();
        QVERIFY(!r.changed);
        // The refusal shows the name as typed, with the lower-case extension.
        QCOMPARE(f.prompter.texts().last(), QString("smith.dxm Already exists. Try a different name."));

        // Not made current: the previous file stays, the new one stays on disk, no import.
        f.prompter.queueText(QString("Jones"));
        // No to making it the default means the import question is not asked, so only one box is
        // shown.
        f.prompter.queueAnswer(Answer::No);
        const int before = f.prompter.shown().size();
        r = editor.newMacroFile();
        QVERIFY(r.changed && !r.importRequested);
        QCOMPARE(f.prompter.shown().size(), before + 1);
        QCOMPARE(f.dm.macroFileName, QString("Smith.dxm"));
        QVERIFY(QFile::exists(f.dir.file("Jones.dxm")));
        QCOMPARE(IniReadText("Smith", "MacroFile", ""), QString("Smith.dxm"));

        // Cancelled or empty: no ".dxm" file.
        f.prompter.queueText(std::nullopt);
        QVERIFY(!editor.newMacroFile().changed);
        f.prompter.queueText(QString(""));
        QVERIFY(!editor.newMacroFile().changed);
        QCOMPARE(f.prompter.texts().last(), QString("Please enter a name for the new macro file."));
        QVERIFY(!QFile::exists(f.dir.file(".dxm")));
    }

    void deleteTheMacroFileInUse()
    {
        RegisterFixture f;
        f.addDx("Asthma", "Chronic", "Shared.");
        UserOptionsEditor editor(f.dm, "Smith", false);
        // Cancel on the confirmation keeps the file.
        f.prompter.queueAnswer(Answer::Cancel);
        QVERIFY(!editor.deleteMacroFile("Dx.dxm"));
        QVERIFY(QFile::exists(f.dir.file("Dx.dxm")));

        // With nothing queued, the confirmation gets its first button: the file is deleted, and
        // the user is told to choose a file.
        QVERIFY(editor.deleteMacroFile("Dx.dxm"));
        QCOMPARE(
            f.prompter.texts(),
            (QStringList{"Do you really want to delete this macro file. You will not be able to recover it.",
                         "Do you really want to delete this macro file. You will not be able to recover it.",
                         "Choose the macro file you want to use."}));
        QVERIFY(!QFile::exists(f.dir.file("Dx.dxm")));
        // The deleted file's presentations stay loaded in memory.
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Asthma"});

        // Its name cannot be given to an empty new file while its presentations are in memory.
        f.prompter.queueText(QString("Dx"));
        QVERIFY(!editor.newMacroFile().changed);
        QCOMPARE(f.prompter.texts().last(), QString("Dx.dxm Already exists. Try a different name."));
        QCOMPARE(dxNames(f.dm.kbmTableDx()), QStringList{"Asthma"});

        // The next change writes the file again, with everything.
        f.addDx("Gout", "Chronic", "Added.");
        QVERIFY(QFile::exists(f.dir.file("Dx.dxm")));
        Table saved("saved");
        // Read back as a plain table: totalRowCount counts every stored row, the old one and the
        // added one.
        saved.loadFromFile(f.dir.file("Dx.dxm"), FileForm::Plain);
        QCOMPARE(saved.totalRowCount(), 2);
    }

    void cancelDuringTheSetup()
    {
        RegisterFixture f;
        // Outside the setup, cancel closes without asking.
        QCOMPARE(UserOptionsEditor(f.dm, "Smith", false).cancel(), UserOptionsEditor::CancelResult::Closes);
        UserOptionsEditor setup(f.dm, "Smith", true);
        // Inside the setup, cancel asks first: No keeps the options open, and Yes ends the
        // program.
        f.prompter.queueAnswer(Answer::No);
        QCOMPARE(setup.cancel(), UserOptionsEditor::CancelResult::StaysOpen);
        f.prompter.queueAnswer(Answer::Yes);
        QCOMPARE(setup.cancel(), UserOptionsEditor::CancelResult::EndsProgram);
        QCOMPARE(f.prompter.texts(), (QStringList{"Are you sure you want to abort setup?",
                                                  "Are you sure you want to abort setup?"}));
    }
};

// Runs under QCoreApplication; these tests need no window system.
MEDROVA_GUILESS_TEST_MAIN(TestUsers)
#include "test_users.moc"
