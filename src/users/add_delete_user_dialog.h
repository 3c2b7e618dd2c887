#pragma once
// TFormAddDeleteUser: the "Add or Delete User" dialog: the user list with Add, Insert, Delete,
// Move Up, Move Down and Save Changes, and the save question when it closes with changes.
// UserListEditor edits the list; UserSession saves it.

#include "users/user_list_editor.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class UserSession;

class TFormAddDeleteUser : public QDialog
{
    Q_OBJECT
public:
    TFormAddDeleteUser(UserSession& session, QWidget* parent = nullptr);

    // True when the program must end (a declined disclaimer or first-use setup).
    bool programEnded() const { return m_ended; }

    QListWidget* userList() const { return m_list; }
    QPushButton* button(const QString& objectName) const;
    const UserListEditor& editor() const { return m_editor; }

    void AddUserClick();
    void InsertUserClick();
    void DeleteUserClick();
    void MoveUpClick();
    void MoveDownClick();
    void SaveChangesClick();

protected:
    void done(int result) override; // every way of closing asks about unsaved changes

private:
    void apply(UserListEditor::Result result);
    void endProgram();
    int selected() const;

    UserSession& m_session;
    UserListEditor m_editor;
    QListWidget* m_list = nullptr;
    bool m_ended = false;
    bool m_closing = false;
};
