/*
 * Holds a working copy of the user names for the user list dialog and applies each button's change
 * to it. It records the changed flag, the names removed since the last call to saved(), and the
 * row to select next. Nothing here writes to Main.ini: the caller saves names() and deleted() and
 * then calls saved(). New names come from Prompter's input box and must pass Users::nameProblem
 * against the current list.
 */
#include "users/user_list_editor.h"

#include "platform/prompter.h"
#include "users/user_list.h"

#include <utility>

UserListEditor::UserListEditor(QStringList names, std::function<bool()> disclaimer)
    : m_names(std::move(names)), m_disclaimer(std::move(disclaimer))
{
}

void UserListEditor::saved()
{
    m_changed = false;
    m_deleted.clear();
}

UserListEditor::Result UserListEditor::enterUser(int position, const QString& prompt)
{
    // The disclaimer is asked before every add or insert. An empty function skips it.
    if (m_disclaimer && !m_disclaimer())
        return Result::EndsProgram;
    Prompter& p = Prompter::current();
    // The loop repeats until a name is accepted or the box is cancelled. `typed` puts the trimmed,
    // refused name back in the box so the user can correct it.
    for (QString typed;;) {
        // Cancel adds nobody.
        const auto entered = p.inputBox(QStringLiteral("New User Name Entry"), prompt, typed);
        if (!entered)
            return Result::Unchanged;
        const QString name = Users::cleanName(*entered);
        const QString problem = Users::nameProblem(name, m_names);
        if (problem.isEmpty()) {
            // When position equals the list's size, the name is appended.
            m_names.insert(position, name);
            m_changed = true;
            m_selection = position;
            return Result::Changed;
        }
        p.warning(problem);
        typed = name;
    }
}

UserListEditor::Result UserListEditor::addUser()
{
    return enterUser(int(m_names.size()), QStringLiteral("Please enter your name as would sign notes"));
}

UserListEditor::Result UserListEditor::insertUser(int selected)
{
    // For example, with three names, selected 1 inserts before the second name, while selected -1
    // or 3 appends the name at index 3.
    const int position = selected >= 0 && selected < m_names.size() ? selected : int(m_names.size());
    return enterUser(position, QStringLiteral("Please Enter New User Name"));
}

UserListEditor::Result UserListEditor::deleteUser(int selected)
{
    if (selected < 0 || selected >= m_names.size())
        return Result::Unchanged;
    m_changed = true;
    const QString name = m_names.at(selected);
    if (Prompter::current().message(MessageType::Warning, Buttons::YesCancel,
                                    QStringLiteral("Are you sure you want to remove user ") + name +
                                        QLatin1Char('?')) != Answer::Yes) {
        // On a declined answer the same row stays selected.
        m_selection = selected;
        return Result::Unchanged;
    }
    m_names.removeAt(selected);
    m_deleted << name;
    // Deleting index 2 of three names selects index 1, deleting index 0 selects the new index 0,
    // and deleting the only name gives -1.
    m_selection = m_names.isEmpty() ? -1 : qMin(selected, int(m_names.size()) - 1);
    return Result::Changed;
}

UserListEditor::Result UserListEditor::moveUp(int selected)
{
    // Row 0 cannot move up, and an index outside the list changes nothing.
    if (selected <= 0 || selected >= m_names.size())
        return Result::Unchanged;
    m_names.move(selected, selected - 1);
    m_changed = true;
    m_selection = selected - 1;
    return Result::Changed;
}

UserListEditor::Result UserListEditor::moveDown(int selected)
{
    // The last row cannot move down, because selected + 1 would reach the list's size.
    if (selected < 0 || selected + 1 >= m_names.size())
        return Result::Unchanged;
    m_names.move(selected, selected + 1);
    m_changed = true;
    m_selection = selected + 1;
    return Result::Changed;
}
