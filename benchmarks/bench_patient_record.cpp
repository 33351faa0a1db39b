// What the patient record costs on this machine, against the stand-in
// back-end in this process over loopback, for one patient with 300 sessions,
// each with a 3 KB note and three milestones (the record lists one page of
// 100 and asks their 100 notes at once):
// - `load` to the first painted frame of the desktop record (1440 x 900),
//   against the same GETs made bare (same concurrency, bodies read, nothing
//   decoded) in the same run;
// - one upload-queue notification: the overlay of the rows plus the desktop
//   timeline with its milestone rows;
// - "Ver …" expanding the timeline pane to the whole history: wall time from
//   the click until the event loop is idle again, the pane laid out and the
//   window painted, printed against its target.
#include "core/clock.h"
#include "core/http_interceptor.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "dev_server.h"
#include "dev_store.h"
#include "platform/network_transport.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/pending_uploads_source.h"
#include "services/session/api_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Opens the real patient record view on a local DevServer and times its load, its reaction to an
// upload notification and the unfolding of its pane. One shared Rig, built on first use, holds the
// server, the services, the upload queue and the seeded patient, while each Window puts a new view
// on top of it. Nothing blocks while waiting: spinUntil pumps the event loop until a condition
// holds, settle until the loop goes quiet. The expansion benchmark also leaves its totals in
// globals, which main prints after the run.
constexpr int kSessions = 300;

class Bearer final : public core::HttpInterceptor
{
public:
    explicit Bearer(QString token) : _token(std::move(token)) {}
    core::Task<core::HttpRequestStep> onRequest(core::HttpRequest request) override
    {
        // The request arrives by value, so the header goes on this coroutine's own copy, which
        // then moves on to the next step.
        request.headers.set("Authorization", "Bearer " + _token.toUtf8());
        co_return core::HttpRequestStep::next(std::move(request));
    }

private:
    QString _token;
};

// No upload on its way unless the benchmark says so.
class Uploads final : public QObject, public PendingUploadsSource
{
public:
    // Set directly by the benchmark; nothing is announced until notify() is called.
    QList<models::PendingSessionUpload> queue;
    QList<models::PendingSessionUpload> pendingSessions() const override { return queue; }
    std::optional<models::PendingSessionUpload> pendingForSesion(const QString &id) const override
    {
        for (const auto &upload : queue)
            if (upload.sesionId == id)
                return upload;
        return std::nullopt;
    }
    // With several uploads for one patient, the earliest in the queue wins; with none, the result
    // is empty.
    std::optional<models::PendingSessionUpload> pendingForPaciente(const QString &id) const override
    {
        for (const auto &upload : queue)
            if (upload.pacienteId == id)
                return upload;
        return std::nullopt;
    }
    // A listener goes with its context, as with the real queue: each run of
    // a benchmark opens a window of its own, and the earlier ones are gone.
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) override
    {
        _listeners.append({QPointer<QObject>(context), std::move(onChange)});
        // The returned connection is empty, so disconnecting it does nothing. A listener ends only
        // when its context is destroyed.
        return {};
    }
    void notify()
    {
        // Dead contexts are dropped before any callback runs, since a callback may still point at
        // its destroyed window. The loop then walks the list itself, so a callback must not
        // subscribe from inside it.
        _listeners.removeIf([](const Listener &listener) { return listener.context.isNull(); });
        for (const Listener &listener : std::as_const(_listeners))
            listener.onChange();
    }

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> onChange;
    };
    QList<Listener> _listeners;
};

