#pragma once
// NoteTabs: the note tabs of the main window. Each tab holds one note editor for one patient;
// the active tab decides which patient the register shows and which editor the commands work
// on. It opens tabs (New Note), follows tab changes with the register, keeps the tab captions,
// asks the save question and closes tabs with their guards. While a macro runs, no tab is
// opened, switched or closed.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class NoteEditor;
class QTabWidget;
class TDataModule1;
class Workspace;

class NoteTabs : public QObject
{
    Q_OBJECT
public:
    NoteTabs(Workspace& workspace, TDataModule1& dm, QTabWidget& tabs, QObject* parent = nullptr);
    ~NoteTabs() override;

    // Refuses tab changes while it returns true (the patient data form is open).
    void setTabChangeBlocked(std::function<bool()> blocked) { m_tabChangeBlocked = std::move(blocked); }

    int count() const;
    int activeIndex() const;
    int patientIdOf(int index) const;
    NoteEditor* editorAt(int index) const;
    QString captionOf(int index) const;
    const QStringList& OpenNoteFiles() const { return m_openNoteFiles; }
    // A tab's note file after a save, an open or a rename; the active tab's becomes the current
    // note file.
    void setOpenNoteFile(int index, const QString& file);
    // What the save question's Yes runs (Save Note, which falls back to Save As); it answers
    // whether the note was written. A note that was not written keeps its tab, as after Cancel.
    void setSaveHandler(std::function<bool()> save) { m_save = std::move(save); }

    bool closeInProgress() const { return m_closing; }
    bool tabChangeInProgress() const { return m_changing; }
    bool notUserChange() const { return m_notUserChange; }
    // The user answered Cancel at the last save question; the caller reads and clears it.
    bool saveQuestionCancelled = false;

    void FileNewCmdExecute();
    void CloseActiveWindowExecute();
    // Makes the active tab's patient and editor current (after a click on a tab, or called).
    void vgPageControl1Change();
    void SynchToActiveTab();
    void SetCaptions();
    void CheckFileSave();
    // Shutdown's closing of every tab, the active one first, each with the save question.
    // False when the user cancelled a question: the tabs still open stay.
    bool closeAllForShutdown();

Q_SIGNALS:
    // A tab was created or the active tab changed: the "Run Selected Macro Part" window empties.
    void macroPagesReset();
    // A new note tab for this patient is open (health-maintenance alerts follow it).
    void newNoteOpened(int patientId);
    // The font size box shows this size (a new note, a tab change).
    void fontSizeShown(int size);
    // A tab is being closed (the status-bar timer rests meanwhile).
    void closingChanged(bool closing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tabChangeRefused() const;
    void currentChanged(int index);
    void editorChanged(NoteEditor* editor);
    void switchPatientFilterOff();
    void showFontSizeOf(NoteEditor* editor);
    void removeTab(int index);
    void setClosing(bool closing);

    Workspace& m_ws;
    TDataModule1& m_dm;
    QPointer<QTabWidget> m_tabs;
    QStringList m_openNoteFiles;
    int m_shownIndex = -1; // the tab the register last followed
    bool m_closing = false;
    bool m_changing = false;
    bool m_notUserChange = false;
    bool m_detached = false;
    bool m_opening = false;
    std::function<bool()> m_tabChangeBlocked;
    std::function<bool()> m_save;
};
