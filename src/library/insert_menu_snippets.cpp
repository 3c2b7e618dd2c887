/*
 * Keeps the user commands after the Insert menu's fixed items in step with the inserts table, and
 * turns a click on one into a record number for the run callback; the workspace's busyChanged
 * enables or disables all of them together.
 */
#include "library/insert_menu_snippets.h"

#include "app/workspace.h"
#include "library/insert_menu_logic.h"
#include "library/macro_text_edit.h"

#include <QMenu>

InsertMenuSnippets::InsertMenuSnippets(QMenu& insertMenu, Workspace& workspace, InsertMenuLogic& logic,
                                       std::function<void(int)> run, QObject* parent)
    : QObject(parent), m_menu(insertMenu), m_ws(workspace), m_logic(logic), m_run(std::move(run)),
      m_fixed(int(insertMenu.actions().size()))
{
    connect(&m_ws, &Workspace::busyChanged, this, [this](bool running) {
        for (QAction* a : m_commands)
            a->setEnabled(!running);
    });
}

void InsertMenuSnippets::UpdateMenu()
{
    // Everything after the m_fixed items, a count taken from the menu's size at construction, is
    // removed and deleted later rather than at once, so an action whose click is still being
    // handled stays valid.
    const QList<QAction*> items = m_menu.actions();
    for (qsizetype i = m_fixed; i < items.size(); ++i) {
        m_menu.removeAction(items.at(i));
        items.at(i)->deleteLater();
    }
    m_commands.clear();
    for (const QString& caption : m_logic.descriptions()) {
        auto* a = new QAction(captionAsStored(caption), &m_menu);
        a->setObjectName(QStringLiteral("InsertMenuItem"));
        // A command is created already disabled when a macro is running, matching what busyChanged
        // does for existing commands.
        a->setEnabled(!m_ws.macroRunning());
        connect(a, &QAction::triggered, this, [this, a] {
            const int number = recordNumberOf(a);
            if (number > 0)
                m_run(number);
        });
        m_menu.addAction(a);
        m_commands << a;
    }
}

int InsertMenuSnippets::recordNumberOf(const QAction* command) const
{
    const qsizetype position = m_menu.actions().indexOf(const_cast<QAction*>(command));
    // With 5 fixed items, the action at position 5 runs record 1 and the one at position 7 runs
    // record 3. A fixed item, or an action not in the menu (indexOf gives -1), gives 0, which the
    // click handler ignores.
    return position < m_fixed ? 0 : int(position) - m_fixed + 1;
}
