#pragma once
// NoteFiles: the File menu's note commands on the active note tab: Save Note, Save As, Open Old
// Note (with the visit-date update of an old note), "Open Patient Tab and Old Note", and the
// recent-file reopen. The names, formats and text rules are the core's; this binds them to the
// tabs, the register and the dialogs (through the prompter).

#include <QObject>
#include <QString>

class MacroCommands;
class NoteEditor;
class NoteTabs;
class TDataModule1;
class Workspace;
struct FileDialogRequest;

class NoteFiles : public QObject
{
    Q_OBJECT
public:
    // `macros` pastes the updated visit date as a macro would (may be null: plain insertion).
    NoteFiles(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs, MacroCommands* macros,
              QObject* parent = nullptr);

    // Each answers whether the note was written.
    bool FileSave();
    bool FileSaveAs();
    void FileOpenCmdExecute();
    void OpenPatientTabAndNote();
    // An entry of "Reopen": the note's full file name followed by the patient ID.
    void MRUFileListMRUItemClick(const QString& entry);
    // Loads a file into the active note by its extension (compressed for ".RTE", rich or plain
    // text for notes, a document of another format through its converter).
    bool PerformFileOpen(const QString& file);

private:
    NoteEditor* activeEditor() const;
    bool noTab(bool information);
    QString noteFolder();
    FileDialogRequest saveRequest(const QString& folder, const QString& fileName) const;
    // Asks before overwriting and writes; the chosen name becomes the tab's file.
    bool saveAsChosen(const QString& chosen);
    bool write(NoteEditor* editor, const QString& file);
    void visitDateCheck(NoteEditor* editor, const QString& file);
    void pasteOver(NoteEditor* editor, qsizetype start, qsizetype length, const QString& text);

    Workspace& m_ws;
    TDataModule1& m_dm;
    NoteTabs& m_tabs;
    MacroCommands* m_macros;
};
