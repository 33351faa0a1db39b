// The credits screen with 100 consumptions: building the desktop page once
// (view model, load, first layout) against one poll refresh that brings the
// same record, measured in the same run. The screen updates the widgets it
// has; an unchanged record touches nothing. Target: a refresh under 1 ms and
// under 5 % of the build.
#include "core/clock.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "platform/network_transport.h"
#include "services/account/creditos_api_service.h"
#include "services/account/cuenta_api_service.h"
#include "services/session/api_service.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_desktop_layout.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <memory>

namespace {

// The same balance on every call, answered at once.
class FixedCreditos final : public CreditosApiService
{
public:
    // The record is fixed at construction, so two polls can differ only if the screen itself
    // treats equal data as new.
    FixedCreditos(ApiService &api, models::MisCreditosDto record) : CreditosApiService(api), _record(std::move(record)) {}
    core::Task<models::MisCreditosDto> getMios() override
    {
        // A copy is returned and the member stays intact. Moving _record out here would leave the
        // next poll with an emptied record, which would no longer count as unchanged.
        auto record = _record;
        co_return record;
    }

private:
    models::MisCreditosDto _record;
};

models::MisCreditosDto hundredConsumptions()
{
    QList<models::ConsumoCreditosDto> consumos;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Integer division puts four entries on each day: i = 0 to 3 gives today, i = 7 gives one day
    // back, i = 99 gives 24 days back. Minutes cycle from 45 to 59, so i = 0 yields 45 / 60 = 0.75
    // credits.
    for (int i = 0; i < 100; ++i)
        consumos << models::ConsumoCreditosDto({.pacienteNombre = QStringLiteral("Paciente %1 Apellido").arg(i),
                                                .fecha = now.addDays(-i / 4),
                                                .minutos = 45 + i % 15,
                                                .creditos = (45 + i % 15) / 60.0});
    // The totals agree with each other: 37.5 left plus 62.5 used makes the 100 loaded.
    return models::MisCreditosDto({.saldo = 37.5,
                                   .consumidos = 62.5,
                                   .totalCargado = 100,
                                   .minutosSesion = 50,
                                   .creditosPorSemana = 3.3,
                                   .ultimosConsumos = consumos});
}

// Layout requests go first, then everything else that is queued. Handling one event can post
// another, so a single pass may leave work behind; four passes bound the wait without testing for
// an empty queue.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Members are destroyed in reverse order: page goes first and takes its child vm with it, while
// the scheduler that vm was given still exists. Keep scheduler declared above page.
struct Screen {
    Screen()
    {
        vm = new MiSuscripcionViewModel(&scheduler);
        page = std::make_unique<MiSuscripcionDesktopLayout>(vm);
        // The view model has to exist before the page that takes it, so it starts without a parent
        // and is handed to the page here. From then on vm is a borrowed pointer and must not be
        // deleted separately.
        vm->setParent(page.get());
        page->resize(1280, 900);
        page->show();
        auto load = vm->load();
        Q_UNUSED(load);
        settle();
    }
    core::QtScheduler scheduler;
    MiSuscripcionViewModel *vm = nullptr;
    std::unique_ptr<MiSuscripcionDesktopLayout> page;
};

// Each iteration builds a fresh Screen, times an idle settle() and then times one refresh. The
// counters come from these separate timers, and the refresh timer is read before the Screen is
// destroyed, so teardown is not in refresh_ms.
void BM_CreditsPollUnchanged(benchmark::State &state)
{
    double buildNs = 0;
    double refreshNs = 0;
    double idleNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer build;
        build.start();
        Screen screen;
        buildNs += double(build.nsecsElapsed());
        // What the event loop costs on this page when nothing happens, for comparison.
        QElapsedTimer idle;
        idle.start();
        settle();
        idleNs += double(idle.nsecsElapsed());
        state.ResumeTiming();
        QElapsedTimer refresh;
        refresh.start();
        auto poll = screen.vm->refresh();
        Q_UNUSED(poll);
        settle();
        refreshNs += double(refresh.nsecsElapsed());
    }
    const double iterations = double(state.iterations());
    // Totals in nanoseconds become milliseconds per iteration: 10,000,000 ns over 20 iterations is
    // 0.5 ms.
    state.counters["refresh_ms"] = refreshNs / iterations / 1e6;
    state.counters["idle_event_loop_ms"] = idleNs / iterations / 1e6;
    state.counters["build_ms"] = buildNs / iterations / 1e6;
    state.counters["refresh_share_of_build"] = buildNs > 0 ? refreshNs / buildNs : 0;
}

} // namespace

// The count is fixed because every iteration also builds a whole page outside the timed part,
// which the library would not take into account when choosing a count.
BENCHMARK(BM_CreditsPollUnchanged)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // Qt reads this variable while QApplication is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::loadAll();
    core::QtScheduler scheduler;
    core::SystemClock clock;
    platform::NetworkTransport transport(scheduler);
    ApiService api(QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock);
    // Services are registered before the first Screen is built, since Screen passes its view model
    // nothing but a scheduler.
    core::locator().replace<core::NavigationService>(new core::NavigationService);
    core::locator().replace<CreditosApiService>(new FixedCreditos(api, hundredConsumptions()));
    core::locator().replace<CuentaApiService>(new CuentaApiService(api));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The registered services were built on api, so the locator is emptied while api, transport
    // and scheduler are still alive.
    core::locator().reset();
    return 0;
}
