// The crash test at full length: a process posting patients into a register of 10,000 is
// killed 200 times at random moments (most of them while the register file is being
// rewritten); every start-up after a kill must find every post that had returned.

#include "crash_driver.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {
void BM_CrashRecovery(benchmark::State& state)
{
    CrashDriver::Result r;
    for (auto _ : state)
        r = CrashDriver::run(QStringLiteral(STORE_CRASH_CHILD), int(state.range(0)), 10000, 2026, 600);
    for (const QString& f : r.failures)
        std::fprintf(stderr, "%s\n", qPrintable(f));
    if (!r.failures.isEmpty())
        state.SkipWithError("a post that had returned was lost");
    state.counters["kills"] = r.kills;
    state.counters["during_rewrite"] = r.killedDuringRewrite;
    state.counters["posts_checked"] = double(r.postsChecked);
    state.counters["failures"] = double(r.failures.size());
}
BENCHMARK(BM_CrashRecovery)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
