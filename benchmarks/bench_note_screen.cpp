// The note screen's desktop layout (1440 x 900) against the stand-in back-end
// in this process:
// - opening on a 65 KB draft whose 2,000-turn transcript is already loaded,
//   from the view's construction to its first painted frame;
// - during a generation with 200 reasoning steps and eight partial sections:
//   one hub event (the next reasoning step, then eight partial sections with
//   one of them grown) applied and painted, and the 1 s tick painted;
// - the yardstick: painting the same window again, whole and unchanged.
// "Painted" is what the window does on screen: the change is applied and the
// repaints it asked for are delivered (only what changed is drawn again).
// Each timed step reports its median ("median_ms") besides the mean, and the
// median CPU time of the UI thread ("cpu_median_ms"), which a loaded machine
// disturbs less than the wall clock.
#include "core/clock.h"
#include "core/http_interceptor.h"
#include "core/scheduler.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/notes/session_note/session_note_desktop.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/notes/note_text_view.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kTurns = 2000;
constexpr int kNoteBytes = 65 * 1024;
const QString kDraft = QStringLiteral("bench-draft");
const QString kLive = QStringLiteral("bench-live");

class Bearer final : public core::HttpInterceptor
{
public:
    explicit Bearer(QString token) : _token(std::move(token)) {}
    core::Task<core::HttpRequestStep> onRequest(core::HttpRequest request) override
    {
        request.headers.set("Authorization", "Bearer " + _token.toUtf8());
        co_return core::HttpRequestStep::next(std::move(request));
    }

private:
    QString _token;
};

// Real time, except the 1 s thinking tick, which the benchmark fires itself.
class TickScheduler final : public core::Scheduler
{
public:
    core::Task<> sleep(qint64 ms) override { return _real.sleep(ms); }
    core::TimerHandle once(qint64 ms, std::function<void()> fn) override { return _real.once(ms, std::move(fn)); }
    core::TimerHandle every(qint64 ms, std::function<void()> fn) override
    {
        if (ms != 1000)
            return _real.every(ms, std::move(fn));
        tick = std::move(fn);
        return {};
    }

    std::function<void()> tick;

private:
    core::QtScheduler _real;
};

// The system clock, moved on by whole seconds when the benchmark fires the tick.
class SteppingClock final : public core::Clock
{
public:
    qint64 nowUtcMicros() const override { return _real.nowUtcMicros() + _offsetMs * 1000; }
    qint64 monotonicMs() const override { return _real.monotonicMs() + _offsetMs; }
    void advance(qint64 ms) { _offsetMs += ms; }

private:
    core::SystemClock _real;
    qint64 _offsetMs = 0;
};

Json longTranscript()
{
    Json turnos = Json::array();
    for (int i = 0; i < kTurns; ++i) {
        Json t = Json::object();
        t["orden"] = i + 1;
        t["rol"] = i % 2 == 0 ? 1 : 2;
        t["hablante"] = i % 2 == 0 ? "h0" : "h1";
        t["inicioMs"] = qint64(i) * 6'000;
        t["finMs"] = qint64(i) * 6'000 + 5'500;
        t["texto"] = i % 2 == 0 ? "¿Qué pasó después de esa reunión, cuando volviste a tu casa y te quedaste solo?"
                                : "Me quedé repasando lo que dije, una y otra vez, y no me pude dormir hasta tarde.";
        turnos.push_back(t);
    }
    Json j = Json::object();
    j["estado"] = 4;
    j["textoCompleto"] = "";
    j["tramos"] = Json::array();
    j["turnos"] = turnos;
    return j;
}

// The demo draft with its sections grown until the note is about 65 KB.
Json bigDraft(const QString &sesionId)
{
    Json contenido = devnotes::demoDraftContent();
    Json nota = devnotes::demoNote(sesionId, 3, contenido, "2026-01-01T10:00:00.000Z", {});
    const std::string paragraph =
        "\n\nRefiere **insomnio de mantenimiento** y rumiación sobre el trabajo (ver 120). Dice: «no sirvo para "
        "esto» (ver 842). Se trabaja el registro de sueño y la exposición gradual a la reunión semanal (ver 1630).";
    int i = 0;
    while (nota.dump().size() < std::size_t(kNoteBytes)) {
        Json &secciones = nota["contenido"]["secciones"];
        secciones[i % secciones.size()]["cuerpo"] =
            secciones[i % secciones.size()]["cuerpo"].get<std::string>() + paragraph;
        ++i;
    }
    return nota;
}

