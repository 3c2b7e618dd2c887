// Table store figures: LZH speed on a register stream, English text and random bytes against
// the reference coder, start-up load of a large register, and the cost of one patient post
// (until post() returns, and until the whole file is written).

#include "platform/program_dir.h"
#include "store/data_module.h"
#include "store/lzh_codec.h"
#include "store/lzh_container.h"
#include "store/table_file.h"

#include <memory>
#include <QCoreApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <fstream>
#include <map>
#include <string>

QByteArray referenceCompress(const QByteArray& input); // lzh_reference_o2.cpp

namespace {
const char* kLast[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
                       "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
                       "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "O'Neil",
                       "Nguyen", "Clark", "Lewis", "Robinson", "Walker", "Young"};
const char* kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
                        "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
                        "Sarah", "Charles", "Karen", "Ana", "Liam", "Olivia", "Noah"};
const char* kDx[] = {"Hypertension", "Type 2 diabetes", "Asthma", "GERD", "Hyperlipidemia", "Osteoarthritis",
                     "Depression", "Hypothyroidism", "Migraine", "Atrial fibrillation"};

long rssKb()
{
    std::ifstream f("/proc/self/status");
    std::string key;
    long value = 0;
    while (f >> key) {
        if (key == "VmRSS:") {
            f >> value;
            return value;
        }
        f.ignore(256, '\n');
    }
    return 0;
}

// Writes a realistic register straight into the two files (posting 100,000 rows one by one
// would measure the filling, not the program).
void writeRegister(const QString& dir, int patients)
{
    QRandomGenerator rng(7);
    TableData p;
    p.fields = TDataModule1::patientFields();
    p.indexes = TDataModule1::patientIndexes();
    TableData h;
    h.fields = TDataModule1::historyFields();
    h.indexes = {IndexDef::make("ID_INDEX", "ID")};
    for (int i = 0; i < patients; ++i) {
        Row r;
        r.values.resize(p.fields.size());
        r.values[0] = QString::fromLatin1(kLast[rng.bounded(32)]);
        r.values[1] = QString::fromLatin1(kFirst[rng.bounded(24)]);
        r.values[2] = double(rng.bounded(5000, 45000));
        r.values[3] = rng.bounded(2) ? QStringLiteral("Female") : QStringLiteral("Male");
        r.values[4] = QString("%1-%2-%3").arg(rng.bounded(100, 999)).arg(rng.bounded(10, 99)).arg(rng.bounded(1000, 9999));
        r.values[5] = QString("%1, %2").arg(kDx[rng.bounded(10)], kDx[rng.bounded(10)]);
        r.values[7] = double(rng.bounded(44000, 46000));
        r.values[9] = i + 1;
        p.rows.push_back(std::move(r));
        Row hr;
        hr.values.resize(h.fields.size());
        hr.values[0] = i + 1;
        hr.values[1] = QString::fromLatin1(kDx[rng.bounded(10)]);
        hr.values[3] = rng.bounded(2) == 1;
        hr.values[5] = QStringLiteral("NKDA");
        hr.values[8] = double(rng.bounded(44000, 46000));
        h.rows.push_back(std::move(hr));
    }
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TableFile::write(buf, p);
    QFile pf(dir + "/Patient.bin");
    pf.open(QIODevice::WriteOnly);
    pf.write(LzhContainer::compressTable(buf.data()));
    QFile hf(dir + "/PtHistory.bin");
    hf.open(QIODevice::WriteOnly);
    TableFile::write(hf, h);
}

struct Register {
    QTemporaryDir dir;
    explicit Register(int patients) { writeRegister(dir.path(), patients); }
};

Register& registerOf(int patients)
{
    static std::map<int, std::unique_ptr<Register>> cache;
    auto& r = cache[patients];
    if (!r)
        r = std::make_unique<Register>(patients);
    ProgramDir::set(r->dir.path());
    qputenv("MEDROVA_REGISTRY", (r->dir.path() + "/registry.ini").toLocal8Bit());
    return *r;
}

