#pragma once
// TEditMacroForm: the "Edit Macro" window in which the user writes the macro of the current
// presentation: the editing area with its coloured commands and underlined problems, the Edit,
// Insert and Help menus, find and replace, and Save, which writes the macro file.

#include "library/diagnosis_logic.h"
#include "library/macro_text_search.h"

#include <QDialog>

class MacroTextEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class TFindReplaceDialog;
class Workspace;
struct MacroInsertion;

class TEditMacroForm : public QDialog
{
    Q_OBJECT
public:
    TEditMacroForm(TDataModule1& dm, Workspace& workspace, QWidget* parent = nullptr);

    MacroTextEdit* editor() const { return m_edit; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* spellButton() const { return m_spell; }
    QPushButton* exitButton() const { return m_exit; }
    QMenuBar* menus() const { return m_menuBar; }
    TFindReplaceDialog* findDialog() const { return m_find; }
    // The Insert menu's command with this caption (submenus included), or none.
    QAction* insertAction(const QString& caption) const;

    void BtnSaveClick();
    void BtnSpellClick();
    void BtnExitClick();
    void FindOrReplaceClick();
    void FindNext();
    void Replace(bool all);
    void insertClick(const MacroInsertion& insertion);

    void done(int result) override; // every way of closing passes the save question

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void layOutButtons();
    // Writes the text when it changed; false when the save failed (the text stays modified).
    bool save();
    TextSearchOptions searchOptions() const;

    Workspace& m_ws;
    MacroTextLogic m_logic;
    MacroTextEdit* m_edit = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_insertMenu = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_spell = nullptr;
    QPushButton* m_exit = nullptr;
    TFindReplaceDialog* m_find = nullptr;
    bool m_closing = false;
};
