/*
 * Keeps track of who the current user is and changes it: the first-use setup, the last user at
 * start-up, a click in the Users menu, saving an edited user list, the login check and the login
 * password command. The windows it needs come through the showUserOptions, showPassword and
 * showHelp hooks; each call checks its hook first, and an unset hook counts as declined. Settings
 * writes go through reportFailure, so a failed write is shown and the flow goes on. SetupUserMenu
 * must run before GetUserName and UserMenuClick, because both index m_users.
 */
#include "users/user_session.h"

#include "app/help_topics.h"
#include "app/settings_store.h"
#include "app/workspace.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "users/user_list.h"
#include "users/user_options.h"

#include <QScopeGuard>

namespace
{
// Shared by firstUseSetup and ReadDisclaimer; any answer other than Yes ends the program in both.
const QString Disclaimer = QStringLiteral(
    "I have read the disclaimers, understand the limitations of the \r\nprogram and agree to assume sole "
    "responsibility for the \r\naccuracy of the documentation generated.");
const QString NotWhileNotesOpen = QStringLiteral("You can not change users until all notes are closed.");
const QString ChangeLogin = QStringLiteral("Change Login Password");
const QString SetLogin = QStringLiteral("Set Login Password");
const QString UsersSection = QStringLiteral("USERS");
// The default RegReadText returns when a value is absent; saveUserList compares against it to find
// users with no stored PWRD value.
const QString Missing = QStringLiteral("error");

// Settings that cannot be written are reported; the session goes on with what it holds.
template <class F> void reportFailure(F&& write)
{
    try {
        write();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}
} // namespace

UserSession::UserSession(Workspace& workspace, TDataModule1& dm, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm)
{
}

UserSession::~UserSession() = default;

void UserSession::setChecked(int position)
{
    m_checked = position;
    Q_EMIT checkedUserChanged(position);
}

void UserSession::setLoginCaption(const QString& caption)
{
    m_loginCaption = caption;
    Q_EMIT loginCaptionChanged(caption);
}

void UserSession::captionFromState()
{
    setLoginCaption(LoginPassword::isSet() ? ChangeLogin : SetLogin);
}

bool UserSession::askPassword(PasswordCheck::Mode mode)
{
    // No password hook means the dialog counts as not accepted.
    const bool accepted = showPassword && showPassword(mode);
    // In Login mode the caption is left as it is; ConfirmPassword refreshes it only when the login
    // cleared the password.
    if (mode != PasswordCheck::Mode::Login)
        captionFromState();
    return accepted;
}

bool UserSession::SetupUserMenu()
{
    if (Users::noneYet()) {
        if (!firstUseSetup())
            return false;
    } else {
        m_users = Users::load();
    }
    // Reset without a signal: usersChanged itself tells the menu that no item is checked.
    m_checked = -1;
    Q_EMIT usersChanged();
    // These captions are shown only once a current user exists, and their wording differs from the
    // one captionFromState sets.
    if (!m_ws.currentUser().isEmpty())
        setLoginCaption(LoginPassword::isSet() ? QStringLiteral("Change User Password")
                                               : QStringLiteral("Set User Password"));
    return true;
}

bool UserSession::firstUseSetup()
{
    Prompter& p = Prompter::current();
    m_setupRunning = true;
    // The guard clears the flag on every return, including the early ones after No or an aborted
    // options dialog.
    auto done = qScopeGuard([this] { m_setupRunning = false; });
    if (p.message(MessageType::Warning, Buttons::YesNo, Disclaimer) != Answer::Yes)
        return false;
    // A cancelled entry gives a user without a name; a name that cannot name a settings section
    // is asked again.
    QString name;
    // The cleaned text is offered again on the next round. For example, a name that nameProblem
    // rejects comes back in the box so it can be corrected, not retyped.
    for (QString typed;;) {
        const auto entered =
            p.inputBox(QStringLiteral("User Name Entry"),
                       QStringLiteral("Please enter your name and title as you would sign notes"), typed);
        name = Users::cleanName(entered.value_or(QString()));
        const QString problem = Users::nameProblem(name, {});
        if (problem.isEmpty())
            break;
        p.warning(problem);
        typed = name;
    }
    // The list and the current user are set before the options dialog, which opens while
    // setupRunning() is still true and so asks about a macro file.
    m_users = {name};
    m_ws.setCurrentUser(name);
    // The program ends here when the user aborts the setup in the options; nothing of the setup
    // is stored then, so the next start runs it again.
    if (showUserOptions && !showUserOptions())
        return false;
    // Cleared here, not only by the guard: for the steps that follow, setupRunning() is already
    // false.
    m_setupRunning = false;
    // The first user is stored only after the options were accepted, so an aborted setup leaves
    // nothing stored.
    reportFailure([&] { Users::storeFirst(name); });
    if (p.message(MessageType::Information, Buttons::YesNo,
                  QStringLiteral("Do you want to set a login password that all users must use?")) ==
        Answer::Yes) {
        askPassword(PasswordCheck::Mode::Set);
    } else {
        LoginPassword::storeNoPassword();
        setLoginCaption(QStringLiteral("Set Password"));
    }
    return true;
}

void UserSession::GetUserName()
{
    Prompter& p = Prompter::current();
    const int last = Users::lastUser();
    if (last == -1) {
        p.information(
            QStringLiteral("No user is selected.\r\n You should select your name from the \"Users\" menu"));
        return;
    }
    // A stored index outside the list, for example 4 with three users, gets its own message; -1
    // was handled above.
    if (last >= 0 && last < m_users.size()) {
        setChecked(last);
        m_ws.setCurrentUser(m_users.at(last));
    } else {
        p.information(QStringLiteral(
            "Last user not defined. \r\n You should select your name from the \"Users\" menu"));
    }
    // The caption is refreshed in all three cases, including when no user was made current.
    captionFromState();
}

bool UserSession::userChangesAllowed() const
{
    if (!m_ws.noteOpen() && !m_ws.macroRunning())
        return true;
    Prompter::current().warning(NotWhileNotesOpen);
    return false;
}

void UserSession::UserMenuClick(int position)
{
    if (!userChangesAllowed()) {
        // The clicked item was already checked by the group; emitting the old position checks the
        // previous item again.
        setChecked(m_checked); // the check mark stays where it was
        return;
    }
    if (position < 0 || position >= m_users.size())
        return;
    Prompter& p = Prompter::current();
    // Read before storeCurrent overwrites it; clicking the user who is already stored skips
    // reloading the macro file and the note folder.
    const int remembered = Users::lastUser();
    const QString name = m_users.at(position);
    m_ws.setCurrentUser(name);
    setChecked(position);
    reportFailure([&] { Users::storeCurrent(position, name); });
    if (position == remembered)
        return;
    // The default both fills in for a user without a file and marks a new user for the offer of
    // options below.
    const QString macroFile = Users::macroFileOf(name, QStringLiteral("Dx.Dxm"));
    // Names stored on a system that ignores letter case find their file here too.
    reportFailure([&] { m_dm.changeMacroFile(MacroFiles::resolve(macroFile)); });
    m_ws.options().noteFolder =
        IniReadText(name, QStringLiteral("NoteFolder"), QStringLiteral("c:\\MyDocuments\\"));
    if (macroFile == QLatin1String("Dx.Dxm") &&
        p.confirm(
            QStringLiteral("Do you want to select personal configuration options?\r\n           (Strongly "
                           "recommended for new users)")) &&
        showUserOptions)
        showUserOptions();
}

bool UserSession::ReadDisclaimer()
{
    if (showHelp)
        showHelp(HelpContext::Disclaimers);
    return Prompter::current().message(MessageType::Warning, Buttons::YesNo, Disclaimer) == Answer::Yes;
}

UserSession::SaveResult UserSession::saveUserList(const QStringList& names, const QStringList& deleted)
{
    Prompter& p = Prompter::current();
    try {
        // If the list cannot be saved, no names are deleted and no password questions are asked.
        Users::save(names);
    } catch (const MedrovaError& e) {
        p.error(e.text());
        return SaveResult::Failed;
    }
    for (const QString& name : deleted)
        if (!name.isEmpty())
            RegDeleteValue(UsersSection, name);
    // Asked once for each user with no stored PWRD value; Yes opens the password dialog in Set
    // mode.
    for (const QString& name : names) {
        if (RegReadText(UsersSection, name + QStringLiteral("PWRD"), Missing) != Missing)
            continue;
        if (p.message(MessageType::Information, Buttons::YesNo,
                      QStringLiteral("Do you want to set a password for \r\n") + name + QLatin1Char('?')) ==
            Answer::Yes)
            askPassword(PasswordCheck::Mode::Set);
    }
    // With one user there is nothing to choose: that user is made current and checked at position
    // 0. This happens after SetupUserMenu, which resets the check to -1.
    if (names.size() == 1) {
        m_ws.setCurrentUser(names.first());
        // The name too: the next start opens this user's macro file.
        reportFailure([&] { Users::storeCurrent(0, names.first()); });
        if (!SetupUserMenu())
            return SaveResult::EndsProgram;
        setChecked(0);
        if (p.message(MessageType::Information, Buttons::YesNo,
                      QStringLiteral("Do you want to select user options?")) == Answer::Yes &&
            showUserOptions)
            showUserOptions();
        return SaveResult::Saved;
    }
    // With several users, last user -1 makes the next start ask the user to choose a name.
    reportFailure([] { Users::storeLastUser(-1); });
    p.warning(QStringLiteral("Choose your name from the users menu."));
    return SetupUserMenu() ? SaveResult::Saved : SaveResult::EndsProgram;
}

void UserSession::LoginPWMenuClick()
{
    const bool set = LoginPassword::isSet();
    // The caption follows the current state before the question, so it is also right after No.
    setLoginCaption(set ? ChangeLogin : SetLogin);
    if (Prompter::current().message(MessageType::Warning, Buttons::YesNo,
                                    QStringLiteral("All users will need to know the password to start the "
                                                   "program.\r\nDo you want to proceed?")) != Answer::Yes)
        return;
    askPassword(set ? PasswordCheck::Mode::Change : PasswordCheck::Mode::Set);
}

bool UserSession::ConfirmPassword()
{
    // Without a login password no dialog is shown and start-up goes on.
    if (!LoginPassword::isSet())
        return true;
    const bool accepted = askPassword(PasswordCheck::Mode::Login);
    if (accepted && !LoginPassword::isSet())
        captionFromState(); // the master password cleared it
    return accepted;
}
