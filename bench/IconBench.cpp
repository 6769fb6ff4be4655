// What the artwork costs: the full icon export (every loose, template and icon-set image, encoded and
// written), and one large icon of each style drawn.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "Norlo/GUI/Identity/IconRenderer.h"

namespace {

void BM_IconExport(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            norlo::IconRenderer::writeAssets(dir.path().toStdString(), norlo::AppIconStyle::classic));
    }
}
BENCHMARK(BM_IconExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IconRender512(benchmark::State& state) {
    auto style = static_cast<norlo::AppIconStyle>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::IconRenderer::render(512, 2, style));
    }
    state.SetLabel(std::string(norlo::toString(style)));
}
BENCHMARK(BM_IconRender512)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The whole snapshot tool: both scheme passes of the catalogue, the icon sheet and the icon export. Rows
// whose views are not built yet cost only their "failed to render" line.
void BM_SnapshotRun(benchmark::State& state) {
    QTemporaryDir dir;
    // Views read the switch when they are built and draw their still state.
    qputenv("NORLO_SNAPSHOT", dir.path().toLocal8Bit());
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::Snapshot::run(dir.path().toStdString()));
    }
    qunsetenv("NORLO_SNAPSHOT");
}
BENCHMARK(BM_SnapshotRun)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
