#pragma once
// NoteRecoveryKeeper: keeps a recovery copy of every open note a few seconds after each change
// and at the end of each macro run, removes it when its tab closes, and at start-up offers
// back, each in a tab for its patient, the notes an unclean end left behind.

#include "notes/note_recovery.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class NoteEditor;
class NoteTabs;
class TDataModule1;
class Workspace;

class NoteRecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultDelayMs = 3000;

    NoteRecoveryKeeper(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs,
                       const QString& folder = NoteRecovery::defaultFolder(), QObject* parent = nullptr);
    ~NoteRecoveryKeeper() override;

    // How long after a change the copy is written.
    void setDelay(int ms) { m_timer.setInterval(ms); }
    // Writes the copy of every note changed since its last one.
    void saveChanged();
    // Asks about each note left behind; Yes reopens it in a new tab for its patient, marked as
    // changed, No discards it. Returns the number reopened.
    int offerRecovered();

    NoteRecovery& store() { return m_store; }

private:
    struct Tracked {
        QPointer<NoteEditor> editor;
        const QObject* key = nullptr; // the editor's identity, still comparable while it is destroyed
        QString id;
        int patientId = 0;
        bool changed = false;
    };
    void adoptNewTabs();
    Tracked* track(NoteEditor* editor, int patientId);
    void changed(NoteEditor* editor);
    void forget(QObject* editor);
    bool write(Tracked& t);

    Workspace& m_ws;
    TDataModule1& m_dm;
    NoteTabs& m_tabs;
    NoteRecovery m_store;
    QTimer m_timer;
    std::vector<Tracked> m_notes;
    bool m_offering = false;
};
