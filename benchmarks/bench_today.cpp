// The home screen's desktop page with 50 sessions in the day and a chat store
// of 200 conversations: one store notification (a conversation's new message)
// updates the page in place, without building widgets again, against a plain
// repaint of the same page (a 1280 x 900 window).
#include "core/clock.h"
#include "core/http_transport.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_state_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/today/today/today_desktop_layout.h"
#include "ui/views/today/today/today_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>

#include <cstdio>

using models::ReservationDto;

namespace {

// Nothing goes out: the store is filled by hand.
class SilentTransport final : public core::Transport
{
public:
    core::Task<core::TransportReply> send(core::TransportRequest) override
    {
        core::TransportReply reply;
        // Requests made through this transport complete at once with a 404 and open no socket, so
        // the network adds no waiting to a measurement.
        reply.status = 404;
        co_return reply;
    }
};

// The ids depend on i alone, so calling this again with the same i describes the same conversation
// with another unread count and time. For i below 50, the reservation id also matches a session of
// the day that Page builds.
core::Json conversation(int i, int unread, qint64 atMs)
{
    core::Json c = core::Json::object();
    c["id"] = QStringLiteral("c-%1").arg(i).toStdString();
    c["reservationId"] = QStringLiteral("r-%1").arg(i).toStdString();
    c["counterpartUserId"] = QStringLiteral("u-%1").arg(i).toStdString();
    c["counterpartName"] = QStringLiteral("Paciente Número %1").arg(i).toStdString();
    c["lastMessagePreview"] = QStringLiteral("Hola, te escribo por el turno del jueves (%1)").arg(atMs % 1000).toStdString();
    c["lastMessageAt"] = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    c["unreadCount"] = unread;
    c["reservationStart"] = "2030-01-01T13:00:00Z";
    c["reservationEnd"] = "2030-01-01T13:50:00Z";
    c["viewerIsProfessional"] = true;
    return c;
}

struct Page {
    Page()
    {
        // The locator is shared by the whole process and each benchmark builds its own Page, so it
        // is reset before the services are created and again in the destructor.
        core::locator().reset();
        api = std::make_unique<ApiService>(QUrl(QStringLiteral("http://127.0.0.1:9/")), transport,
                                           core::defaultScheduler(), clock);
        chatApi = std::make_unique<ChatApiService>(*api, [] { return std::optional<QString>(QStringLiteral("me")); });
        store = std::make_unique<ChatStateService>(*chatApi, core::defaultScheduler(), clock);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Every fourth conversation starts with 2 unread messages, which makes 50 conversations
        // and 100 unread in all. The last messages are one minute apart, so number 0 is the newest
        // and number 199 is 199 minutes old.
        for (int i = 0; i < 200; ++i)
            store->applyConversation(conversation(i, i % 4 == 0 ? 2 : 0, now - qint64(i) * 60'000));

        TodayViewModel::Services services;
        services.chat = store.get();
        vm = std::make_unique<TodayViewModel>(services);
        // 50 sessions of 20 minutes through the clinic's day.
        const QDate today = ClinicTime::now().date();
        QList<ReservationDto> day;
        for (int i = 0; i < 50; ++i) {
            ReservationDto::Fields f;
            f.id = QStringLiteral("r-%1").arg(i);
            // Starts are 20 minutes apart from 06:00, and every fifth one is moved an hour later,
            // so the list is not in time order and some sessions coincide. Session 0 starts at
            // 07:00 but session 1 at 06:20; sessions 5 and 8 both start at 08:40.
            const core::Instant start =
                ClinicTime::instantFromWall(core::CivilDateTime(today, QTime(6, 0))).addSecs(qint64(i) * 20 * 60 + (i % 5 == 0 ? 3600 : 0));
            f.startDate = start.toQDateTimeUtc();
            f.endDate = start.addSecs(20 * 60).toQDateTimeUtc();
            f.ownerName = QStringLiteral("Paciente Número %1").arg(i);
            f.pacienteId = QStringLiteral("p-%1").arg(i);
            f.modality = models::Modality(i % 2);
            day.append(ReservationDto(f));
        }
        vm->applyDay(day, {}, {}, ClinicTime::nowUtc());
        page = std::make_unique<TodayDesktopLayout>(vm.get());
        page->resize(1280, 900);
        page->show();
        settle();
    }

    ~Page()
    {
        // The page was given a raw pointer to the view model, and the view model one to the store,
        // so they are destroyed from the outside in.
        page.reset();
        vm.reset();
        store.reset();
        core::locator().reset();
    }

    static void settle()
    {
        // Handling one event can post others, so several passes let the first show and layout
        // finish before a benchmark takes its starting values.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The clock and transport are declared before the services that use them, so they are
    // destroyed after them.
    core::SystemClock clock;
    SilentTransport transport;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<ChatApiService> chatApi;
    std::unique_ptr<ChatStateService> store;
    std::unique_ptr<TodayViewModel> vm;
    std::unique_ptr<TodayDesktopLayout> page;
};


// A new message in one conversation: the store notifies, the view model
// notifies on the next turn, the page updates its chat card and repaints.
void BM_TodayChatNotification(benchmark::State &state)
{
    Page p;
    // The count is taken after the page has settled, so building it the first time is not mistaken
    // for a rebuild.
    const int rebuilds = p.page->rebuildCount();
    qint64 at = QDateTime::currentMSecsSinceEpoch();
    int i = 0;
    for (auto _ : state) {
        // Each message is one second newer than the last, and the first is already newer than all
        // those the page was seeded with.
        at += 1000;
        p.store->applyConversation(conversation(i++ % 200, 3, at));
        QCoreApplication::sendPostedEvents();
        p.page->repaint();
    }
    // The check stays outside the timed loop, and one rebuild in any iteration is enough to mark
    // the whole run as failed.
    if (p.page->rebuildCount() != rebuilds)
        state.SkipWithError("a chat notification built widgets again");
}
BENCHMARK(BM_TodayChatNotification)->Unit(benchmark::kMicrosecond);

// The same notification up to the page's widgets being updated and laid out,
// without the paint.
void BM_TodayChatNotificationUpdateOnly(benchmark::State &state)
{
    Page p;
    const int rebuilds = p.page->rebuildCount();
    qint64 at = QDateTime::currentMSecsSinceEpoch();
    int i = 0;
    for (auto _ : state) {
        at += 1000;
        p.store->applyConversation(conversation(i++ % 200, 3, at));
        QCoreApplication::sendPostedEvents();
        // A null receiver means every object, and the event type limits this pass to layout
        // requests still waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (p.page->rebuildCount() != rebuilds)
        state.SkipWithError("a chat notification built widgets again");
}
BENCHMARK(BM_TodayChatNotificationUpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_TodayPlainRepaint(benchmark::State &state)
{
    Page p;
    // No data changes between iterations, so this is the cost of painting alone, to compare the
    // notification figures with.
    for (auto _ : state)
        p.page->repaint();
}
BENCHMARK(BM_TodayPlainRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before it. A value already in the environment is kept; an unset or empty one becomes
    // offscreen, which needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