QByteArray tenMegabyteStream()
{
    static QByteArray stream;
    if (stream.isEmpty()) {
        Register& r = registerOf(100000);
        QFile f(r.dir.filePath("Patient.bin"));
        f.open(QIODevice::ReadOnly);
        const QByteArray plain = LzhContainer::decompressTable(f.readAll());
        while (stream.size() < 10 * 1000 * 1000)
            stream += plain;
        stream.truncate(10 * 1000 * 1000);
    }
    return stream;
}

// English text: the licence texts every Debian system ships (the program's own help and
// starter library when they are not there), repeated to 1 MB. The window is 4 KB, so the
// repetition does not help the coder.
QByteArray englishText()
{
    static QByteArray text;
    if (text.isEmpty()) {
        QByteArray all;
        QStringList seen;
        QStringList folders = {QStringLiteral("/usr/share/common-licenses")};
        for (const QString& folder : folders) {
            for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
                const QString canonical = fi.canonicalFilePath();
                if (seen.contains(canonical))
                    continue;
                seen << canonical;
                QFile f(canonical);
                if (f.open(QIODevice::ReadOnly))
                    all += f.readAll();
            }
        }
        if (all.size() < 100000) {
            QFile help(QStringLiteral(MEDROVA_SOURCE_DIR "/data/Medrova.HLP"));
            if (help.open(QIODevice::ReadOnly))
                all += help.readAll();
        }
        while (text.size() < 1000 * 1000)
            text += all;
        text.truncate(1000 * 1000);
    }
    return text;
}

QByteArray randomBytes()
{
    static QByteArray bytes;
    if (bytes.isEmpty()) {
        bytes.resize(3 * 1000 * 1000);
        QRandomGenerator rng(11);
        rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    }
    return bytes;
}

QByteArray compressInput(int which)
{
    return which == 0 ? tenMegabyteStream() : which == 1 ? englishText() : randomBytes();
}