struct Rig {
    SteppingClock clock;
    TickScheduler scheduler;
    DevServer server;
    std::unique_ptr<platform::NetworkTransport> wire;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SesionesApiService> sesiones;

    Rig()
    {
        server.listen();
        server.setRequestLogLimit(0);
        wire = std::make_unique<platform::NetworkTransport>(scheduler);
        api = std::make_unique<ApiService>(server.baseUrl(), *wire, scheduler, clock);
        const std::optional<DevUser> user = server.store().userById(QString::fromLatin1(devdemo::therapistId));
        const QStringList scopes{QStringLiteral("openid"), QStringLiteral("roles"), QStringLiteral("Mivano")};
        const QString token = server.tokens()
                                  .issue(*user, QStringLiteral("Mivano_App"), scopes, server.baseUrl().toString(),
                                         server.nowUtcMs())
                                  .accessToken;
        api->client().addInterceptor(std::make_unique<Bearer>(token));
        sesiones = std::make_unique<SesionesApiService>(*api);
        for (const QString &id : {kDraft, kLive}) {
            DevSesion s;
            s.id = id;
            s.terapeutaId = QString::fromLatin1(devdemo::therapistId);
            s.pacienteNombre = QStringLiteral("Lucía Benítez");
            s.estadoTranscripcion = 3;
            s.totalTramos = 200;
            s.duracionGrabadaSeg = 3 * 3600;
            s.numeroSesion = 12;
            s.transcripcion = longTranscript();
            s.nota = id == kDraft ? bigDraft(id) : devnotes::demoNote(id, 2, Json(), "2026-01-01T10:00:00.000Z", {});
            if (id == kLive)
                (*s.nota)["contenido"] = nullptr;
            server.sessions().add(s);
        }
    }

