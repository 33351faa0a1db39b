// A dense week on the desktop agenda: AgendaDesktop at 1280 × 800 in the week
// view with 200 appointments (sessions, pending requests and partial blocks
// overlapping three and four deep), every reply served from memory so only
// our code is timed. Measures a full paint (QWidget::render into a QImage at
// device pixel ratio 1 and 2), the same paint of an empty week, and a week
// switch (showNextDesktopRange to the frame the window paints). The theme is installed
// as the program installs it (Fusion with the style sheet), so the scroll
// bars and fields are the ones a person sees.
//
// After the Google Benchmark runs it prints each figure against its target,
// in CPU time of the whole process (Qt's fill threads included) so that other
// work on the machine does not count; the wall time stands beside it.
// HALVORA_BENCH_NO_SUMMARY=1 leaves the summary out (for profiling one run).
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_transport.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/agenda/agenda/agenda_desktop.h"
#include "ui/views/agenda/agenda/agenda_time_grid.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using core::Json;

namespace {

// Wednesday 11 March 2026, 10:20 in Montevideo.
constexpr qint64 kNowMicros = 1'773'235'200'000'000LL;
const QDate kMonday(2026, 3, 9);
constexpr int kAppointments = 200;

class FixedClock final : public core::Clock
{
public:
    qint64 nowUtcMicros() const override { return kNowMicros; }
    qint64 monotonicMs() const override { return 0; }
};

std::string instant(QDate day, int minute)
{
    const QDateTime at(day, QTime(minute / 60, minute % 60), QTimeZone("America/Montevideo"));
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

std::string guid(int seed)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "6a1e%04x-2a9c-4d3f-b%03x-%012x", seed & 0xffff, seed % 4096, seed * 7919);
    return buffer;
}

// Confirmed appointments (status 2) or pending requests (status 1) of the
// dense week: each day from 08:00, every 20 minutes a 50-minute box, so
// neighbours overlap three deep, with a longer one every few slots for four.
QByteArray reservations(bool dense, int status, int count, int seedBase)
{
    const char *names[] = {"Martín Pereira", "Ana Sosa", "Federico Giménez", "Carolina Benítez", "Santiago Olivera",
                           "Florencia Acosta", "Matías Cabrera", "Gimena Torres", "Nicolás Fagúndez", "Agustina Ferreira"};
    Json items = Json::array();
    if (dense) {
        for (int k = 0; k < count; ++k) {
            const QDate day = kMonday.addDays(k % 7);
            const int slot = k / 7;
            const int start = 8 * 60 + slot * 20 + (status == 1 ? 10 : 0);
            const int length = k % 5 == 0 ? 80 : 50;
            Json item;
            item["id"] = guid(seedBase + k);
            item["startUtc"] = instant(day, start);
            item["endUtc"] = instant(day, start + length);
            item["status"] = status;
            item["clientName"] = names[k % 10];
            item["pacienteId"] = guid(100000 + k % 40);
            item["number"] = 1 + k % 30;
            item["modality"] = k % 2;
            item["price"] = 2500.0;
            item["cadence"] = k % 4 == 0 ? 1 : 0;
            if (k % 4 == 0) {
                item["seriesWeekday"] = day.dayOfWeek();
                item["seriesId"] = guid(200000 + k % 40);
            }
            items.push_back(std::move(item));
        }
    }
    return QByteArray::fromStdString(items.dump());
}

