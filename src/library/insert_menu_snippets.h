#pragma once
// InsertMenuSnippets: the user commands at the end of the main window's Insert menu, one per
// insert, rebuilt by "Update Menu". A command runs the insert at its record number, which is its
// position after the menu's fixed items; each is unavailable while a macro runs.

#include <QList>
#include <QObject>
#include <functional>

class InsertMenuLogic;
class QAction;
class QMenu;
class Workspace;

class InsertMenuSnippets : public QObject
{
    Q_OBJECT
public:
    // `run` receives the record number (from 1) of the clicked command.
    InsertMenuSnippets(QMenu& insertMenu, Workspace& workspace, InsertMenuLogic& logic,
                       std::function<void(int recordNumber)> run, QObject* parent = nullptr);

    // Removes the user commands and appends one per insert, in table order.
    void UpdateMenu();
    QList<QAction*> commands() const { return m_commands; }
    // The record number a command of the Insert menu runs: its position in the menu, counted
    // after the fixed items.
    int recordNumberOf(const QAction* command) const;

private:
    QMenu& m_menu;
    Workspace& m_ws;
    InsertMenuLogic& m_logic;
    std::function<void(int)> m_run;
    int m_fixed = 0; // the menu's own items, separators included
    QList<QAction*> m_commands;
};