// Returns true as soon as the condition holds, testing it before the first event pass, and false
// once the time is up. It polls without sleeping, so a finished load is noticed with little delay.
template<typename Pred>
bool spinUntil(Pred done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Wall time on a monotonic clock, so waits for the network count and changes to the system clock
// do not.
double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Member order matters. Destruction runs in reverse, so the services go before the ApiService they
// were built on, that before the transport, and the transport before the server.
struct Rig {
    core::SystemClock clock;
    core::QtScheduler scheduler;
    DevServer server;
    std::unique_ptr<platform::NetworkTransport> wire;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PacientesApiService> pacientes;
    std::unique_ptr<SesionesApiService> sesiones;
    std::unique_ptr<PlantillasNotaApiService> plantillas;
    std::unique_ptr<MarcosTerapeuticosApiService> marcos;
    std::unique_ptr<FormulariosAdmisionService> formularios;
    std::unique_ptr<BookingApiService> booking;
    core::NavigationService navigation;
    Uploads uploads;
    QString token;
    QString pacienteId;

    Rig()
    {
        server.listen();
        server.setRequestLogLimit(0);
        wire = std::make_unique<platform::NetworkTransport>(scheduler);
        api = std::make_unique<ApiService>(server.baseUrl(), *wire, scheduler, clock);
        // The store must already hold this demo user, because the token below is issued for it.
        const std::optional<DevUser> user = server.store().userById(QString::fromLatin1(devdemo::therapistId));
        const QStringList scopes{QStringLiteral("openid"), QStringLiteral("roles"), QStringLiteral("Mivano")};
        // Issued directly by the server's own token store, with no login round trip. It is kept as
        // a member because bareLoad sends it without going through the interceptor.
        token = server.tokens()
                    .issue(*user, QStringLiteral("Mivano_App"), scopes, server.baseUrl().toString(), server.nowUtcMs())
                    .accessToken;
        api->client().addInterceptor(std::make_unique<Bearer>(token));
        pacientes = std::make_unique<PacientesApiService>(*api);
        sesiones = std::make_unique<SesionesApiService>(*api);
        plantillas = std::make_unique<PlantillasNotaApiService>(*api);
        marcos = std::make_unique<MarcosTerapeuticosApiService>(*api);
        formularios = std::make_unique<FormulariosAdmisionService>(*api);
        booking = std::make_unique<BookingApiService>(*api);
        pacienteId = server.store().seedLongHistory(DevPaciente{}, kSessions).id;
    }

    // Hands out plain pointers while the Rig keeps ownership. The Rig is static, so the services
    // outlast every window opened by a benchmark.
    PatientDetailViewModel::Services services()
    {
        PatientDetailViewModel::Services s;
        s.pacientes = pacientes.get();
        s.plantillas = plantillas.get();
        s.marcos = marcos.get();
        s.sesiones = sesiones.get();
        s.formularios = formularios.get();
        s.uploads = &uploads;
        s.navigation = &navigation;
        s.booking = booking.get();
        s.snackbar = [](const QString &) {};
        return s;
    }

    // The record's GETs made bare: the patient and the page of sessions one
    // after the other, every note at once, then the three lists in turn.
    void bareLoad()
    {
        // A new manager for each call, so no open connection is carried over from an earlier bare
        // run.
        QNetworkAccessManager manager;
        // Paths are appended without a leading slash, so the base URL has to end in one.
        const QString base = server.baseUrl().toString();
        auto get = [&](const QString &path) {
            QNetworkRequest request(QUrl(base + path));
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            return manager.get(request);
        };
        auto wait = [](QNetworkReply *reply) {
            spinUntil([reply] { return reply->isFinished(); });
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            return body;
        };
        wait(get(QStringLiteral("api/app/pacientes/") + pacienteId));
        const QByteArray page =
            wait(get(QStringLiteral("api/app/sesiones?PacienteId=") + pacienteId + QStringLiteral("&MaxResultCount=100")));
        Q_UNUSED(page);
        QList<QNetworkReply *> notes;
        int listed = 0;
        // The note ids come from the server's store rather than from the page just read, which
        // keeps decoding out of the bare time. Of the 300 seeded sessions the first 100 are asked
        // for and the rest are passed over, matching MaxResultCount above.
        for (const DevSesion &sesion : server.sessions().all()) {
            if (sesion.pacienteId != pacienteId || listed == 100)
                continue;
            ++listed;
            notes.append(get(QStringLiteral("api/app/nota-clinica/") + sesion.id));
        }
        // All the note requests were started before this first wait, so they overlap, and waiting
        // for them in turn does not serialise them.
        for (QNetworkReply *reply : notes)
            wait(reply);
        wait(get(QStringLiteral("api/app/plantillas-nota")));
        wait(get(QStringLiteral("api/app/marcos-terapeuticos")));
        wait(get(QStringLiteral("api/app/respuesta-formulario-admision/by-paciente/") + pacienteId));
    }
};

// Built on the first call, which must come after main has created the QApplication, and then
// reused, so the history is seeded only once.
Rig &rig()
{
    static Rig instance;
    return instance;
}

// Declared as a local, it takes the layout and the view down with it, since both end up as
// children of scope. The view stays null until open() is called.
struct Window {
    DesktopShellScope scope;
    PatientDetailView *view = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(&scope);
        layout->setContentsMargins(0, 0, 0, 0);
        scope.setHasSidebar(true);
        scope.resize(1440, 900);
    }
    void open()
    {
        view = new PatientDetailView(new PatientDetailViewModel(rig().pacienteId, 0, rig().services()));
        scope.layout()->addWidget(view);
        scope.show();
        // The name is checked along with the busy flag, because not being busy would also be true
        // of a load that has not started.
        spinUntil([this] {
            const PatientDetailViewModel *vm = view->viewModel();
            return !vm->nombreCompleto().isEmpty() && !vm->busy(PatientDetailViewModel::contentKey);
        });
        QCoreApplication::processEvents();
        // Grabbing renders the whole window into a pixmap, so a full paint is included in the time
        // even if no paint event has arrived yet.
        scope.grab();
    }
};

