#pragma once
// Runs one macro text into the note through a MacroHost, synchronously: the scanner, the
// command and nested runners and the restarts after a splice all happen inside run().

#include "macro/macro_host.h"
#include "macro/macro_session.h"

#include <QString>
#include <atomic>

class MacroInterpreter
{
public:
    // What one macro may cost. A longer or more deeply nested text is refused before it runs;
    // a run is stopped when conditional splices and error recoveries restart it too often.
    static constexpr qsizetype kMaxLength = 256 * 1024; // characters
    static constexpr int kMaxBraceDepth = 32;
    static constexpr int kMaxRestarts = 1000;

    MacroInterpreter(MacroHost& host, MacroSession& session);

    // Runs the macro to its end (or until stopped). A HostCallFailed from the host ends the run
    // and leaves this function.
    void run(const QString& macroText);
    // Cancel Macro from outside; safe from any thread. Read before every character.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

private:
    friend class tParseMacro;
    friend class tProcessList;
    friend class tProcessNested;
    friend class MacroOps;

    MacroHost& m_host;
    MacroSession& m_session;
    std::atomic_bool m_stop{false};
    int m_errorCount = 0;
};
