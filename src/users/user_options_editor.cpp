/*
 * Carries out what the user options dialog decides. Save Options first switches the data module to
 * the chosen macro file and then writes the options, putting the previous file back if the write
 * fails. New makes a macro file that starts empty, may switch back to the old one, and stores the
 * MacroFile setting. Delete removes the file from the program directory. Every question goes
 * through Prompter::current(); MedrovaError is caught and shown, never passed on, and the
 * macroFilesChanged hook tells the dialog to refresh its list after New or Delete.
 */
#include "users/user_options_editor.h"

#include "app/settings_store.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "store/data_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

UserOptionsEditor::UserOptionsEditor(TDataModule1& dm, QString user, bool setupRunning)
    : m_dm(dm), m_user(std::move(user)), m_setup(setupRunning)
{
}

QString UserOptionsEditor::currentMacroFile() const
{
    // fileName() drops the directory, so the list matches on the bare file name; an empty
    // macroFileName gives "Dx.dxm".
    const QString file = QFileInfo(m_dm.macroFileName).fileName();
    return file.isEmpty() ? QStringLiteral("Dx.dxm") : file;
}

bool UserOptionsEditor::askForOwnMacroFile() const
{
    // Short-circuit: outside the setup no question is shown and the answer is false.
    return m_setup &&
           Prompter::current().message(MessageType::Warning, Buttons::YesNo,
                                       QStringLiteral("It is recommended that you create a your own "
                                                      "macro file given \r\nyour name. Do you want to "
                                                      "proceed?")) == Answer::Yes;
}

bool UserOptionsEditor::save(const UserOptions& options, const QString& selectedFile)
{
    Prompter& p = Prompter::current();
    if (selectedFile.isEmpty()) {
        p.information(QStringLiteral("You must first choose the macro file you want to use."));
        return false;
    }
    // Kept so that a failed options write can switch the presentation table back to the file
    // stored before.
    const QString previous = m_dm.macroFileName;
    try {
        // The switch comes first: if it throws, nothing is written at all.
        m_dm.changeMacroFile(selectedFile);
    } catch (const MedrovaError& e) {
        p.error(e.text());
        return false;
    }
    try {
        options.write(m_user, selectedFile);
    } catch (const MedrovaError& e) {
        p.error(e.text());
        // Nothing was stored: the presentations stay those of the macro file stored.
        if (previous != selectedFile) {
            try {
                m_dm.changeMacroFile(previous);
            } catch (const MedrovaError&) {
            }
        }
        return false;
    }
    return true;
}

UserOptionsEditor::CancelResult UserOptionsEditor::cancel() const
{
    if (!m_setup)
        return CancelResult::Closes;
    return Prompter::current().confirm(QStringLiteral("Are you sure you want to abort setup?"))
               ? CancelResult::EndsProgram
               : CancelResult::StaysOpen;
}

UserOptionsEditor::NewResult UserOptionsEditor::newMacroFile()
{
    NewResult result;
    Prompter& p = Prompter::current();
    // Read before any switch: it is used both for the name clash test and for switching back after
    // No.
    const QString remembered = m_dm.macroFileName;
    const auto entered = p.inputBox(QStringLiteral("User Name Entry"),
                                    QStringLiteral("Enter Macro Name (last name suggested)"), QString());
    // An empty optional means the input box was cancelled.
    if (!entered)
        return result; // cancelled: no file is made
    const QString file = MacroFiles::nameFor(*entered);
    // An empty name from MacroFiles::nameFor ends without a message.
    if (file.isEmpty())
        return result;
    // The file in use counts as existing even when it was deleted from the disk: its
    // presentations are still in memory and would be lost under an empty file of that name.
    if (MacroFiles::exists(file) || file.compare(remembered, Qt::CaseInsensitive) == 0) {
        p.information(file + QStringLiteral(" Already exists. Try a different name."));
        return result;
    }
    try {
        // This makes the new, empty file current; the question about keeping it comes afterwards.
        m_dm.changeMacroFile(file, TDataModule1::MacroFileStart::Empty);
    } catch (const MedrovaError& e) {
        p.error(e.text());
        return result;
    }
    // Set before the question, so the dialog refreshes its list even when the user then keeps the
    // old file.
    result.changed = true;
    if (macroFilesChanged)
        macroFilesChanged(currentMacroFile());
    const QString name = entered->trimmed();
    const bool madeCurrent = p.confirm(QStringLiteral("Do you want to set ") + name +
                                       QStringLiteral(" to your default macro file?"));
    if (!madeCurrent) {
        try {
            m_dm.changeMacroFile(remembered);
        } catch (const MedrovaError& e) {
            p.error(e.text());
        }
    }
    try {
        // Written after Yes and after No: currentMacroFile() then gives the new file or the
        // remembered one. If switching back failed, it is still the new file.
        IniWriteText(m_user, QStringLiteral("MacroFile"), currentMacroFile());
    } catch (const MedrovaError& e) {
        p.error(e.text());
    }
    // Importing is offered for the new file only: after No the current file is the old one.
    result.importRequested =
        madeCurrent && p.confirm(QStringLiteral("Do you want to import macros into your new file? (If no you "
                                                "start with no macros.)"));
    return result;
}

bool UserOptionsEditor::deleteMacroFile(const QString& selectedFile)
{
    if (selectedFile.isEmpty())
        return false;
    Prompter& p = Prompter::current();
    if (p.message(
            MessageType::Warning, Buttons::YesCancel,
            QStringLiteral("Do you really want to delete this macro file. You will not be able to recover "
                           "it.")) != Answer::Yes)
        return false;
    // The presentation table keeps its rows when its own file goes; its next save writes it again.
    const QString path = ProgramDir::file(selectedFile);
    // A failed remove counts only while the file is still there; a file that is already gone
    // counts as deleted.
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        p.error(QStringLiteral("Unable to delete %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (macroFilesChanged)
        macroFilesChanged(QString());
    p.information(QStringLiteral("Choose the macro file you want to use."));
    return true;
}
