#pragma once
// TFormEditInsertMenu: the "Edit Insert Menu" window, where the user adds, edits and deletes
// the inserts, the short texts that the Insert menu's user commands run like macros, and has
// the Insert menu rebuilt from them ("Update Menu").

#include "library/insert_menu_logic.h"

#include <QDialog>

class MacroTextEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;
class QToolButton;
class TableModel;
class Workspace;
struct MacroInsertion;

class TFormEditInsertMenu : public QDialog
{
    Q_OBJECT
public:
    TFormEditInsertMenu(TDataModule1& dm, Workspace& workspace, QWidget* parent = nullptr);

    InsertMenuLogic& logic() { return m_logic; }
    QTableView* grid() const { return m_grid; }
    MacroTextEdit* insertEditor() const { return m_text; }
    QPushButton* updateMenuButton() const { return m_update; }
    QPushButton* exitButton() const { return m_exit; }
    QPushButton* helpButton() const { return m_help; }
    QMenuBar* menus() const { return m_menuBar; }
    // The navigator's buttons by name: "First", "Prior", "Next", "Last", "Insert", "Delete",
    // "Edit", "Post", "Cancel".
    QToolButton* navigatorButton(const QString& name) const;
    QAction* insertAction(const QString& caption) const;

    void BtnUpdateMenuClick();
    void BtnExitClick();
    void BtnHelpClick();
    void insertClick(const MacroInsertion& insertion);

    void done(int result) override; // pending edits are asked about

Q_SIGNALS:
    // "Update Menu": the Insert menu's user commands are to be rebuilt from the inserts.
    void menuUpdateRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void navigate(const QString& name);
    void showCurrentText();
    void textEdited();
    void rowChosen(int row);

    Workspace& m_ws;
    InsertMenuLogic m_logic;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_insertMenu = nullptr;
    QTableView* m_grid = nullptr;
    TableModel* m_model = nullptr;
    MacroTextEdit* m_text = nullptr;
    QList<QToolButton*> m_navigator;
    QPushButton* m_update = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_help = nullptr;
    bool m_showing = false; // the editor is being filled from the table
    bool m_closing = false;
};
