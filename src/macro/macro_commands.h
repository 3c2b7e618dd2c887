#pragma once
// MacroCommands: the main window's ways into the interpreter: "&Run Macro", "Run Macro Part"
// with its window, the Insert menu's built-in entries, and the services a run calls back on
// the user-interface thread. A run writes into the note that was active when it started and
// holds the workspace busy until it ends.

#include "macro/macro_host.h"
#include "macro/macro_session.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class CommandRegistry;
class MacroRunner;
class NoteEditor;
class NoteTabs;
class QPushButton;
class TDataModule1;
class TDlgMenu;
class TPasteMacroForm;
class Workspace;
struct InsertEntry;

class MacroCommands : public QObject, public MacroServices
{
    Q_OBJECT
public:
    struct Widgets {
        TDlgMenu* pickList;
        TPasteMacroForm* pasteForm;
        QPushButton* runMacro;
        QPushButton* runMacroPart;
    };
    MacroCommands(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs, CommandRegistry& commands,
                  const Widgets& widgets, QObject* parent = nullptr);
    ~MacroCommands() override;

    bool MacroRunning() const;
    MacroRunner& runner() const { return *m_runner; }
    MacroSession& session() { return m_session; }

    void BtnRunMacroClick();
    void BtnRunMacroPartClick();
    void BtnTransferClick(const QString& macroText);
    void insertEntryClick(const InsertEntry& entry);
    void TodaysDate1Click();
    // A user command of the Insert menu: runs the insert at `recordNumber` (from 1) of the
    // inserts table into the active note.
    void InsertMenuItemClick(int recordNumber);
    // Field mode: a run whose result goes into a field of the patient data form instead of the
    // note ("Insert Medical Problems"). `write` is handed the text the run pastes and answers
    // whether the field took it; the run reads the rows of `patientId`. The first paste the
    // field takes ends field mode, and nothing else of the run reaches a note. False when a
    // run is already going.
    bool runIntoField(const QString& macroText, int patientId, std::function<bool(const QString&)> write);
    // Ends a run now (shutdown): nothing more is pasted, a waiting list is withdrawn.
    void stopRun();

    // MacroServices, on the UI thread.
    bool paste(const QString& text, bool bold) override;
    Answer message(MessageType type, Buttons buttons, const QString& text) override;
    MacroRow patient() override;
    std::optional<MacroRow> synchronizeData() override;
    bool fieldMode() override { return m_fieldMode; }
    QDate defaultNoteDate() override;
    QString userName() override;
    QString textBeforeCursor() override;
    void setFontSize(int size) override;
    void setFontName(const QString& name) override;
    bool pickPrinter(const QString& argument) override;

private:
    // Opens a tab for the register's patient when the active one is not that patient's; false
    // (after telling the user) when no usable tab could be made.
    bool ensurePatientTab();
    // The note a run writes into: the one active when it started; outside a run, the active one.
    NoteEditor* targetEditor() const;
    void start(const QString& macroText, bool intoNote = true);
    void runEnded();

    Workspace& m_ws;
    TDataModule1& m_dm;
    NoteTabs& m_tabs;
    Widgets m_widgets;
    MacroSession m_session;
    std::unique_ptr<MacroRunner> m_runner;
    QPointer<NoteEditor> m_runEditor;
    QString m_failure; // why the run that is ending failed
    // Field mode: set for a run into a field, until the field takes a paste.
    bool m_fieldRun = false;
    bool m_fieldMode = false;
    int m_fieldPatient = 0;
    std::function<bool(const QString&)> m_fieldWrite;
};