void BM_LoadToFirstFrame(benchmark::State &state)
{
    // Builds the rig ahead of the loop, so that starting the server and seeding do not land in the
    // first load.
    rig();
    double bare = 0;
    double loads = 0;
    int runs = 0;
    for (auto _ : state) {
        Window window;
        // Only open() is reported as the iteration's time. Building and destroying the window, and
        // the bare run below, stay out of it.
        const double seconds = secondsOf([&] { window.open(); });
        state.SetIterationTime(seconds);
        loads += seconds;
        // Made right after each load, so both sides of the ratio see similar conditions on the
        // machine.
        bare += secondsOf([] { rig().bareLoad(); });
        ++runs;
    }
    state.counters["bare_ms"] = bare / runs * 1000;
    // Both sums cover the same number of runs, so their ratio equals that of the means: 0.6 s of
    // loads over 0.2 s bare gives 3.
    state.counters["ratio_to_bare"] = bare > 0 ? loads / bare : 0;
}
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The window is opened once, outside the loop. The library may call this function several times
// while it settles on an iteration count, and each call opens its own window on the shared rig.
void BM_UploadNotification(benchmark::State &state)
{
    Window window;
    window.open();
    PatientDetailViewModel *vm = window.view->viewModel();
    // Ties the upload to a session the timeline shows. The timeline must not be empty, and its
    // first item must carry a sesionId.
    const QString first = *vm->timeline().first().sesionId;
    models::PendingSessionUpload upload;
    upload.sesionId = first;
    upload.pacienteId = rig().pacienteId;
    upload.totalTramos = 50;
    int milestones = 0;
    for (auto _ : state) {
        // Changes the progress on every iteration and keeps it below totalTramos: 48 becomes 49,
        // then 0. No notification repeats the state of the one before.
        upload.tramosEnviados = (upload.tramosEnviados + 1) % 50;
        // The queue is replaced first because notify() passes no data, so a listener that reads
        // the source has to find the new state there.
        rig().uploads.queue = {upload};
        rig().uploads.notify();
        const QList<models::TimelineItem> rows = vm->desktopTimeline();
        milestones = int(rows.size());
        benchmark::DoNotOptimize(rows);
    }
    // The queue belongs to the shared rig, so it is emptied for the benchmarks that follow.
    rig().uploads.queue.clear();
    state.counters["desktop_rows"] = milestones;
}
BENCHMARK(BM_UploadNotification)->Unit(benchmark::kMicrosecond);

// Paints of the window's widgets, counted from the moment it is armed.
class PaintWatch final : public QObject
{
public:
    // Installed on the application, the filter sees the events of every widget without being
    // attached to each one.
    explicit PaintWatch(QWidget *window) : _window(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Comparing window() counts the paints of all widgets inside the watched window and leaves
        // out other windows. The count is of paint events per widget, not of frames.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == _window)
            ++paints;
        // The event is only observed; returning true would stop the widget from painting.
        return false;
    }

private:
    QWidget *_window;
};

