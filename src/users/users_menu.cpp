/*
 * Builds the Users menu: one checkable action for each user, then Add or Delete User and Current
 * User Options. It owns the UserSession, and its constructor points the session's hooks at modal
 * dialogs. The session's signals then drive rebuild, check and the caption of the login password
 * command. The workspace's busy signal enables or disables all of these actions while a macro
 * runs.
 */
#include "users/users_menu.h"

#include "app/commands.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "users/add_delete_user_dialog.h"
#include "users/password_dialog.h"
#include "users/user_options_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

UsersMenu::UsersMenu(Workspace& workspace, TDataModule1& dm, CommandRegistry& commands, QMenu& menu,
                     QWidget* window)
    : QObject(window), m_ws(workspace), m_dm(dm), m_commands(commands), m_menu(menu), m_window(window),
      m_session(workspace, dm)
{
    m_session.showUserOptions = [this] { return runUserOptions(); };
    m_session.showPassword = [this](PasswordCheck::Mode mode) { return runPassword(mode); };
    m_session.showHelp = [](int context) { showHelpTopic(context); };

    m_group = new QActionGroup(this);
    // ExclusiveOptional lets no item be checked, which check(-1) and a fresh rebuild need.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_addDelete = new QAction(QStringLiteral("Add or Delete User"), this);
    m_addDelete->setObjectName(QStringLiteral("AddDeleteUsers"));
    m_options = new QAction(QStringLiteral("Current User Options"), this);
    m_options->setObjectName(QStringLiteral("CurrentUserOptionMenu1"));
    connect(m_addDelete, &QAction::triggered, this, &UsersMenu::AddDeleteUsersClick);
    connect(m_options, &QAction::triggered, this, &UsersMenu::CurrentUserOptionMenu1Click);

    connect(&m_session, &UserSession::usersChanged, this, &UsersMenu::rebuild);
    connect(&m_session, &UserSession::checkedUserChanged, this, &UsersMenu::check);
    QAction* login = commands.action(Command::LoginPassword);
    // The session's caption changes go straight to the command's text.
    connect(&m_session, &UserSession::loginCaptionChanged, login, &QAction::setText);
    commands.bind(Command::LoginPassword, &m_session, &UserSession::LoginPWMenuClick);
    connect(&workspace, &Workspace::busyChanged, this, &UsersMenu::followBusy);
    // At construction the session holds no users yet, so the menu shows only the separator and the
    // two fixed actions.
    rebuild();
}

UsersMenu::~UsersMenu() = default;

QAction* UsersMenu::userAction(int position) const
{
    // value() gives nullptr for a position outside the list.
    return m_userActions.value(position);
}

void UsersMenu::rebuild()
{
    // clear() does not delete actions owned by this object, so the user items are deleted
    // explicitly and the two fixed actions are added back at the end.
    m_menu.clear();
    qDeleteAll(m_userActions);
    m_userActions.clear();
    const QStringList& users = m_session.users();
    for (int i = 0; i < users.size(); ++i) {
        // A name is shown as typed: an ampersand in it is not a mnemonic.
        QString caption = users.at(i);
        // "R&D" becomes "R&&D", which is shown as one ampersand.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(caption, this);
        a->setObjectName(QStringLiteral("UserItem%1").arg(i));
        a->setCheckable(true);
        // Taken from the state at build time; followBusy keeps it current afterwards.
        a->setEnabled(!m_ws.macroRunning());
        m_group->addAction(a);
        // Each item captures its own index, which is also its position in the session's list.
        connect(a, &QAction::triggered, this, [this, i] { m_session.UserMenuClick(i); });
        m_menu.addAction(a);
        m_userActions << a;
    }
    m_menu.addSeparator();
    m_menu.addAction(m_addDelete);
    m_menu.addAction(m_options);
}

void UsersMenu::check(int position)
{
    for (int i = 0; i < m_userActions.size(); ++i)
        m_userActions.at(i)->setChecked(i == position);
}

void UsersMenu::followBusy(bool running)
{
    for (QAction* a : std::as_const(m_userActions))
        a->setEnabled(!running);
    m_addDelete->setEnabled(!running);
    m_options->setEnabled(!running);
}

bool UsersMenu::runUserOptions()
{
    TFormUserOptions dialog(m_ws, m_dm, m_session.setupRunning(), m_window);
    connect(&dialog, &TFormUserOptions::fontSizeShown, this, &UsersMenu::fontSizeShown);
    connect(&dialog, &TFormUserOptions::importMacrosRequested, this, [this] {
        // The import runs only when the command is enabled at that moment.
        QAction* import = m_commands.action(Command::ImportMacros);
        if (import->isEnabled())
            import->trigger();
    });
    dialog.exec();
    // programEnded() is true only when the setup was aborted in the dialog.
    return !dialog.programEnded();
}

bool UsersMenu::runPassword(PasswordCheck::Mode mode)
{
    TFormPassword dialog(mode, m_window);
    dialog.exec();
    return dialog.passwordAccepted();
}

void UsersMenu::AddDeleteUsersClick()
{
    // A running macro returns without a message; userChangesAllowed gives its own warning.
    if (m_ws.macroRunning() || !m_session.userChangesAllowed())
        return;
    TFormAddDeleteUser dialog(m_session, m_window);
    dialog.exec();
    if (dialog.programEnded())
        Q_EMIT endProgramRequested();
}

void UsersMenu::CurrentUserOptionMenu1Click()
{
    if (m_ws.macroRunning())
        return;
    // The result is ignored here.
    runUserOptions();
}
