// One libFuzzer target per reader: the build compiles this file once for each, naming the
// reader in MEDROVA_FUZZ_READER. An error message that is not the reader's own is a fault too.

#include "reader_harness.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace
{
const ReaderHarness::Reader* g_reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_reader = ReaderHarness::find(QStringLiteral(MEDROVA_FUZZ_READER));
    if (!g_reader) {
        std::fprintf(stderr, "no reader named %s\n", MEDROVA_FUZZ_READER);
        std::abort();
    }
    // Never destroyed: Qt's own statics may be gone by the time exit handlers run.
    if (g_reader->needsGui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(*argc, *argv);
    } else {
        new QCoreApplication(*argc, *argv);
    }
    ReaderHarness::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString error = g_reader->read(input);
    if (!error.isEmpty() && !ReaderHarness::isOwnError(*g_reader, error)) {
        std::fprintf(stderr, "%s ended in a message that is not its own: %s\n", g_reader->name,
                     qPrintable(error));
        std::abort();
    }
    return 0;
}
