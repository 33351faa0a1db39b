// Relayout of the account hub's and the booking settings' desktop pages while
// the window is dragged wider: 800 to 1600 px in 10 px steps, each step a
// resize followed by the layout pass and the repaint it triggers, as on
// screen. Reported per step, and as a ratio to an empty desktop page swept the
// same way in the same run (the cost of the window and the page frame alone).
// Target: under 4 ms a step. The CPU time of the thread is reported beside the
// wall time, which on a loaded machine also holds the waits for a core. The
// pages show the demo therapist's account, loaded from the stand-in back-end
// as the screens' tests load it.
//
// Each step gives the window a new back buffer. Whether the C library hands
// it back already mapped or as fresh pages the kernel has to fault in and
// clear depended on what else the heap held, so the same page measured
// anywhere between 5 and 19 ms a step from one run to the next. Large blocks
// are kept in the heap here, so every page reuses mapped memory and the steps
// measure the program's own layout and painting.
#include "support/account_rig.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/account/configuraciones/configuraciones_desktop_layout.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"
#include "ui/views/account/more/more_desktop_layout.h"
#include "ui/views/account/more/more_view_model.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/text_line.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <ctime>
#include <functional>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kFrom = 800;
constexpr int kTo = 1600;
constexpr int kStep = 10;
constexpr int kSteps = (kTo - kFrom) / kStep + 1;

// CPU time of this thread: on a machine shared with other work the wall
// time of a step also counts the time the thread waited for a core.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct StepCost {
    double wallNs = 0;
    double cpuNs = 0;
    double paints = 0; // paint events the page frame received, per step
};

// Counts the paint events one widget receives.
class PaintCount final : public QObject
{
public:
    explicit PaintCount(QObject *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Mean wall and CPU nanoseconds of one resize step over a whole sweep of `page`.
StepCost sweepNs(QWidget &page)
{
    auto *frame = page.findChild<DesktopPage *>();
    PaintCount count(frame ? static_cast<QObject *>(frame) : &page);
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = threadCpuNs();
    for (int width = kFrom; width <= kTo; width += kStep) {
        page.resize(width, 900);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    return {double(timer.nsecsElapsed()) / kSteps, double(threadCpuNs() - cpuStart) / kSteps,
            double(count.paints) / kSteps};
}

// A window holding an empty desktop page with a title, laid out like the
// account pages: the page frame follows the window's width.
std::unique_ptr<QWidget> emptyPage()
{
    auto page = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.children = {new TextLine(QStringLiteral("Tu cuenta"), AppTextStyles::title())}}));
    return page;
}

void sweep(benchmark::State &state, const std::function<QWidget *()> &make)
{
    std::unique_ptr<QWidget> page(make());
    std::unique_ptr<QWidget> baseline = emptyPage();
    page->show();
    baseline->show();
    // One sweep each first: the fonts' glyph caches and the kept layouts are
    // what a window dragged for a moment already has.
    sweepNs(*page);
    sweepNs(*baseline);
    StepCost pageCost;
    StepCost baselineCost;
    for (auto _ : state) {
        const StepCost sweep = sweepNs(*page);
        pageCost.wallNs += sweep.wallNs;
        pageCost.cpuNs += sweep.cpuNs;
        pageCost.paints += sweep.paints;
        state.PauseTiming();
        const StepCost empty = sweepNs(*baseline);
        baselineCost.wallNs += empty.wallNs;
        baselineCost.cpuNs += empty.cpuNs;
        baselineCost.paints += empty.paints;
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["ms_per_step"] = pageCost.wallNs / iterations / 1e6;
    state.counters["cpu_ms_per_step"] = pageCost.cpuNs / iterations / 1e6;
    state.counters["empty_page_ms_per_step"] = baselineCost.wallNs / iterations / 1e6;
    state.counters["empty_page_cpu_ms_per_step"] = baselineCost.cpuNs / iterations / 1e6;
    state.counters["ratio_to_empty_page"] = baselineCost.wallNs > 0 ? pageCost.wallNs / baselineCost.wallNs : 0;
    state.counters["cpu_ratio_to_empty_page"] = baselineCost.cpuNs > 0 ? pageCost.cpuNs / baselineCost.cpuNs : 0;
    state.counters["page_paints_per_step"] = pageCost.paints / iterations;
    state.counters["empty_page_paints_per_step"] = baselineCost.paints / iterations;
}

void BM_AccountHubDesktopResize(benchmark::State &state)
{
    testing_support::AccountRig rig;
    rig.app.window.hide();
    MoreViewModel vm;
    testing_support::runSync(vm.load());
    vm.loadVersion();
    sweep(state, [&vm] { return new MoreDesktopLayout(&vm); });
}

void BM_BookingSettingsDesktopResize(benchmark::State &state)
{
    testing_support::AccountRig rig;
    rig.app.window.hide();
    ConfiguracionesViewModel vm;
    testing_support::runSync(vm.load());
    sweep(state, [&vm] { return new ConfiguracionesDesktopLayout(&vm); });
}

} // namespace

BENCHMARK(BM_AccountHubDesktopResize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BookingSettingsDesktopResize)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // Back buffers stay in the heap once freed (see the top of this file).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
