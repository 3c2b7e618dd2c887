/*
 * Builds the user-list dialog: a list widget showing UserListEditor's names and one button per
 * edit. Each handler passes the selected row to the editor and redraws through apply(). Saving
 * goes through UserSession::saveUserList(). Every close passes through done(), which asks about
 * unsaved changes unless m_closing marks a close the dialog started itself; endProgram() records
 * that the program must end and rejects.
 */
#include "users/add_delete_user_dialog.h"

#include "platform/prompter.h"
#include "users/user_list.h"
#include "users/user_session.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

TFormAddDeleteUser::TFormAddDeleteUser(UserSession& session, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_editor(Users::load(), [&session] { return session.ReadDisclaimer(); })
{
    setObjectName(QStringLiteral("FormAddDeleteUser"));
    setWindowTitle(QStringLiteral("Add or Delete User"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("UserList"));
    m_list->addItems(m_editor.names());
    layout->addWidget(m_list, 0, 0, 7, 1);
    const std::pair<const char*, void (TFormAddDeleteUser::*)()> buttons[] = {
        {"Add User", &TFormAddDeleteUser::AddUserClick},
        {"Insert User", &TFormAddDeleteUser::InsertUserClick},
        {"Delete User", &TFormAddDeleteUser::DeleteUserClick},
        {"Move Up", &TFormAddDeleteUser::MoveUpClick},
        {"Move Down", &TFormAddDeleteUser::MoveDownClick},
        {"Save Changes", &TFormAddDeleteUser::SaveChangesClick}};
    int row = 0;
    for (const auto& [caption, handler] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        // Spaces are removed, so "Save Changes" becomes "SaveChanges", the names button() looks
        // up.
        b->setObjectName(QString::fromLatin1(caption).remove(QLatin1Char(' ')));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        layout->addWidget(b, row++, 1);
    }
    // The stretch below the six buttons keeps them at the top.
    layout->setRowStretch(row, 1);
    resize(380, 260);
}

QPushButton* TFormAddDeleteUser::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

int TFormAddDeleteUser::selected() const
{
    // The value is -1 when nothing is selected; the editor decides what an edit does then.
    return m_list->selectedItems().isEmpty() ? -1 : m_list->row(m_list->selectedItems().first());
}

void TFormAddDeleteUser::apply(UserListEditor::Result result)
{
    // Ending the program comes before any redraw.
    if (result == UserListEditor::Result::EndsProgram) {
        endProgram();
        return;
    }
    if (result == UserListEditor::Result::Unchanged)
        return;
    // The whole list is rebuilt from the editor, and its selection is restored when it has one.
    m_list->clear();
    m_list->addItems(m_editor.names());
    if (m_editor.selection() >= 0)
        m_list->setCurrentRow(m_editor.selection());
}

void TFormAddDeleteUser::endProgram()
{
    m_ended = true;
    // With m_closing set, done() closes without the save question; the rollback resets it
    // afterwards.
    QScopedValueRollback closing(m_closing, true);
    QDialog::done(Rejected);
}

void TFormAddDeleteUser::AddUserClick()
{
    apply(m_editor.addUser());
}

void TFormAddDeleteUser::InsertUserClick()
{
    apply(m_editor.insertUser(selected()));
}

void TFormAddDeleteUser::DeleteUserClick()
{
    apply(m_editor.deleteUser(selected()));
}

void TFormAddDeleteUser::MoveUpClick()
{
    apply(m_editor.moveUp(selected()));
}

void TFormAddDeleteUser::MoveDownClick()
{
    apply(m_editor.moveDown(selected()));
}

void TFormAddDeleteUser::SaveChangesClick()
{
    switch (m_session.saveUserList(m_editor.names(), m_editor.deleted())) {
    case UserSession::SaveResult::Failed:
        return; // the changes stay here to be saved again
    case UserSession::SaveResult::EndsProgram:
        // Marked saved, so the editor no longer counts these changes as unsaved.
        m_editor.saved();
        endProgram();
        return;
    case UserSession::SaveResult::Saved:
        break;
    }
    m_editor.saved();
    QScopedValueRollback closing(m_closing, true);
    QDialog::done(Accepted);
}

void TFormAddDeleteUser::done(int result)
{
    // The question is skipped for closes the dialog starts and when nothing changed.
    if (m_closing || !m_editor.changed()) {
        QDialog::done(result);
        return;
    }
    // Held through the question and the save, so that their own QDialog::done() calls are not
    // asked about again.
    QScopedValueRollback closing(m_closing, true);
    if (!Prompter::current().confirm(QStringLiteral("Do you want to save changes?"))) {
        QDialog::done(result);
        return;
    }
    // Closes the dialog, unless the list could not be written: then it stays open with it.
    SaveChangesClick();
}