QByteArray answerFor(const QString &path, bool dense)
{
    if (path.endsWith(QStringLiteral("/staff/me")))
        return R"({"professionalId":"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b4001","timeZoneId":"America/Montevideo","slotDurationMinutes":60})";
    if (path.endsWith(QStringLiteral("/booking-settings")))
        return R"({"bookingWindowDays":60})";
    if (path.endsWith(QStringLiteral("/staff/availability"))) {
        Json days = Json::array();
        for (int d = 0; d < 7; ++d)
            days.push_back(Json{{"dayOfWeek", d}, {"enabled", d != 0}, {"ranges", Json::array({Json{{"start", "09:00"}, {"end", "19:00"}}})}});
        return QByteArray::fromStdString(Json{{"slotDurationMinutes", 60}, {"days", days}}.dump());
    }
    if (path.endsWith(QStringLiteral("/staff/blocks"))) {
        Json blocks = Json::array();
        if (dense)
            for (int d = 0; d < 5; ++d)
                blocks.push_back(Json{{"groupId", guid(300000 + d)},
                                      {"startDate", kMonday.addDays(d).toString(Qt::ISODate).toStdString() + "T00:00:00"},
                                      {"endDate", kMonday.addDays(d).toString(Qt::ISODate).toStdString() + "T00:00:00"},
                                      {"fullDay", false},
                                      {"fromHHMM", "12:00"},
                                      {"toHHMM", "13:30"},
                                      {"reason", "Supervisión"}});
        return QByteArray::fromStdString(blocks.dump());
    }
    if (path.endsWith(QStringLiteral("/staff/agenda")))
        return reservations(dense, 2, kAppointments - 35 - 5, 0);
    if (path.endsWith(QStringLiteral("/pending-requests")))
        return reservations(dense, 1, 35, 5000);
    if (path.endsWith(QStringLiteral("/has-new-reservations")))
        return R"({"hasNewReservations":false,"checkedAtUtc":"2026-03-11T13:20:00"})";
    if (path.contains(QStringLiteral("/sesiones")))
        return R"({"totalCount":0,"items":[]})";
    return "[]";
}

class MemoryTransport final : public core::Transport
{
public:
    explicit MemoryTransport(bool dense) : _dense(dense) {}

    core::Task<core::TransportReply> send(core::TransportRequest request) override
    {
        core::TransportReply reply;
        reply.status = 200;
        reply.headers.set("Content-Type", "application/json; charset=utf-8");
        // Each answer is made once: writing the JSON is the server's work,
        // not ours.
        const QString path = request.url.path();
        auto found = _answers.find(path);
        if (found == _answers.end())
            found = _answers.insert(path, answerFor(path, _dense));
        reply.body = *found;
        co_return reply;
    }

private:
    bool _dense;
    QHash<QString, QByteArray> _answers;
};

// Counts the frames the window itself paints of a widget.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++frames;
        return false;
    }
};

// The services the agenda takes from the locator, over the memory wire.
struct Page {
    explicit Page(bool dense) : transport(dense)
    {
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        locator.replace<core::NavigationService>(new core::NavigationService);
        locator.replace<core::DialogService>(new core::DialogService);
        locator.replace<DesktopDialogService>(new DesktopDialogService);
        auto *booking = new BookingApiService(api);
        locator.replace<BookingApiService>(booking);
        locator.replace<StaffAgendaService>(new StaffAgendaService(*booking));
        locator.replace<SesionesApiService>(new SesionesApiService(api));
        locator.replace<PacientesApiService>(new PacientesApiService(api));
        model = new AgendaViewModel(&scheduler);
        settle(model->load());
        desktop = std::make_unique<AgendaDesktop>(model);
        desktop->resize(1280, 800);
        desktop->show();
        flush();
    }

    ~Page()
    {
        desktop.reset();
        model->dispose();
        delete model;
        core::locator().reset();
    }

