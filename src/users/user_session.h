#pragma once
// UserSession: who the current user is and how that changes: the first-use setup, the choice
// of the last user at start-up, a click on a user of the Users menu, the saving of an edited
// user list, the login check and the login password command. The windows it opens (the user
// options, the password dialog, the help) are hooks the Users menu sets; every question and
// message goes through the prompter.

#include "users/login_password.h"

#include <QObject>
#include <QStringList>
#include <functional>

class TDataModule1;
class Workspace;

class UserSession : public QObject
{
    Q_OBJECT
public:
    UserSession(Workspace& workspace, TDataModule1& dm, QObject* parent = nullptr);
    ~UserSession() override;

    // The user options dialog for the current user, shown modally; false when the user ended
    // the program from it (only the first-use setup lets him).
    std::function<bool()> showUserOptions;
    // The password dialog in a mode, shown modally; true when it was accepted.
    std::function<bool(PasswordCheck::Mode)> showPassword;
    // The help file at a topic.
    std::function<void(int)> showHelp;

    // The users in menu order, and the one whose item is checked (-1: none).
    const QStringList& users() const { return m_users; }
    int checkedUser() const { return m_checked; }
    // Set while the first-use setup runs; the user options dialog asks about a macro file then.
    bool setupRunning() const { return m_setupRunning; }
    // The caption of the login password command.
    QString loginCaption() const { return m_loginCaption; }

    // Loads the users, or runs the first-use setup when there are none yet, and has the menu
    // rebuilt. False when the user ended the program during the setup.
    bool SetupUserMenu();
    // At start-up: makes the last user current.
    void GetUserName();
    // A click on the user item at `position`.
    void UserMenuClick(int position);
    // True when the user list may be edited now; otherwise tells the user why.
    bool userChangesAllowed() const;
    // The disclaimers and their question, before a user is added. False on No: the program ends.
    bool ReadDisclaimer();
    // "Save Changes" of the user list. Failed (after the message) when Main.ini could not be
    // written; EndsProgram when the first-use setup, run again for an empty list, was declined.
    enum class SaveResult { Saved, Failed, EndsProgram };
    SaveResult saveUserList(const QStringList& names, const QStringList& deleted);
    // The login password command.
    void LoginPWMenuClick();
    // The login check at start-up: true when the program may go on.
    bool ConfirmPassword();

Q_SIGNALS:
    // The list was (re)loaded: the menu rebuilds its user items, none checked.
    void usersChanged();
    // The checked user item; -1 for none.
    void checkedUserChanged(int position);
    void loginCaptionChanged(const QString& caption);

private:
    bool firstUseSetup();
    void setChecked(int position);
    void setLoginCaption(const QString& caption);
    // After a password dialog: the caption says what the command will do next.
    void captionFromState();
    bool askPassword(PasswordCheck::Mode mode);

    Workspace& m_ws;
    TDataModule1& m_dm;
    QStringList m_users;
    int m_checked = -1;
    bool m_setupRunning = false;
    QString m_loginCaption = QStringLiteral("Require Login Password");
};
