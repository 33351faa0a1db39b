// Drag painting on the availability editor's desktop week grid: 7 days × 13
// hourly rows (08:00 to 20:00) with held and blocked cells among them, every
// reply served from memory so only our code is timed. A scripted drag of 50
// moves across editable cells; each move is the model update (setSlotAt), the
// in-place update of the cells the grid already has and the repaint of the
// grid into an image. Target: every move within 8 ms (half a 60 Hz frame).
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_transport.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/availability/disponibilidad/disponibilidad_desktop.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using core::Json;

namespace {

// Wednesday 11 March 2026, 10:20 in Montevideo.
constexpr qint64 kNowMicros = 1'773'235'200'000'000LL;
const QDate kMonday(2026, 3, 9);

class FixedClock final : public core::Clock
{
public:
    qint64 nowUtcMicros() const override { return kNowMicros; }
    qint64 monotonicMs() const override { return 0; }
};

// The week: every day 08:00 to 20:00, 09 to 18 offered; a held session every
// few cells (some of a series) and Friday's afternoon blocked.
QByteArray week()
{
    Json days = Json::array();
    for (int d = 0; d < 7; ++d) {
        Json items = Json::array();
        for (int hour = 8; hour <= 20; ++hour) {
            const bool held = (d * 13 + hour) % 5 == 0;
            const bool blocked = d == 4 && hour >= 15;
            char start[6];
            std::snprintf(start, sizeof start, "%02d:00", hour);
            items.push_back(Json{{"start", start},
                                 {"available", hour >= 9 && hour <= 18},
                                 {"blocked", blocked},
                                 {"reservedBy", held ? Json("Ana Sosa") : Json(nullptr)},
                                 {"recurring", held && hour % 2 == 0}});
        }
        days.push_back(Json{{"date", kMonday.addDays(d).toString(Qt::ISODate).toStdString()},
                            {"enabled", d != 6},
                            {"followsWeekly", true},
                            {"slots", items}});
    }
    return QByteArray::fromStdString(days.dump());
}

class MemoryTransport final : public core::Transport
{
public:
    core::Task<core::TransportReply> send(core::TransportRequest request) override
    {
        core::TransportReply reply;
        reply.status = 200;
        reply.headers.set("Content-Type", "application/json; charset=utf-8");
        reply.body = request.url.path().endsWith(QStringLiteral("/daily-availability")) ? week() : QByteArray("[]");
        co_return reply;
    }
};

void flush()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Page {
    Page()
    {
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        locator.replace<core::NavigationService>(new core::NavigationService);
        locator.replace<core::DialogService>(new core::DialogService);
        locator.replace<DesktopDialogService>(new DesktopDialogService);
        auto *booking = new BookingApiService(api);
        locator.replace<BookingApiService>(booking);
        locator.replace<StaffAgendaService>(new StaffAgendaService(*booking));
        model = new DisponibilidadViewModel;
        (void)model->load();
        flush();
        desktop = std::make_unique<DisponibilidadDesktop>(model);
        desktop->resize(1400, 1000);
        desktop->show();
        flush();
        image = QImage(desktop->grid()->size(), QImage::Format_ARGB32_Premultiplied);
        // The drag: a snake over the week's editable cells, 50 of them.
        const QStringList times = model->gridTimes();
        for (int d = 0; d < 7 && path.size() < 50; ++d)
            for (int r = 0; r < times.size() && path.size() < 50; ++r) {
                const QString time = times.at(d % 2 == 0 ? r : times.size() - 1 - r);
                const auto *slot = model->slotAt(kMonday.addDays(d), time);
                if (slot && !slot->reservedBy() && !slot->blocked())
                    path.push_back({kMonday.addDays(d), time});
            }
    }

    ~Page()
    {
        desktop.reset();
        model->dispose();
        delete model;
        core::locator().reset();
    }

    // One move of the drag: the model, the cells' update (the notification)
    // and the grid's repaint.
    void moveTo(std::size_t index, bool value)
    {
        const auto &[date, time] = path.at(index % path.size());
        model->setSlotAt(date, time, value);
        flush();
        desktop->grid()->render(&image);
    }

    MemoryTransport transport;
    core::QtScheduler scheduler;
    FixedClock clock;
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    DisponibilidadViewModel *model = nullptr;
    std::unique_ptr<DisponibilidadDesktop> desktop;
    QImage image;
    std::vector<std::pair<QDate, QString>> path;
};

void BM_DragMove(benchmark::State &state)
{
    Page page;
    std::size_t i = 0;
    bool value = false;
    for (auto _ : state) {
        page.moveTo(i++, value);
        if (i % page.path.size() == 0)
            value = !value;
    }
    state.counters["cells"] = double(page.path.size());
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVORA_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("halvora.*=false"));
    ClinicTime::ensureInitialized();
    static FixedClock clock;
    ClinicTime::setClock(&clock);
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The scripted drag itself, every move timed: its worst and median move.
    Page page;
    std::vector<double> moves;
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t i = 0; i < page.path.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            page.moveTo(i, pass % 2 == 1);
            moves.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    std::vector<double> sorted = moves;
    std::sort(sorted.begin(), sorted.end());
    std::printf("drag of %zu cells on a 7 x 13 grid, %zu moves: median %.2f ms, worst %.2f ms (target: every move within 8)\n",
                page.path.size(), moves.size(), sorted[sorted.size() / 2], sorted.back());
    return 0;
}
