// The repetition step with a year of appointments: a manual booking in
// series mode holding 5,000 appointments of its own; one rebuild of the
// repetition step and the fixed-sessions panel reads the free times of the
// first date, the taken series dates, the warning, the summary, the count of
// reserved dates and the end label of a weekly series. Target: under 1 ms a
// rebuild, so a tap on a chip never stutters.
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_client.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int appointmentCount = 5000;

// Every request answers an empty list: the model's own rows are set by hand.
class EmptyTransport final : public core::Transport
{
public:
    core::Task<core::TransportReply> send(core::TransportRequest) override
    {
        core::TransportReply reply;
        reply.status = 200;
        reply.headers.set("Content-Type", "application/json; charset=utf-8");
        reply.body = QByteArrayLiteral("[]");
        co_return reply;
    }
};

struct Rig {
    EmptyTransport transport;
    core::QtScheduler scheduler;
    core::SystemClock clock;
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    TurnoManualViewModel *model = nullptr;

    Rig()
    {
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        locator.replace<core::NavigationService>(new core::NavigationService);
        locator.replace<core::DialogService>(new core::DialogService);
        auto *booking = new BookingApiService(api);
        locator.replace<BookingApiService>(booking);
        locator.replace<StaffAgendaService>(new StaffAgendaService(*booking));
        locator.replace<PacientesApiService>(new PacientesApiService(api));
        TurnoManualViewModel::Params params;
        params.modoSerie = true;
        params.pacienteId = QStringLiteral("p-1");
        params.pacienteNombre = QStringLiteral("Martín Pereira");
        model = new TurnoManualViewModel(params);
        model->selectCadence(1);
        model->selectWeekday(TurnoManualViewModel::today().dayOfWeek());
        model->selectSlot(HorarioSlot{QStringLiteral("10:00"), QStringLiteral("10:50")});
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // A year of the practice from today: about fourteen appointments a day.
        QList<models::StaffAppointmentRow> rows;
        const QDate first = TurnoManualViewModel::today();
        for (int k = 0; k < appointmentCount; ++k) {
            models::StaffAppointmentRow::Fields row;
            row.id = QString::number(k);
            row.clientName = QStringLiteral("Paciente %1").arg(k % 60);
            row.date = first.addDays(k * 365 / appointmentCount);
            const int start = 9 * 60 + (k % 14) * 45;
            row.start = QStringLiteral("%1:%2").arg(start / 60, 2, 10, QLatin1Char('0')).arg(start % 60, 2, 10, QLatin1Char('0'));
            row.end = QStringLiteral("%1:%2").arg((start + 40) / 60, 2, 10, QLatin1Char('0')).arg((start + 40) % 60, 2, 10, QLatin1Char('0'));
            rows.append(models::StaffAppointmentRow(std::move(row)));
        }
        model->setAgendaRows(rows);
    }
    ~Rig()
    {
        delete model;
        core::locator().reset();
    }

    // What one rebuild of the repetition step and the panel reads.
    qsizetype rebuild() const
    {
        qsizetype sink = model->slotsOfDay().size();
        sink += model->collisionDates().size();
        sink += model->collisionWarningText().size();
        sink += model->serieResumen().size();
        sink += model->serieReservadas();
        sink += model->serieVenceLabel().size();
        return sink;
    }
};

void BM_SeriesRebuild(benchmark::State &state)
{
    Rig rig;
    qsizetype sink = 0;
    for (auto _ : state)
        sink += rig.rebuild();
    benchmark::DoNotOptimize(sink);
    state.counters["rows"] = double(rig.model->agendaRows().size());
    state.counters["taken"] = double(rig.model->collisionDates().size());
}
BENCHMARK(BM_SeriesRebuild)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Rig rig;
    std::vector<double> samples;
    for (int run = 0; run < 200; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig.rebuild());
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    std::printf("series rebuild with %d appointments: median %.3f ms, worst %.3f ms (target < 1 ms)\n",
                appointmentCount, samples[samples.size() / 2], samples.back());
    return 0;
}
