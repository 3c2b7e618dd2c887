#pragma once
// Owns the five tables and the values the program shares about them; opens them at start-up
// (repairing broken files from "backup/", rotating the copies) and saves and closes them.

#include "store/table.h"

#include <QObject>
#include <memory>

class BackgroundSave;
class RecordRules;
class TableJournal;

// The patient last posted or picked in the finder.
struct RememberedPatient {
    QString lastName;
    QString firstName;
    QVariant dateOfBirth; // day count, null when empty
    QString sex;
};

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);
    // Runs shutDown() when it has not run; errors are then dropped (call shutDown() to see them).
    ~TDataModule1() override;

    // The start-up algorithm in the program directory. A table file that cannot be read is
    // never written over: it is kept aside and replaced by its copy in "backup/" (or its
    // ".bak"), and the user is told; with no good copy, start-up ends with the read error and
    // what to do. Changes journaled by a run that did not close cleanly are written into the
    // table files first.
    void startUp();
    // Waits for the table files still being written, saves the patient (and, when its first
    // row is blank, the Dx) table without the patient checks, writes any journaled history
    // changes and closes all five. Every step runs; the first failure is raised at the end
    // (the journals then stay, and the next start-up applies them).
    void shutDown();

    // Saves the patient (history) table after a post or delete: the change is on disk when this
    // returns (a failure is raised from here). A large table's change goes to its journal, and
    // the whole file is then compressed and written on a worker thread. A failure of that write is shown with
    // Prompter::current().error() when the event loop next runs; the journal keeps the changes
    // meanwhile, and the next save tries the file again.
    void savePatient();
    void saveHistory();
    // Writes the whole history file now, changed or not (the immunizations' "Save and Exit").
    void writeHistoryFile();
    // Blocks until the table files still being written are written; raises the first failure
    // among them not yet shown.
    void finishSaves();
    // Tables of at least this many bytes are journaled and written in the background (default
    // 256 KB); a smaller one is written whole before the save returns.
    void setBackgroundSaveFrom(qsizetype bytes) { m_backgroundFrom = bytes; }

    Table& kbmTablePatient() { return *m_patient; }
    Table& kbmTablePtHistory() { return *m_history; }
    Table& kbmTableCategory() { return *m_category; }
    Table& kbmTableDx() { return *m_dx; }
    Table& kbmTableInserts() { return *m_inserts; }

    // The declared definitions of each table.
    static std::vector<FieldDef> patientFields();
    static std::vector<IndexDef> patientIndexes();
    static std::vector<FieldDef> historyFields();
    static std::vector<FieldDef> categoryFields();
    static std::vector<FieldDef> dxFields();
    static std::vector<FieldDef> insertsFields();

    // A change of macro file: the presentation table is written back to its file and opened
    // from `fileName` in the program directory, or, for a new file, opened empty and written at
    // once. When anything fails, the previous file is open again and the failure is raised.
    enum class MacroFileStart { Load, Empty };
    void changeMacroFile(const QString& fileName, MacroFileStart start = MacroFileStart::Load);

    // Around a restore from a backup archive. closeForRestore() writes what has not reached the
    // files yet (the patient and history changes still journaled) and closes the patient,
    // history, presentation and insert tables; the categories stay open. reopenAfterRestore()
    // opens the four again from what is on disk then, repairing a file that does not read from
    // its good copy as start-up does; it raises when a table cannot be opened at all.
    void closeForRestore();
    void reopenAfterRestore();
    bool closedForRestore() const { return m_closedForRestore; }

    // "Patient Data Encrypted": writes PtDataFile/ENCRYPTED at once; the running table keeps
    // its form until shutdown.
    void setPatientDataEncrypted(bool on);
    bool patientDataEncrypted() const;

    // Shared values.
    RememberedPatient rememberedPatient;
    QString rememberedDiagnosis;
    int nextPatientId = 0;
    bool visitStamp = false;
    bool tabSync = false;
    bool firstNameFilter = false;
    bool importDialog = false;
    QString macroFileName;
    QString helpFile;
    bool macroFileFailed = false;
    bool patientDataFailed = false;
    // Set while the tables are written at shutdown: posts skip the patient checks.
    bool closing = false;

    // Lets pending window events run, where the rules ask for it.
    static void letEventsRun();

Q_SIGNALS:
    void startUpFinished(); // the splash window closes
    // Window effects of the record rules.
    void patientEditingChanged(bool editing); // navigator Insert button and grid Tab key
    void patientScrolling();                  // hide the social-security-number editor
    void patientGridRepaint();
    void diagnosisChanged(const QString& macroButtonCaption, const QString& category);
    void diagnosisGridRepaint();
    void importCategoryChanged(const QString& category);

private:
    struct Loaded;
    void openDx();
    void openPatientData();
    void openInserts();
    void setPatientEditMasks();
    Loaded load(Table& table, const QString& file, FileForm form) const;
    void adoptLoaded(Table& table, Loaded& loaded);
    void repairPatientData(std::vector<Loaded>& loaded);
    void replayJournal(Table& table, TableJournal& journal, const Loaded& loaded);
    void saveJournaled(Table& table, TableJournal& journal);
    void writeWhole(Table& table, TableJournal& journal, FileForm form);
    void rotateBackups();
    QString keepAside(const QString& file, const QString& why) const;
    static void ensureIndex(Table& table, const IndexDef& def);
    void openMacroFile(const QString& fileName, MacroFileStart start);

    std::unique_ptr<Table> m_patient, m_history, m_category, m_dx, m_inserts;
    std::unique_ptr<TableJournal> m_patientJournal, m_historyJournal;
    std::unique_ptr<RecordRules> m_rules;
    std::unique_ptr<BackgroundSave> m_saver;
    QStringList m_notices; // what start-up tells the user once it has opened everything
    qsizetype m_backgroundFrom = 256 * 1024;
    bool m_started = false;
    bool m_shutDown = false;
    bool m_closedForRestore = false;
};
