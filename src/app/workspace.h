#pragma once
// Workspace: the run-time state the parts of the main window share, each piece with one owner
// here: the current user, the options, the default note date, the recent files, the active
// note and its editor, and the one busy state of a macro run. Panes and controllers read it and
// ask it for changes; while a macro runs it refuses to change the note the run writes into.

#include "app/main_options.h"
#include "app/recent_files.h"

#include <QObject>
#include <QPointer>

class Workspace : public QObject
{
    Q_OBJECT
public:
    explicit Workspace(QObject* parent = nullptr);
    ~Workspace() override;

    // The user whose section of Main.ini holds the user keys; empty when nobody is selected.
    // Selecting a user reads that user's options afresh. Refused (false) while a note is open or
    // a macro runs: an open note is written and signed by the user it was opened for.
    QString currentUser() const { return m_user; }
    bool setCurrentUser(const QString& user);
    // Reads the current user's options again after they were changed in Main.ini.
    void reloadOptions();

    MainOptions& options() { return m_options; }
    const MainOptions& options() const { return m_options; }
    DefaultNoteDate& defaultNoteDate() { return m_noteDate; }
    RecentFileList& recentFiles() { return m_recent; }

    // The active note: whether a tab is open and the file name of its note ("Untitled" for a
    // note never saved). The window caption follows it.
    bool noteOpen() const { return m_noteOpen; }
    QString noteFile() const { return m_noteFile; }
    // The editor of the active tab, or none. Only windows know its class; they cast it.
    QObject* activeEditor() const { return m_editor.data(); }
    template <class Editor> Editor* activeEditorAs() const { return qobject_cast<Editor*>(m_editor.data()); }
    // Both refuse (return false) while a macro runs: the run owns its note until it ends.
    bool setActiveNote(bool open, const QString& fileName);
    bool setActiveEditor(QObject* editor);

    // True from the start of a macro run to its end. Every command that could change the note,
    // the editor or the patient a run writes for is refused meanwhile.
    bool macroRunning() const { return m_running; }
    void setMacroRunning(bool running);

    // Set when "Run Macro" runs a presentation's macro into the active note; cleared when a tab
    // is created or becomes active, and when a close is abandoned.
    bool macroRunFlag() const { return m_runFlag; }
    void setMacroRunFlag(bool on) { m_runFlag = on; }

    // Requests to the frame: the status bar's hint panel, and the pick panel shown or hidden
    // (without touching the caption of "Hide Pick Panel").
    void showHint(const QString& text);
    void showPickPanel(bool shown);

Q_SIGNALS:
    void userChanged(const QString& user);
    void activeNoteChanged();
    void activeEditorChanged(QObject* editor);
    // The one signal of a run's start and end; every control a run holds follows it.
    void busyChanged(bool running);
    void hintRequested(const QString& text);
    void pickPanelRequested(bool shown);

private:
    bool refusedWhileRunning(const char* what) const;

    QString m_user;
    MainOptions m_options;
    DefaultNoteDate m_noteDate;
    RecentFileList m_recent;
    bool m_noteOpen = false;
    QString m_noteFile;
    QPointer<QObject> m_editor;
    bool m_running = false;
    bool m_runFlag = false;
};