    std::unique_ptr<SessionNoteViewModel> model(const QString &id)
    {
        SessionNoteViewModel::Services s;
        s.sesiones = sesiones.get();
        s.scheduler = &scheduler;
        s.clock = &clock;
        auto m = std::make_unique<SessionNoteViewModel>(id, s);
        m->watchTranscription();
        const QDeadlineTimer deadline(20'000);
        while (!m->notaCargada() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m->cargarTranscripcion();
        while (m->turnos().size() < kTurns && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m;
    }
};

// `screen` in a desktop shell with its sidebar, 1440 x 900.
struct Window {
    DesktopShellScope root;

    explicit Window(QWidget *screen)
    {
        root.setHasSidebar(true);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        root.resize(1440, 900);
        root.show();
    }

    // Everything pending handled: the changes, their layouts and the
    // repaints they asked for.
    static void settle()
    {
        for (int pass = 0; pass < 2; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The yardstick: the whole window painted again, unchanged.
    void repaintWhole()
    {
        root.update();
        settle();
    }
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `step` per iteration by hand and reports the medians beside the mean,
// and the widgets painted per step.
template<typename Step>
void timed(benchmark::State &state, Step step)
{
    std::vector<double> ms;
    std::vector<double> cpu;
    testing_support::PaintCounter paints(qApp);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        step();
        cpu.push_back(threadCpuMs() - cpuStart);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["paints_per_step"] = double(paints.paints()) / double(std::max<std::size_t>(1, ms.size()));
}

// One open, to its first frame (a function of its own, so a profiler can
// count just this: valgrind --tool=callgrind --toggle-collect='*openToFirstFrame*').
[[gnu::noinline]] std::unique_ptr<Window> openToFirstFrame(SessionNoteViewModel *model)
{
    auto window = std::make_unique<Window>(new SessionNoteDesktop(model));
    Window::settle();
    return window;
}

void BM_OpenDraftToFirstFrame(benchmark::State &state)
{
    Rig rig;
    auto model = rig.model(kDraft);
    if (!model->nota() || model->turnos().size() != kTurns) {
        qWarning() << "draft" << model->nota().has_value() << "turns" << model->turnos().size();
        state.SkipWithError("the draft or its transcript did not load");
        return;
    }
    // The desktop layout alone (the screen would own the model): built, laid out and painted.
    std::vector<double> ms;
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        auto window = openToFirstFrame(model.get());
        cpu.push_back(threadCpuMs() - cpuStart);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        // The first frame has the note's texts at their laid-out heights.
        for (const NoteTextView *text : window->root.findChildren<NoteTextView *>())
            if (text->isVisible() && text->height() != text->heightForWidth(text->width())) {
                qWarning() << text->objectName() << text->width() << text->height()
                           << text->heightForWidth(text->width());
                state.SkipWithError("a note text was not at its height in the first frame");
                return;
            }
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window::settle();
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cpu_median_ms"] = median(cpu);
}
BENCHMARK(BM_OpenDraftToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_RepaintUnchangedDraft(benchmark::State &state)
{
    Rig rig;
    auto model = rig.model(kDraft);
    Window window(new SessionNoteDesktop(model.get()));
    Window::settle();
    // What follows the first frame (the rest of the transcript laid out) is done.
    for (const QDeadlineTimer rest(500); !rest.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Window::settle();
    timed(state, [&] { window.repaintWhole(); });
}
BENCHMARK(BM_RepaintUnchangedDraft)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// A generation 200 steps in, with eight partial sections on screen.
struct Live {
    Rig rig;
    std::unique_ptr<SessionNoteViewModel> owned = rig.model(kLive);
    // The screen takes the model over and follows its changes.
    SessionNoteViewModel *model = owned.get();
    std::unique_ptr<Window> window;
    QList<models::SeccionNotaDto> secciones;
    int orden = 0;

    Live()
    {
        window = std::make_unique<Window>(new SessionNoteView(owned.release()));
        for (int i = 0; i < 8; ++i)
            secciones.append(models::SeccionNotaDto({QString(QChar(u'A' + i)), QStringLiteral("Sección %1").arg(i + 1),
                                                     QStringLiteral("Texto de la sección en curso (ver %1).").arg(i + 3)}));
        model->onHubEvent(std::make_shared<NotaParcialEvent>(kLive, secciones));
        while (orden < 199)
            step();
        Window::settle();
    }

    void step()
    {
        models::RazonamientoPasoDto::Fields paso;
        paso.orden = ++orden;
        paso.texto = QStringLiteral("Revisando el turno %1#@Se compara con lo dicho antes en la sesión.").arg(orden);
        model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kLive, models::RazonamientoPasoDto(paso)));
    }

    void grow()
    {
        secciones[orden % 8] = models::SeccionNotaDto(
            {secciones[orden % 8].codigo(), secciones[orden % 8].titulo(),
             secciones[orden % 8].cuerpo() + QStringLiteral(" Sigue.")});
        ++orden;
        model->onHubEvent(std::make_shared<NotaParcialEvent>(kLive, secciones));
    }
};

void BM_HubReasoningStepPainted(benchmark::State &state)
{
    Live live;
    if (!live.model->nota() || !live.model->nota()->isGenerating()) {
        state.SkipWithError("the note is not being generated");
        return;
    }
    timed(state, [&] {
        live.step();
        Window::settle();
    });
}
BENCHMARK(BM_HubReasoningStepPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_HubPartialSectionsPainted(benchmark::State &state)
{
    Live live;
    timed(state, [&] {
        live.grow();
        Window::settle();
    });
}
BENCHMARK(BM_HubPartialSectionsPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_ThinkingTickPainted(benchmark::State &state)
{
    Live live;
    if (!live.rig.scheduler.tick) {
        state.SkipWithError("no 1 s tick is running");
        return;
    }
    timed(state, [&] {
        // A second later: the elapsed seconds change.
        live.rig.clock.advance(1000);
        live.rig.scheduler.tick();
        Window::settle();
    });
}
BENCHMARK(BM_ThinkingTickPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_RepaintUnchangedGeneration(benchmark::State &state)
{
    Live live;
    timed(state, [&] { live.window->repaintWhole(); });
}
BENCHMARK(BM_RepaintUnchangedGeneration)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVORA_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