// Runs the event loop until it has nothing left to do (layout requests,
// updates, the paint they end in).
void settle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // Ends after three passes in a row that handled nothing, as one pass may post work for the
    // next. Passes that are busy, quiet, busy, quiet, quiet, quiet end it at the sixth. A timer
    // that is not yet due is not waited for, and there is no time limit, so steadily repeating
    // work would keep it running.
    for (int quiet = 0; quiet < 3;) {
        QCoreApplication::sendPostedEvents();
        quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
    }
}

constexpr double kExpandTargetMs = 150;
// These three gather every measured expansion for the summary in main, since the benchmark's
// counters keep only the last iteration's values.
double slowestExpandMs = 0;
double totalExpandMs = 0;
int expandRuns = 0;

// What a person waits for after clicking "Ver …": the pane laid out with the
// whole history and the window painted again, in wall time with the event
// loop running as in the program (the row is scrolled into view first, as a
// person scrolls to it).
void BM_ExpandPaneToWholeHistory(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Window window;
        window.open();
        auto *more = window.view->findChild<TapSurface *>(QStringLiteral("patient-pane-more"));
        auto *list = window.view->findChild<QWidget *>(QStringLiteral("patient-pane-list"));
        // A hidden row would mean there is nothing left to unfold, so the expansion could not be
        // measured.
        if (!more || !list || !more->isVisible()) {
            state.SkipWithError("the record shows no \"Ver …\" row");
            break;
        }
        // Climbs to the nearest enclosing scroll area and stops there, leaving any outer one
        // alone.
        for (QWidget *parent = more->parentWidget(); parent; parent = parent->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                scroll->ensureWidgetVisible(more, 0, 100);
                break;
            }
        // Lets the scrolling and what remains of the load finish painting before the watch is
        // armed, so that only paints caused by the tap are counted.
        settle();
        // Direct children only, so that the widgets nested inside a row are not taken for rows.
        const qsizetype shownBefore = list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
        PaintWatch watch(&window.scope);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        more->tap();
        settle();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // With manual timing this value, in seconds, is what gets reported; the pauses only keep
        // the setup out of the library's own clocks.
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        // Checked after the clock has stopped. The list needs at least one direct child per
        // timeline row; more are accepted, as it may hold other widgets too.
        const qsizetype rows = window.view->viewModel()->desktopTimeline().size();
        const qsizetype shown = list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
        if (watch.paints == 0)
            state.SkipWithError("the window was not painted again");
        else if (more->isVisible() || shown < rows)
            state.SkipWithError("the pane did not unfold to the whole history");
        state.counters["rows_before"] = double(shownBefore);
        state.counters["rows_after"] = double(shown);
        state.counters["paints"] = watch.paints;
        state.counters["of_target"] = ms / kExpandTargetMs;
        slowestExpandMs = std::max(slowestExpandMs, ms);
        totalExpandMs += ms;
        ++expandRuns;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandPaneToWholeHistory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept, and offscreen is the default. It has to be set
    // before QApplication is constructed, which is when the platform plugin is loaded.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is unknown and ends the
    // run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // No expansion is recorded when a filter leaves that benchmark out, and the mean would then
    // divide by zero.
    if (expandRuns > 0) {
        const double mean = totalExpandMs / expandRuns;
        std::printf("\n\"Ver …\" to the whole history, laid out and painted (wall time):\n");
        // With the target at 150, a slowest run of 140 prints "met", a slowest of 170 with a mean
        // of 145 prints "met on the mean", and a mean of 150 or more prints "MISSED". The verdict
        // does not affect the exit code.
        std::printf("  mean %.1f ms, slowest %.1f ms, target < %g ms: %.2fx of target (slowest %.2fx), %s\n", mean,
                    slowestExpandMs, kExpandTargetMs, mean / kExpandTargetMs, slowestExpandMs / kExpandTargetMs,
                    slowestExpandMs < kExpandTargetMs ? "met" : mean < kExpandTargetMs ? "met on the mean" : "MISSED");
    }
    return 0;
}
