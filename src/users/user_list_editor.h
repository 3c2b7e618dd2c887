#pragma once
// UserListEditor: the user list as the "Add or Delete User" dialog edits it before it is saved:
// adding and inserting (after the disclaimer and a name entry), deleting, moving, the changed
// flag and the names deleted since the last save.

#include <QStringList>
#include <functional>

class UserListEditor
{
public:
    // `disclaimer` shows the disclaimers and asks the question; false means No.
    UserListEditor(QStringList names, std::function<bool()> disclaimer);

    const QStringList& names() const { return m_names; }
    const QStringList& deleted() const { return m_deleted; }
    bool changed() const { return m_changed; }
    // After a save: the deleted names have been dealt with.
    void saved();

    enum class Result { Unchanged, Changed, EndsProgram };
    // "Add User" and "Insert User" (before `selected`, or at the end when nothing is selected).
    // EndsProgram when the disclaimer was declined.
    Result addUser();
    Result insertUser(int selected);
    // "Delete User": asks; the changed flag is set whatever the answer.
    Result deleteUser(int selected);
    Result moveUp(int selected);
    Result moveDown(int selected);
    // The position to select after the last change (-1: none).
    int selection() const { return m_selection; }

private:
    Result enterUser(int position, const QString& prompt);

    QStringList m_names;
    QStringList m_deleted;
    std::function<bool()> m_disclaimer;
    bool m_changed = false;
    int m_selection = -1;
};
