// The patient portal with a long history, against the stand-in back-end in
// this process:
//
// - A patient with 500 past and 20 upcoming sessions: reading their list from
//   the reply's bytes, against a plain parse of the same bytes into a JSON
//   tree (target: at most twice as long); and building the desktop sessions
//   page with every row, until it is laid out and has painted its first frame
//   at 1280 x 800 (target: under 50 ms). Also reported: the list arriving on
//   the page already shown (as after its load; held to the same 50 ms) and
//   taking the page down.
// - A home with 50 upcoming sessions on the desktop: one more unread chat
//   message, until the chat card's pill and the top bar's badge show it and
//   have painted (target: under 1 ms). The page updates both in place: the
//   run fails if any widget of the page was destroyed or created.
//
// Times are CPU time of this process (wall time says little on a loaded
// machine); each figure is the median of its samples.
#include "models/patient_side/mis_sesiones_dto.h"
#include "support/portal_rig.h"
#include "support/widget_render.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patient_side/client_home/client_home_view.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"
#include "ui/views/patient_side/client_home/client_unread_pill.h"
#include "ui/views/patient_side/client_sessions/client_sessions_desktop.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/patient_side/client_bottom_nav_model.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

const QByteArray kSessionsPath = "/api/app/mis-sesion";

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// Delivers the posted notifications and layout requests, and the paints they
// ask for.
void settle()
{
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

nlohmann::ordered_json replyBody()
{
    nlohmann::ordered_json body;
    body["proximas"] = nlohmann::ordered_json::array();
    body["pasadas"] = nlohmann::ordered_json::array();
    const QDateTime base(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC);
    const auto item = [&](int days, int estado, int modalidad) {
        nlohmann::ordered_json one;
        one["inicioUtc"] = base.addDays(days).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
        one["finUtc"] = base.addDays(days).addSecs(50 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
        one["terapeutaNombre"] = "Lucía Fernández";
        one["estado"] = estado;
        one["modalidad"] = modalidad;
        return one;
    };
    for (int i = 1; i <= 20; ++i)
        body["proximas"].push_back(item(i * 7, i % 3 == 0 ? 1 : 2, i % 2));
    for (int i = 1; i <= 500; ++i)
        body["pasadas"].push_back(item(-i * 7, i % 5 == 0 ? 3 : 4, i % 2));
    return body;
}

QByteArray replyBytes()
{
    return QByteArray::fromStdString(replyBody().dump());
}

models::MisSesionesDto readList(const QByteArray &bytes)
{
    const std::optional<core::JsonDocument> document = core::JsonDocument::parse(bytes);
    return models::MisSesionesDto::fromJson(core::JsonReader(*document));
}

void BM_MisSesionesRead(benchmark::State &state)
{
    const QByteArray bytes = replyBytes();
    for (auto _ : state) {
        models::MisSesionesDto list = readList(bytes);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    // The two taken back to back on the same bytes, so that the machine's load
    // weighs on both alike: the read's median over the plain parse's.
    std::vector<double> reads;
    std::vector<double> parses;
    for (int i = 0; i < 101; ++i) {
        double start = cpuMs();
        models::MisSesionesDto list = readList(bytes);
        benchmark::DoNotOptimize(list);
        reads.push_back(cpuMs() - start);
        start = cpuMs();
        nlohmann::json tree = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(tree);
        parses.push_back(cpuMs() - start);
    }
    state.counters["read_over_plain_parse"] = median(reads) / median(parses);
}

void BM_PlainJsonParse(benchmark::State &state)
{
    const QByteArray bytes = replyBytes();
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The sessions page with the 520 sessions, at 1280 x 800: built from a view
// model that already holds them (loaded once over loopback) and settled until
// its first frame is painted; then the list arriving on the shown page (the
// view model telling it again, as after its load), until painted. Taking the
// page down is not timed.
void BM_SessionsDesktopPage(benchmark::State &state)
{
    PortalRig rig(QSize(1280, 800));
    rig.signIn(devdemo::patientEmail);
    rig.server.faults().replaceReplyNext(kSessionsPath, DevReply::json(replyBody()));
    ClientSessionsViewModel vm;
    runSync(vm.load());
    settle();
    if (vm.upcoming().size() != 20 || vm.past().size() != 500) {
        state.SkipWithError("the stand-in did not give the 520 sessions");
        return;
    }
    std::vector<double> builds;
    std::vector<double> arrivals;
    std::vector<double> teardowns;
    int rows = 0;
    int paints = 0;
    for (auto _ : state) {
        testing_support::PaintCounter counter(qApp);
        double start = cpuMs();
        auto page = std::make_unique<ClientSessionsDesktop>(&vm);
        page->resize(1280, 800);
        page->show();
        settle();
        builds.push_back(cpuMs() - start);
        // The benchmark's own time is the build's; the rest goes to counters.
        state.PauseTiming();
        paints = counter.paints();
        start = cpuMs();
        emit vm.changed();
        settle();
        arrivals.push_back(cpuMs() - start);
        rows = 0;
        for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("client-sessions-row")))
            rows += row->isVisibleTo(page.get()) ? 1 : 0;
        start = cpuMs();
        page.reset();
        settle();
        teardowns.push_back(cpuMs() - start);
        state.ResumeTiming();
    }
    if (rows != 520)
        state.SkipWithError("the page does not hold a row per session");
    state.counters["build_cpu_ms"] = median(builds);
    state.counters["arrival_cpu_ms"] = median(arrivals);
    state.counters["teardown_cpu_ms"] = median(teardowns);
    state.counters["rows"] = rows;
    state.counters["paints"] = paints;
}

models::ReservationDto reservation(int index, const QDateTime &start)
{
    models::ReservationDto::Fields f;
    f.id = QStringLiteral("bench-%1").arg(index);
    f.startDate = start;
    f.endDate = start.addSecs(50 * 60);
    f.status = models::ReservationStatus(index % 3 == 0 ? 1 : 2);
    f.modality = models::Modality(index % 2);
    return models::ReservationDto(f);
}

// The home on the desktop with 50 upcoming sessions; each step gives the
// chat store one more unread message, and is timed until the pill and the
// badge show the new count and the page has painted.
void BM_HomeUnreadChange(benchmark::State &state)
{
    PortalRig rig(QSize(1280, 800));
    rig.signInMartin();
    ClientHomeView view;
    view.resize(1280, 800);
    view.show();
    view.host()->refresh();
    if (!spinUntil([&] { return !view.viewModel()->busy(ClientHomeViewModel::contentKey()); })) {
        state.SkipWithError("the home did not load");
        return;
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(rig.time.nowUtcMs(), Qt::UTC);
    QList<models::ReservationDto> upcoming;
    for (int i = 0; i < 50; ++i)
        upcoming << reservation(i, now.addDays(i + 1));
    rig.flow->reservations = upcoming;
    const QString conversation = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001");
    const QString preview = QStringLiteral("Martín, te dejé el formulario de seguimiento para antes del jueves.");
    int unread = 1;
    rig.conversationWithUnread(conversation, unread, preview);
    auto *pill = view.findChild<ClientUnreadPill *>(QStringLiteral("client-home-unread"));
    QWidget *badge = view.findChild<QWidget *>(QStringLiteral("client-unread-badge"));
    if (!pill || !badge
        || !spinUntil([&] {
               return pill->count() == unread
                   && view.findChildren<QWidget *>(QStringLiteral("client-home-session-row")).size() == 49;
           })) {
        state.SkipWithError("the home does not show the 50 sessions and the unread pill");
        return;
    }
    settle();

    // Every widget of the page, watched: none may be destroyed or added.
    QList<QPointer<QWidget>> before;
    for (QWidget *widget : view.findChildren<QWidget *>())
        before << widget;
    const qsizetype widgetCount = before.size();

    std::vector<double> samples;
    testing_support::PaintCounter counter(qApp);
    bool shown = true;
    for (auto _ : state) {
        ++unread;
        const double start = cpuMs();
        rig.conversationWithUnread(conversation, unread, preview);
        settle();
        samples.push_back(cpuMs() - start);
        state.PauseTiming();
        const QString badgeText = ClientBottomNavModel::badgeText(unread);
        shown = shown && pill->count() == unread && badge->property("shownText").toString() == badgeText;
        state.ResumeTiming();
    }
    const bool kept = std::all_of(before.cbegin(), before.cend(), [](const QPointer<QWidget> &w) { return !w.isNull(); })
                      && view.findChildren<QWidget *>().size() == widgetCount;
    if (!shown)
        state.SkipWithError("the pill or the badge did not show a new count");
    else if (!kept)
        state.SkipWithError("an unread change rebuilt part of the home");
    state.counters["cpu_ms_median"] = median(samples);
    state.counters["paints_per_change"] = double(counter.paints()) / double(std::max<size_t>(1, samples.size()));
    state.counters["widgets"] = double(widgetCount);
}

} // namespace

BENCHMARK(BM_MisSesionesRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionsDesktopPage)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_HomeUnreadChange)->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
