#pragma once
// TFormUserOptions: the current user's options dialog: note folder, note font and size, print
// margins, header and footer choices, backup interval and the macro file, with New and Delete
// of macro files. Made for each use and shown modally; UserOptionsEditor decides and stores.

#include "users/user_options_editor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TDataModule1;
class Workspace;

class TFormUserOptions : public QDialog
{
    Q_OBJECT
public:
    TFormUserOptions(Workspace& workspace, TDataModule1& dm, bool setupRunning, QWidget* parent = nullptr);

    // True when the user aborted the first-use setup here: the program ends.
    bool programEnded() const { return m_ended; }

    QLineEdit* noteFolderBox() const { return m_folder; }
    QComboBox* fontList() const { return m_fonts; }
    QLabel* fontSample() const { return m_sample; }
    QSpinBox* fontSizeBox() const { return m_size; }
    QDoubleSpinBox* marginBox(int i) const { return m_margins[i]; } // top, left, bottom, right
    QCheckBox* checkBox(const QString& key) const;
    QSpinBox* backupIntervalBox() const { return m_interval; }
    QListWidget* macroFileList() const { return m_files; }
    QString selectedMacroFile() const;
    QPushButton* button(const QString& objectName) const;

    void SaveOptionsClick();
    void CancelClick();
    void SelectFolderClick();
    void NewMacroFileClick();
    void DeleteMacroFileClick();
    void reject() override; // Escape and the close box are Cancel

Q_SIGNALS:
    // Save Options changed the font of the open note: the main window's size box shows it.
    void fontSizeShown(int size);
    // The user wants macros imported into his new macro file.
    void importMacrosRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void fillMacroFiles(const QString& select);
    void showFontSample();
    UserOptions collect() const;

    Workspace& m_ws;
    UserOptionsEditor m_editor;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_fonts = nullptr;
    QLabel* m_sample = nullptr;
    QSpinBox* m_size = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
    QList<QCheckBox*> m_checks;
    QSpinBox* m_interval = nullptr;
    QListWidget* m_files = nullptr;
    bool m_activated = false;
    bool m_ended = false;
};
