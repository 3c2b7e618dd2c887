#include "notes/note_recovery_keeper.h"

#include "app/workspace.h"
#include "notes/note_tabs.h"
#include "platform/note_editor.h"
#include "platform/prompter.h"
#include "store/data_module.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>

NoteRecoveryKeeper::NoteRecoveryKeeper(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs,
                                       const QString& folder, QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_tabs(tabs), m_store(folder)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &NoteRecoveryKeeper::saveChanged);
    connect(&m_tabs, &NoteTabs::newNoteOpened, this, [this](int) { adoptNewTabs(); });
    // Tabs opened some other way (an old note opened) are found when the tabs change.
    connect(&m_tabs, &NoteTabs::macroPagesReset, this, &NoteRecoveryKeeper::adoptNewTabs);
    // The end of a run is a moment worth keeping: all it pasted is in the copy at once.
    connect(&m_ws, &Workspace::busyChanged, this, [this](bool running) {
        if (!running)
            saveChanged();
    });
}

NoteRecoveryKeeper::~NoteRecoveryKeeper()
{
    for (const Tracked& t : m_notes)
        if (t.editor)
            disconnect(t.editor, nullptr, this, nullptr);
}

void NoteRecoveryKeeper::adoptNewTabs()
{
    for (int i = 0; i < m_tabs.count(); ++i) {
        NoteEditor* e = m_tabs.editorAt(i);
        if (!e)
            continue;
        const bool known = std::any_of(m_notes.begin(), m_notes.end(),
                                       [e](const Tracked& t) { return t.key == e; });
        if (!known)
            track(e, m_tabs.patientIdOf(i));
    }
}

NoteRecoveryKeeper::Tracked* NoteRecoveryKeeper::track(NoteEditor* editor, int patientId)
{
    Tracked t;
    t.editor = editor;
    t.key = editor;
    t.id = NoteRecovery::newId();
    t.patientId = patientId;
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this, editor] { changed(editor); });
    connect(editor, &QObject::destroyed, this, &NoteRecoveryKeeper::forget);
    m_notes.push_back(t);
    return &m_notes.back();
}

void NoteRecoveryKeeper::changed(NoteEditor* editor)
{
    for (Tracked& t : m_notes)
        if (t.key == editor)
            t.changed = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void NoteRecoveryKeeper::forget(QObject* editor)
{
    // The tab closed: whatever the user decided about its note, the copy has no more use.
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        if (it->key == editor || !it->editor) {
            m_store.remove(it->id);
            it = m_notes.erase(it);
        } else {
            ++it;
        }
    }
}

bool NoteRecoveryKeeper::write(Tracked& t)
{
    if (!t.editor)
        return false;
    NoteRecovery::Note n;
    n.id = t.id;
    n.patientId = t.patientId;
    for (int i = 0; i < m_tabs.count(); ++i) {
        if (m_tabs.editorAt(i) == t.key) {
            n.caption = m_tabs.captionOf(i);
            n.tab = i;
            n.noteFile = m_tabs.OpenNoteFiles().value(i);
        }
    }
    if (n.caption.endsWith(QLatin1Char('*')))
        n.caption.chop(1);
    n.saved = QDateTime::currentDateTimeUtc();
    n.rtf = t.editor->rtf();
    if (!m_store.save(n))
        return false; // tried again with the next change
    t.changed = false;
    return true;
}

void NoteRecoveryKeeper::saveChanged()
{
    m_timer.stop();
    adoptNewTabs();
    for (Tracked& t : m_notes)
        if (t.changed)
            write(t);
}

int NoteRecoveryKeeper::offerRecovered()
{
    if (m_offering || m_ws.macroRunning())
        return 0;
    m_offering = true;
    const auto done = qScopeGuard([this] { m_offering = false; });
    int reopened = 0;
    Table& patients = m_dm.kbmTablePatient();
    for (const NoteRecovery::Note& n : m_store.list()) {
        // Copies of the notes open right now are this run's own.
        if (std::any_of(m_notes.begin(), m_notes.end(), [&n](const Tracked& t) { return t.id == n.id; }))
            continue;
        const QString who = n.caption.isEmpty() ? QStringLiteral("patient %1").arg(n.patientId) : n.caption;
        const QString when = QLocale().toString(n.saved.toLocalTime(), QLocale::ShortFormat);
        if (patients.filtered()) {
            patients.setFiltered(false);
            patients.refresh();
        }
        if (!patients.isActive() || !patients.locate({QStringLiteral("ID")}, {n.patientId})) {
            Prompter::current().warning(
                QStringLiteral("A note for %1 was left open when the program last ended, but the patient "
                               "is no longer in the register. Its copy is kept in %2")
                    .arg(who, QDir::toNativeSeparators(m_store.folder())));
            continue;
        }
        const bool reopen = Prompter::current().confirm(
            QStringLiteral("The program ended without closing the note for %1 (last changed %2).\r\n"
                           "Reopen it in a tab?")
                .arg(who, when));
        if (!reopen) {
            m_store.remove(n.id);
            continue;
        }
        const int before = m_tabs.count();
        m_tabs.FileNewCmdExecute();
        if (m_tabs.count() != before + 1)
            continue; // no tab could be opened: the copy stays for the next start
        const int index = m_tabs.activeIndex();
        NoteEditor* editor = m_tabs.editorAt(index);
        editor->setRtf(n.rtf);
        editor->setModified(true);
        // A note that had a file goes back to it: its next Save writes there.
        if (!n.noteFile.isEmpty() && n.noteFile.compare(QStringLiteral("Untitled"), Qt::CaseInsensitive) != 0)
            m_tabs.setOpenNoteFile(index, n.noteFile);
        m_tabs.SetCaptions();
        // The reopened note is kept under its new tab before the old copy goes.
        adoptNewTabs();
        for (Tracked& t : m_notes)
            if (t.key == editor && write(t))
                m_store.remove(n.id);
        ++reopened;
    }
    return reopened;
}
