/*
 * Keeps the main window's shared state and announces each accepted change by a signal; the user,
 * note and editor setters first call refusedWhileRunning, so during a macro run they change
 * nothing and return false.
 */
#include "app/workspace.h"

#include <QtGlobal>

Workspace::Workspace(QObject* parent) : QObject(parent) {}

Workspace::~Workspace() = default;

bool Workspace::setCurrentUser(const QString& user)
{
    if (refusedWhileRunning("a change of user"))
        return false;
    if (m_noteOpen) {
        qWarning("Workspace: a change of user refused while a note is open");
        return false;
    }
    m_user = user;
    // The new user's options are read before userChanged goes out, so listeners already find them
    // in options().
    m_options = MainOptions::read(user);
    Q_EMIT userChanged(user);
    return true;
}

void Workspace::reloadOptions()
{
    m_options = MainOptions::read(m_user);
}

bool Workspace::refusedWhileRunning(const char* what) const
{
    if (!m_running)
        return false;
    // A caller that gets here has missed the busy state: the run keeps its note.
    qWarning("Workspace: %s refused while a macro runs", what);
    return true;
}

bool Workspace::setActiveNote(bool open, const QString& fileName)
{
    if (refusedWhileRunning("a change of the active note"))
        return false;
    m_noteOpen = open;
    m_noteFile = fileName;
    Q_EMIT activeNoteChanged();
    return true;
}

bool Workspace::setActiveEditor(QObject* editor)
{
    // Setting the editor that is already active succeeds even during a run, since nothing changes
    // and no signal goes out.
    if (m_editor == editor)
        return true;
    if (refusedWhileRunning("a change of the active editor"))
        return false;
    m_editor = editor;
    Q_EMIT activeEditorChanged(editor);
    return true;
}

void Workspace::setMacroRunning(bool running)
{
    // Only a real change emits busyChanged, so listeners never see two starts or two ends in a
    // row.
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT busyChanged(running);
}

void Workspace::showHint(const QString& text)
{
    Q_EMIT hintRequested(text);
}

void Workspace::showPickPanel(bool shown)
{
    Q_EMIT pickPanelRequested(shown);
}