    // The wire answers at once: the work completes inside the call, then the
    // coalesced notification is delivered.
    static void settle(core::Task<> task)
    {
        (void)task;
        flush();
    }
    static void flush()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QImage paint(double ratio) const
    {
        QImage image(QSize(1280, 800) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        desktop->render(&image);
        return image;
    }

    MemoryTransport transport;
    core::QtScheduler scheduler;
    FixedClock clock;
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    AgendaViewModel *model = nullptr;
    std::unique_ptr<AgendaDesktop> desktop;
};

void BM_PaintWeek(benchmark::State &state)
{
    const bool dense = state.range(0) != 0;
    const double ratio = double(state.range(1));
    Page page(dense);
    qsizetype boxes = 0;
    for (QDate d = kMonday; d < kMonday.addDays(7); d = d.addDays(1))
        boxes += page.model->sessionsOn(d).size() + page.model->requestsOn(d).size() + page.model->partialBlocksOn(d).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(page.paint(ratio));
    state.counters["boxes"] = double(boxes);
}
BENCHMARK(BM_PaintWeek)->ArgNames({"dense", "ratio"})->Args({0, 1})->Args({1, 1})->Args({0, 2})->Args({1, 2})->Unit(benchmark::kMillisecond);

// Alternately away from the dense week and back to it, to the frame the
// window paints (the page is a shown window: its own repaint is the frame a
// person waits for, and another render of the whole page would be a second).
void BM_WeekSwitch(benchmark::State &state)
{
    Page page(true);
    bool forward = true;
    for (auto _ : state) {
        Page::settle(forward ? page.model->showNextDesktopRange() : page.model->showPreviousDesktopRange());
        forward = !forward;
    }
}
BENCHMARK(BM_WeekSwitch)->Unit(benchmark::kMillisecond);

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double cpuNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The median CPU and wall time of `work` over `runs` runs.
struct Figure {
    double cpu = 0;
    double wall = 0;
};

template <class F>
Figure timeMs(F &&work, int runs)
{
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = cpuNowMs();
        work();
        cpu.push_back(cpuNowMs() - startCpu);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return {medianMs(cpu), medianMs(wall)};
}

void report(const char *what, Figure figure, double target)
{
    std::printf("%-40s %6.2f ms CPU (wall %6.2f)  target %4.1f  %s\n", what, figure.cpu, figure.wall, target,
                figure.cpu <= target ? "pass" : "MISS");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVORA_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    // The request log would be timed with the rest.
    QLoggingCategory::setFilterRules(QStringLiteral("halvora.*=false"));
    ClinicTime::ensureInitialized();
    static FixedClock clock;
    ClinicTime::setClock(&clock);
    AppFonts::loadAll();
    ThemeController theme(nullptr);
    theme.install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (qEnvironmentVariableIsSet("HALVORA_BENCH_NO_SUMMARY"))
        return 0;

    // The targets, medians of the same run: the dense week at ratio 1 and 2,
    // the empty week at both (the grid alone must stay well inside the
    // budget: half of it), and a switch into and out of the dense week.
    Figure empty1, empty2, dense1, dense2, toDense, toEmpty;
    {
        Page page(false);
        empty1 = timeMs([&] { benchmark::DoNotOptimize(page.paint(1)); }, 41);
        empty2 = timeMs([&] { benchmark::DoNotOptimize(page.paint(2)); }, 41);
    }
    {
        Page page(true);
        // A painting change should leave the pixels as they were: with
        // HALVORA_BENCH_DUMP set to a folder, the dense week is saved there at
        // both ratios for comparing two builds.
        if (const QByteArray dump = qgetenv("HALVORA_BENCH_DUMP"); !dump.isEmpty()) {
            page.paint(1).save(QString::fromLocal8Bit(dump) + QStringLiteral("/dense-week-1x.png"));
            page.paint(2).save(QString::fromLocal8Bit(dump) + QStringLiteral("/dense-week-2x.png"));
        }
        dense1 = timeMs([&] { benchmark::DoNotOptimize(page.paint(1)); }, 41);
        dense2 = timeMs([&] { benchmark::DoNotOptimize(page.paint(2)); }, 41);
        // Alternately out of the dense week and back into it, each to the
        // frame the window paints; every switch must have painted the grid.
        bool forward = true;
        std::vector<Figure> in, out;
        PaintCounter gridFrames(page.desktop->timeGrid()->grid());
        const auto step = [&] {
            Page::settle(forward ? page.model->showNextDesktopRange() : page.model->showPreviousDesktopRange());
        };
        for (int i = 0; i < 42; ++i) {
            const int before = gridFrames.frames;
            (forward ? out : in).push_back(timeMs(step, 1));
            if (gridFrames.frames == before)
                std::printf("week switch %d: the grid was not repainted\n", i);
            forward = !forward;
        }
        const auto median = [](const std::vector<Figure> &figures) {
            std::vector<double> cpu, wall;
            for (const Figure &f : figures) {
                cpu.push_back(f.cpu);
                wall.push_back(f.wall);
            }
            return Figure{medianMs(cpu), medianMs(wall)};
        };
        toDense = median(in);
        toEmpty = median(out);
        // Back in the dense week after the switches: the same frame again.
        if (const QByteArray dump = qgetenv("HALVORA_BENCH_DUMP"); !dump.isEmpty())
            page.paint(1).save(QString::fromLocal8Bit(dump) + QStringLiteral("/dense-week-switched-1x.png"));
    }
    std::printf("\nmedians of one run; load average when done:");
    if (double load[3]; getloadavg(load, 3) == 3)
        std::printf(" %.2f %.2f %.2f", load[0], load[1], load[2]);
    std::printf("\n");
    report("dense week (200 boxes), ratio 1", dense1, 8);
    report("dense week (200 boxes), ratio 2", dense2, 16);
    report("empty week, ratio 1", empty1, 4);
    report("empty week, ratio 2", empty2, 8);
    report("week switch into the dense week", toDense, 16);
    report("week switch out of the dense week", toEmpty, 16);
    return 0;
}
