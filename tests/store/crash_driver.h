#pragma once
// Runs the crash test: a child process posts patients in a loop and is killed (SIGKILL) at
// random moments; after each kill a start-up in this process must find every post the child
// saw post() return for, with the journal gone and the register file whole. The test runs a
// few kills, the benchmark the full count.

#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "store/lzh_container.h"
#include "store/table_file.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace CrashDriver {

struct Result {
    int kills = 0;
    // Kills while the register file was being rewritten: its journal still held posts (or a
    // half-written file was left behind).
    int killedDuringRewrite = 0;
    qint64 postsChecked = 0;
    QStringList failures;
};

// Every message start-up would show: there should be none after a crash.
class Recorder final : public Prompter
{
public:
    QStringList texts;
    Answer message(MessageType, Buttons buttons, const QString& text, const QString&) override
    {
        texts << text;
        return firstButton(buttons);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFileName(const FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFileName(const FileDialogRequest&) override { return {}; }
    std::optional<QString> folderName(const QString&, const QString&) override { return {}; }
};

// A register of `patients` rows written straight into the folder.
inline void writeRegister(const QString& folder, int patients)
{
    TableData d;
    d.fields = TDataModule1::patientFields();
    d.indexes = TDataModule1::patientIndexes();
    for (int i = 0; i < patients; ++i) {
        Row r;
        r.values.resize(d.fields.size());
        r.values[0] = QStringLiteral("Base%1").arg(i % 977);
        r.values[1] = QStringLiteral("Pat%1").arg(i);
        r.values[2] = double(10000 + i % 20000);
        r.values[3] = QStringLiteral("Female");
        r.values[5] = QStringLiteral("Hypertension, Asthma");
        r.values[9] = i + 1;
        d.rows.push_back(std::move(r));
    }
    std::vector<const Row*> rows;
    for (const Row& r : d.rows)
        rows.push_back(&r);
    QFile f(folder + QStringLiteral("/Patient.bin"));
    if (f.open(QIODevice::WriteOnly))
        f.write(LzhContainer::compressTable(TableFile::write(d.fields, d.indexes, rows)));
}

inline Result run(const QString& child, int kills, int patients, quint32 seed, int maxDelayMs)
{
    Result result;
    QTemporaryDir dir;
    const QString folder = dir.path();
    qputenv("MEDROVA_REGISTRY", (folder + QStringLiteral("/registry.ini")).toLocal8Bit());
    writeRegister(folder, patients);
    QRandomGenerator rng(seed);
    QMap<int, int> latest; // patient ID -> number of the last post seen to return for it
    for (int k = 0; k < kills && result.failures.isEmpty(); ++k) {
        QProcess p;
        // Each child numbers its posts on from where the one before may have reached, so a
        // patient changed again by a later child carries a larger number.
        p.start(child, {folder, QString::number(rng.generate()), QString::number((k + 1) * 1000000)});
        // Killed once it is posting: at once, or while one of its files is being written.
        if (!p.waitForReadyRead(60000)) {
            result.failures << QStringLiteral("kill %1: the child posted nothing (%2)")
                                   .arg(k)
                                   .arg(QString::fromLocal8Bit(p.readAllStandardError()));
            p.kill();
            p.waitForFinished();
            break;
        }
        QThread::msleep(rng.bounded(maxDelayMs + 1));
        p.kill();
        p.waitForFinished();
        ++result.kills;
        if (QFileInfo::exists(folder + QStringLiteral("/Patient.journal")) ||
            QFileInfo::exists(Table::temporaryFile(folder + QStringLiteral("/Patient.bin"))))
            ++result.killedDuringRewrite;
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) { // the last piece may be cut short
            const QList<QByteArray> parts = lines[i].split(' ');
            if (parts.size() == 2)
                latest[parts[0].toInt()] = std::max(latest.value(parts[0].toInt()), parts[1].toInt());
        }

        Recorder recorder;
        Prompter::install(&recorder);
        ProgramDir::set(folder);
        try {
            TDataModule1 dm;
            dm.startUp();
            Table& t = dm.kbmTablePatient();
            for (auto it = latest.begin(); it != latest.end(); ++it) {
                ++result.postsChecked;
                if (!t.locate({QStringLiteral("ID")}, {it.key()})) {
                    result.failures << QStringLiteral("kill %1: patient %2 is gone").arg(k).arg(it.key());
                    continue;
                }
                if (t.text(QStringLiteral("Reminders")).mid(1).toInt() < it.value())
                    result.failures << QStringLiteral("kill %1: patient %2 lost post %3")
                                           .arg(k)
                                           .arg(it.key())
                                           .arg(it.value());
            }
            if (QFileInfo::exists(folder + QStringLiteral("/Patient.journal")))
                result.failures << QStringLiteral("kill %1: the journal stayed after start-up").arg(k);
            QFile f(folder + QStringLiteral("/Patient.bin"));
            f.open(QIODevice::ReadOnly);
            Table saved(QStringLiteral("saved"));
            saved.loadPlainStream(LzhContainer::decompressTable(f.readAll()));
            if (saved.totalRowCount() != t.totalRowCount())
                result.failures << QStringLiteral("kill %1: the file holds %2 rows, start-up %3")
                                       .arg(k)
                                       .arg(saved.totalRowCount())
                                       .arg(t.totalRowCount());
            dm.shutDown();
        } catch (const MedrovaError& e) {
            result.failures << QStringLiteral("kill %1: %2").arg(k).arg(e.text());
        }
        for (const QString& text : recorder.texts)
            result.failures << QStringLiteral("kill %1: start-up said: %2").arg(k).arg(text);
        Prompter::install(nullptr);
    }
    qunsetenv("MEDROVA_REGISTRY");
    return result;
}

} // namespace CrashDriver
