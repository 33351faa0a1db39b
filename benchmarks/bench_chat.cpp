// The chat thread with a long history: opening a 5,000-message thread (store
// merge, display list, first rows of the list), scrolling it one viewport at a
// time, and one message arriving from the hub (merge, sync, one row) compared
// with the same in a 50-message thread. Everything runs in process against a
// wire that answers at once, so only the application's own work is timed.

#include "core/http_transport.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "ui/views/chat/chat_thread/chat_thread_view.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/chat_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace {

// Puts a chat thread on screen with the real services and a memory transport: message() makes the
// JSON, MemoryTransport serves it as one history page, and Chat wires the services to that
// transport and opens the view. BM_OpenThread times open() itself, while the scroll and hub
// benchmarks open the thread first and time only the step they repeat. All three report manual
// time, so building services and JSON stays out of the figures. Chat resets and fills the
// process-wide locator, so two Chat objects must not live at the same time.
const QString kConversation = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001");
const QString kMe = QStringLiteral("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001");
const QString kOther = QStringLiteral("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2001");

// Everything that varies comes from i and startMs, so the same index gives the same message again
// and index n is one minute later than n - 1. BM_HubMessage relies on this to continue the history
// where the page ended.
core::Json message(int i, qint64 startMs)
{
    core::Json m = core::Json::object();
    // The index fills the last group as 12 decimal digits, so message 37 ends in 000000000037 and
    // each index has its own id.
    m["id"] = QStringLiteral("a0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
    m["conversationId"] = kConversation.toStdString();
    m["clientMessageId"] = "00000000-0000-0000-0000-000000000000";
    m["senderUserId"] = (i % 3 == 0 ? kMe : kOther).toStdString();
    m["senderName"] = i % 3 == 0 ? "Lucía Fernández" : "Martín Pereira";
    // The cut runs from 40 to 119 characters to vary row heights: i = 1 gives 40 + 37 = 77, and i
    // = 3 gives 40 + 111 % 80 = 71. A cut beyond the end of the text keeps all of it.
    m["text"] = QStringLiteral("Mensaje número %1 sobre el turno de la semana que viene, con algo de texto para que ocupe dos líneas a veces.")
                    .arg(i)
                    .left(40 + (i * 37) % 80)
                    .toStdString();
    // The qint64 cast keeps the product out of int range trouble, which would begin at i = 35,792.
    // Message 5000 lies 300,000,000 ms after startMs.
    m["creationTime"] = core::formatInstant(QDateTime::fromMSecsSinceEpoch(startMs + qint64(i) * 60'000, Qt::UTC)).toStdString();
    m["type"] = 0;
    m["seen"] = false;
    return m;
}

// Answers every chat request at once from memory: the conversation list and
// one page holding the whole history, written out before the clock starts so
// that only the program's own work is timed.
class MemoryTransport final : public core::Transport
{
public:
    int pageSize = 5000;
    qint64 startMs = 1'741'000'000'000LL;

    // The page is a snapshot: a later change to pageSize or startMs shows only after another call.
    void preparePage()
    {
        core::Json page = core::Json::array();
        for (int i = 0; i < pageSize; ++i)
            page.push_back(message(i, startMs));
        _page = core::dumpJson(page);
    }

    // Only the path and query choose the answer, so the host in the base address never matters.
    core::Task<core::TransportReply> send(core::TransportRequest request) override
    {
        core::TransportReply reply;
        reply.status = 200;
        reply.headers.set("Content-Type", "application/json");
        const QString path = request.url.path();
        core::Json body;
        if (path.endsWith(QStringLiteral("/conversations"))) {
            core::Json c = core::Json::object();
            c["id"] = kConversation.toStdString();
            c["counterpartUserId"] = kOther.toStdString();
            c["counterpartName"] = "Martín Pereira";
            c["reservationStart"] = "2030-01-01T13:00:00Z";
            c["reservationEnd"] = "2030-01-01T13:50:00Z";
            c["viewerIsProfessional"] = true;
            body = core::Json::array({c});
        } else if (path.endsWith(QStringLiteral("/messages")) && !request.url.query().contains(QStringLiteral("before"))
                   && !request.url.query().contains(QStringLiteral("after"))) {
            // Chat has already called preparePage(), so this builds the page only for a transport
            // used without that step.
            if (_page.isEmpty())
                preparePage();
            reply.body = _page;
            co_return reply;
        } else {
            // Requests for messages before or after a point land here too and get an empty list,
            // so the history is handed out once and paging finds nothing more.
            body = core::Json::array();
        }
        reply.body = core::dumpJson(body);
        co_return reply;
    }

private:
    QByteArray _page;
};

// Polls done() between slices of event processing of at most 5 ms. The condition is tested before
// the deadline, so one that already holds returns true without processing events.
template<class Pred>
bool spinUntil(Pred done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

core::Task<bool> noSession()
{
    co_return false;
}

core::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

// The services as start-up makes them, on the memory wire.
struct Chat {
    // The services refer to one another, so they are made from the bottom up: api, chatApi, state,
    // realtime. They go into the locator before open() creates the view.
    explicit Chat(int messages)
    {
        transport.pageSize = messages;
        transport.preparePage();
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        api = std::make_unique<ApiService>(QUrl(QStringLiteral("http://127.0.0.1:9/")), transport,
                                           core::defaultScheduler(), clock);
        auto *chatApi = new ChatApiService(*api, [] { return std::optional<QString>(kMe); });
        auto *state = new ChatStateService(*chatApi, core::defaultScheduler(), clock);
        ChatRealtimeService::Session session{[] { return noSession(); }, [] { return noToken(); }};
        auto *realtime = new ChatRealtimeService(QUrl(QStringLiteral("http://127.0.0.1:9/")), session, *state,
                                                 core::defaultScheduler());
        locator.replace<ChatApiService>(chatApi);
        locator.replace<ChatStateService>(state);
        locator.replace<ChatRealtimeService>(realtime);
        store = state;
    }
    // The view goes first, while the services it shows are still registered. The locator is
    // emptied next, and only then do the members api, transport and clock go, which those services
    // were built on.
    ~Chat()
    {
        view.reset();
        core::locator().reset();
    }

    // Opens the thread in its compact screen and waits for the first rows.
    void open()
    {
        view = std::make_unique<ChatThreadView>(std::nullopt, kConversation);
        view->resize(420, 760);
        view->show();
        // The thread counts as open once its conversation is known and loading has ended; the
        // second wait then lasts until the list has built a row. Both waits are part of the time
        // BM_OpenThread reports.
        spinUntil([&] { return view->viewModel()->conversation() && !view->viewModel()->isBusy(); });
        list = view->findChild<ChatListView *>();
        spinUntil([&] { return list && list->builtRowCount() > 0; });
    }

    // The clock and transport are declared before api because it is built on them; members are
    // destroyed in reverse order, so they outlive it.
    core::SystemClock clock;
    MemoryTransport transport;
    std::unique_ptr<ApiService> api;
    ChatStateService *store = nullptr;
    std::unique_ptr<ChatThreadView> view;
    ChatListView *list = nullptr;
};

void BM_OpenThread(benchmark::State &state)
{
    const int messages = int(state.range(0));
    for (auto _ : state) {
        // A new Chat for each iteration gives every opening an empty store. Its construction,
        // including writing the page, is over before the timer starts.
        Chat chat(messages);
        QElapsedTimer timer;
        timer.start();
        chat.open();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (chat.list->builtRowCount() > 60)
            state.SkipWithError("rows far from the viewport were built");
    }
}
BENCHMARK(BM_OpenThread)->Arg(5000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScrollOneViewport(benchmark::State &state)
{
    Chat chat(5000);
    chat.open();
    QScrollBar *bar = chat.list->verticalScrollBar();
    for (auto _ : state) {
        const int step = chat.list->viewport()->height();
        // With less than one step left above, the bar jumps back to the bottom before the timer
        // starts. At value 650 with a 700-pixel viewport, 650 - 700 is below zero, so the next
        // timed step starts from the maximum.
        if (bar->value() - step <= 0)
            bar->setValue(bar->maximum());
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() - step);
        // Runs the events the scroll has posted, so their work counts in this step's time.
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ScrollOneViewport)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// One message from the hub: store merge, display sync, one row inserted.
void BM_HubMessage(benchmark::State &state)
{
    const int messages = int(state.range(0));
    Chat chat(messages);
    chat.open();
    // The page holds indexes 0 to messages - 1, so the first incoming message has a new id and a
    // time one minute after the last one.
    int next = messages;
    for (auto _ : state) {
        const core::Json incoming = message(next++, chat.transport.startMs);
        const int before = chat.view->viewModel()->chatController()->size();
        QElapsedTimer timer;
        timer.start();
        chat.store->applyMessage(incoming);
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The list must grow by exactly one row, otherwise the time would describe a message that
        // was never shown.
        if (chat.view->viewModel()->chatController()->size() != before + 1)
            state.SkipWithError("the message did not reach the list");
    }
}
// The thread keeps growing during the 200 iterations, so the small case goes from 50 to 250
// messages and the large one from 5,000 to 5,200.
BENCHMARK(BM_HubMessage)->Arg(50)->Arg(5000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name while QApplication is being constructed, so it must be set before
    // that line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVORA_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
