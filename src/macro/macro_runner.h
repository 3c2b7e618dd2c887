#pragma once
// Runs a macro on a worker thread for the program. Each host call is handed to the thread this
// runner lives on (the user-interface thread) and the worker waits for its answer; the
// user-interface thread never waits for the worker, except in stopAndWait(), which first
// releases every wait of the worker.

#include "macro/macro_host.h"
#include "macro/macro_session.h"

#include <QObject>
#include <memory>

class MacroRunnerPrivate;

class MacroRunner : public QObject
{
    Q_OBJECT
public:
    // `ui` is called on the thread this runner lives on; both outlive it.
    MacroRunner(MacroServices& ui, MacroSession& session, QObject* parent = nullptr);
    ~MacroRunner() override; // stops a run in progress and joins its thread, without signals

    // Starts a run; false (nothing started) while a run is in progress.
    bool start(const QString& macroText);
    bool isRunning() const; // MacroRunning
    // Stops the run as Cancel Macro does; a list that is waiting is answered with Cancel.
    void requestStop();
    // Ends the run now: the worker is stopped, a call it waits on is abandoned (nothing more
    // reaches the note) and its thread is joined. finished() has been emitted on return.
    void stopAndWait();
    // The pick list dialog's report for the list last requested (UI thread).
    void answerPick(const PickAction& action);

Q_SIGNALS:
    // Show this list and report the user's action through answerPick().
    void pickListRequested(const PickRequest& request);
    // The reported action has been applied: hide the list.
    void pickListClosed();
    // A call handed to the user-interface side failed there; the run has stopped. Emitted
    // just before finished().
    void failed(const QString& message);
    // The run has ended.
    void finished();

private:
    friend class MacroRunnerPrivate;
    // Queued to this thread by name from the worker.
    Q_INVOKABLE void serveCalls();
    Q_INVOKABLE void showPickList();
    Q_INVOKABLE void workerEnded();
    void endRun(bool emitSignals);

    std::unique_ptr<MacroRunnerPrivate> d;
};
