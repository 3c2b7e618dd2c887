#pragma once
// UserOptionsEditor: what the user options dialog does with the stored options and the macro
// files: the options it starts from, Save Options (the presentation table reloaded from the
// chosen macro file), Cancel during the first-use setup, and New and Delete of macro files.
// The dialog shows and collects; this asks, decides and stores.

#include "users/user_options.h"

#include <functional>

class TDataModule1;

class UserOptionsEditor
{
public:
    UserOptionsEditor(TDataModule1& dm, QString user, bool setupRunning);

    QString user() const { return m_user; }
    bool setupRunning() const { return m_setup; }
    QString title() const { return QStringLiteral("Options for ") + m_user; }

    // Runs when New or Delete has changed the macro files: the dialog refreshes its list and
    // selects the file named (none when empty).
    std::function<void(const QString& select)> macroFilesChanged;

    UserOptions stored() const { return UserOptions::read(m_user); }
    // The file the list selects: the presentation table's file, else "Dx.dxm".
    QString currentMacroFile() const;

    // The first activation during the setup: true when the user wants his own macro file now.
    bool askForOwnMacroFile() const;

    // "Save Options" with the macro file selected in the list (empty: none). False, after
    // telling the user, when nothing was saved.
    bool save(const UserOptions& options, const QString& selectedFile);

    enum class CancelResult { Closes, StaysOpen, EndsProgram };
    CancelResult cancel() const;

    struct NewResult {
        bool changed = false;         // a file was made: select the current macro file
        bool importRequested = false; // the user wants macros imported into it
    };
    NewResult newMacroFile();
    // True when the file was deleted; the list then selects nothing.
    bool deleteMacroFile(const QString& selectedFile);

private:
    TDataModule1& m_dm;
    QString m_user;
    bool m_setup;
};