// Our coder against the plain reference coder (the classic one, built at -O2), on the same
// input in the same run; the outputs must be the same bytes.
void BM_LzhCompress(benchmark::State& state)
{
    const QByteArray in = compressInput(int(state.range(0)));
    double ours = 0, reference = 0;
    qsizetype codeSize = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const QByteArray code = LzhCodec::compress(in);
        auto t1 = std::chrono::steady_clock::now();
        const QByteArray expected = referenceCompress(in);
        auto t2 = std::chrono::steady_clock::now();
        if (code != expected)
            state.SkipWithError("the code differs from the reference coder's");
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        codeSize = code.size();
    }
    state.SetLabel(state.range(0) == 0   ? "10 MB register"
                   : state.range(0) == 1 ? "1 MB English text"
                                         : "3 MB random");
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
    state.counters["ratio"] = double(codeSize) / double(in.size());
    state.counters["reference_ms"] = reference * 1000.0 / double(state.iterations());
    state.counters["x_reference"] = reference / ours;
}
BENCHMARK(BM_LzhCompress)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LzhExpand10MB(benchmark::State& state)
{
    const QByteArray in = tenMegabyteStream();
    const QByteArray code = LzhCodec::compress(in);
    for (auto _ : state) {
        const QByteArray out = LzhCodec::expand(code.constData(), code.size(), in.size());
        if (out != in)
            state.SkipWithError("expand differs");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
}
BENCHMARK(BM_LzhExpand10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The patient file as the program itself leaves it: rows written in the active (name) order.
QString patientFileInNameOrder(Register& r)
{
    const QString path = r.dir.filePath("PatientByName.bin");
    if (!QFile::exists(path)) {
        Table p("kbmTablePatient");
        p.setMemoCompression(true);
        p.loadFromFile(r.dir.filePath("Patient.bin"), FileForm::Compressed);
        p.setActiveIndex("NAME");
        p.saveToFile(path, FileForm::Compressed);
    }
    return path;
}

// Start-up load of both patient tables from their files (compressed patient file): with the
// patient rows in ID order (range(1) 0, a register written elsewhere, which must be sorted) or
// in name order (range(1) 1, as the program writes it).
void BM_LoadRegister(benchmark::State& state)
{
    Register& r = registerOf(int(state.range(0)));
    const QString patientFile = state.range(1) ? patientFileInNameOrder(r) : r.dir.filePath("Patient.bin");
    long held = 0;
    for (auto _ : state) {
        const long before = rssKb();
        auto p = std::make_unique<Table>("kbmTablePatient");
        auto h = std::make_unique<Table>("kbmTablePtHistory");
        p->setMemoCompression(true);
        p->loadFromFile(patientFile, FileForm::Compressed);
        h->loadFromFile(r.dir.filePath("PtHistory.bin"), FileForm::Plain);
        p->setActiveIndex("NAME");
        h->setActiveIndex("ID_INDEX");
        held = std::max(held, rssKb() - before);
        benchmark::DoNotOptimize(p->rowCount());
        // Freeing the tables is the end of a run, not part of the start-up.
        state.PauseTiming();
        p.reset();
        h.reset();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(1) ? "patients in name order" : "patients in ID order");
    state.counters["tables_MB"] = double(held) / 1024.0;
    state.counters["Patient.bin_KB"] = double(QFileInfo(patientFile).size()) / 1024.0;
}
BENCHMARK(BM_LoadRegister)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

// One patient edit and post through the data module's rules, which save Patient.bin: until
// post() returns (the user can go on; a large table is then written in the background), and
// with range(1) set until the file is written as well.
void BM_PatientPost(benchmark::State& state)
{
    registerOf(int(state.range(0)));
    const bool untilWritten = state.range(1) != 0;
    TDataModule1 dm;
    dm.startUp();
    Table& p = dm.kbmTablePatient();
    int i = 0;
    for (auto _ : state) {
        p.moveTo(i++ % p.rowCount());
        p.edit();
        p.setValue("Reminders", QString("call back %1").arg(i));
        p.post();
        if (untilWritten)
            dm.finishSaves();
        else {
            // The next post comes after the save has finished, as it would at typing speed.
            state.PauseTiming();
            dm.finishSaves();
            state.ResumeTiming();
        }
    }
    state.SetLabel(untilWritten ? "until written" : "until post returns");
    dm.kbmTablePatient().setPersistent(false);
}
BENCHMARK(BM_PatientPost)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Where a post's time goes: serialising the table, compressing the stream, writing the file.
void BM_PostPieces(benchmark::State& state)
{
    Register& r = registerOf(int(state.range(0)));
    Table p("kbmTablePatient");
    p.setMemoCompression(true);
    p.loadFromFile(r.dir.filePath("Patient.bin"), FileForm::Compressed);
    p.setActiveIndex("NAME");
    const int piece = int(state.range(1));
    const QByteArray plain = p.plainStream();
    const QByteArray packed = LzhContainer::compressTable(plain);
    for (auto _ : state) {
        if (piece == 0)
            benchmark::DoNotOptimize(p.plainStream().size());
        else if (piece == 1)
            benchmark::DoNotOptimize(LzhContainer::compressTable(plain).size());
        else
            p.saveToFile(r.dir.filePath("scratch.bin"), FileForm::Plain);
    }
    state.SetLabel(piece == 0 ? "serialise" : piece == 1 ? "compress" : "serialise+safe write (plain)");
    state.counters["plain_KB"] = double(plain.size()) / 1024.0;
    state.counters["packed_KB"] = double(packed.size()) / 1024.0;
}
BENCHMARK(BM_PostPieces)->Args({100000, 0})->Args({100000, 1})->Args({100000, 2})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
