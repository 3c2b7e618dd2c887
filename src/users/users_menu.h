#pragma once
// UsersMenu: the "&Users" menu (one radio item per user, "Add or Delete User", "Current User
// Options") and the login password command, over a UserSession. It opens the users' dialogs
// for the session and shows what the session decides.

#include "users/user_session.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class TDataModule1;
class Workspace;

class UsersMenu : public QObject
{
    Q_OBJECT
public:
    // `window` is the parent of the dialogs (the main window).
    UsersMenu(Workspace& workspace, TDataModule1& dm, CommandRegistry& commands, QMenu& menu,
              QWidget* window);
    ~UsersMenu() override;

    UserSession& session() { return m_session; }
    // The user item at a position of the list, or null.
    QAction* userAction(int position) const;
    QAction* addDeleteUsersAction() const { return m_addDelete; }
    QAction* userOptionsAction() const { return m_options; }

    void AddDeleteUsersClick();
    void CurrentUserOptionMenu1Click();

Q_SIGNALS:
    // A declined disclaimer or setup ended the program while it runs: the main window closes.
    void endProgramRequested();
    // Saved options changed the open note's font size.
    void fontSizeShown(int size);

private:
    void rebuild();
    void check(int position);
    void followBusy(bool running);
    bool runUserOptions();
    bool runPassword(PasswordCheck::Mode mode);

    Workspace& m_ws;
    TDataModule1& m_dm;
    CommandRegistry& m_commands;
    QMenu& m_menu;
    QPointer<QWidget> m_window;
    UserSession m_session;
    QActionGroup* m_group = nullptr;
    QList<QAction*> m_userActions;
    QAction* m_addDelete = nullptr;
    QAction* m_options = nullptr;
};
