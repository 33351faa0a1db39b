// "MessageCreated" per second from the stand-in's chat hub on loopback into
// the chat store (ChatRealtimeService reading each event, ChatStateService
// merging it), and the same burst received by the official SignalR JavaScript
// client from the same server process, in the same run. The last line gives
// the ratio of the two.
#include "core/clock.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "platform/network_transport.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"
#include "services/session/api_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

namespace {

// Starts the devserver as a child process, logs in, and lets two clients each receive kRounds
// bursts of kMessages messages from it. main fills g_base, g_token and g_network before any
// benchmark runs, since post() and both benchmarks read them. The store benchmark runs in this
// process and times each burst itself, while the JavaScript client runs in a separate process and
// reports its own times. Both add to a global Rate, from which main prints the speeds and their
// ratio at the end.
constexpr int kMessages = 2000;
constexpr int kRounds = 10;
const char kConversation[] = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001";

QString g_base;
QString g_token;
QNetworkAccessManager *g_network = nullptr;

// Sums messages and seconds over the rounds, so the speed is weighted by time: 2,000 messages in
// 0.5 s and 2,000 in 1 s give 4,000 / 1.5, about 2,667 per second, not the mean of 3,000. With no
// rounds recorded it is 0.
struct Rate {
    double messages = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? messages / seconds : 0; }
};
Rate g_storeRate;
Rate g_jsRate;

// Benchmark plumbing, not product code: waiting in a local loop is fine here.
template <class Pred>
bool spinUntil(Pred done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets plain code wait for a coroutine by running the event loop until it ends. It returns the
// result, rethrows the coroutine's exception, or throws "timed out" after spinUntil's 30 seconds.
template <class T>
T await(core::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    // The runner gets pointers to the locals above and sets the flag last, after the value or the
    // error is stored, so a true flag means one of the two is there.
    auto runner = [](core::Task<T> inner, std::optional<T> *out, std::exception_ptr *err, bool *flag) -> core::Task<> {
        try {
            out->emplace(co_await std::move(inner));
        } catch (...) {
            *err = std::current_exception();
        }
        *flag = true;
    };
    runner(std::move(task), &value, &error, &finished);
    if (!spinUntil([&] { return finished; }))
        throw std::runtime_error("timed out");
    // The error has to be checked first, because value is empty when the task threw.
    if (error)
        std::rethrow_exception(error);
    return *value;
}

// await() keeps its result in a std::optional, which cannot hold void, so the task is wrapped in
// one that returns a dummy int.
void awaitVoid(core::Task<> task)
{
    auto wrap = [](core::Task<> inner) -> core::Task<int> {
        co_await std::move(inner);
        co_return 0;
    };
    await(wrap(std::move(task)));
}

// Sends a POST, waits for it in the event loop and returns the HTTP status, or 0 when no status
// was received. Paths are passed without a leading slash and joined directly to g_base, which
// therefore has to end with one.
int post(const QString &pathAndQuery, const QByteArray &body = {}, const QByteArray &contentType = {})
{
    QNetworkRequest request(QUrl(g_base + pathAndQuery));
    if (!g_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = g_network->post(request, body);
    spinUntil([&] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The form content type marks the login request: only its answer is read for a token, which
    // later calls then send as the bearer header.
    if (contentType == "application/x-www-form-urlencoded") {
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        g_token = answer.value(QStringLiteral("access_token")).toString();
    }
    reply->deleteLater();
    return status;
}

core::Task<bool> hasSession()
{
    co_return true;
}

core::Task<std::optional<QString>> fixedOptionalToken()
{
    co_return QString(g_token);
}

// Asks the server to create kMessages messages in the conversation. post() runs the event loop
// while it waits, so hub events can already reach the store before this returns.
void burst()
{
    // The body is empty, and the text/plain type keeps post() from treating the reply as a login
    // answer and replacing g_token.
    const int status = post(QStringLiteral("dev/chat/%1/burst?count=%2").arg(QLatin1String(kConversation)).arg(kMessages),
                            QByteArray(), "text/plain");
    if (status != 204)
        throw std::runtime_error("burst refused with status " + std::to_string(status));
}

void BM_ChatStoreMessageCreated(benchmark::State &state)
{
    // Each object is built on references to earlier ones, so this order matters; on return they
    // are destroyed in reverse, the hub first.
    core::SystemClock clock;
    platform::NetworkTransport transport(core::defaultScheduler());
    ApiService api(QUrl(g_base), transport, core::defaultScheduler(), clock);
    ChatApiService chatApi(api, [] { return std::optional<QString>(QStringLiteral("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001")); });
    ChatStateService store(chatApi, core::defaultScheduler(), clock);
    ChatRealtimeService::Session session{[] { return hasSession(); }, [] { return fixedOptionalToken(); }};
    ChatRealtimeService hub(QUrl(g_base), session, store, core::defaultScheduler());
    awaitVoid(hub.connect());
    if (!hub.isConnected()) {
        state.SkipWithError("the chat hub did not connect");
        return;
    }
    const QString conversation = QString::fromLatin1(kConversation);
    for (auto _ : state) {
        // Emptying the store makes every round count from zero; otherwise the wait below would see
        // the previous round's messages. The hub connection itself is kept for all rounds.
        store.clear();
        store.setHubConnected(true);
        // The clock starts before the request, so a round covers the POST, the server's sending
        // and the merge into the store.
        QElapsedTimer timer;
        timer.start();
        burst();
        // The count must be exactly kMessages: a missing message ends in the 30 second timeout
        // rather than in a flattering time.
        if (!spinUntil([&] { return store.messagesOf(conversation).size() == kMessages; })) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // Reached only by complete rounds, so a failed one leaves the printed rate alone.
        g_storeRate.messages += kMessages;
        g_storeRate.seconds += seconds;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    awaitVoid(hub.disconnect());
}
BENCHMARK(BM_ChatStoreMessageCreated)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// The script plays all its rounds before the benchmark loop begins; the loop only replays the
// seconds it reported, one per iteration.
void BM_OfficialJsClientMessageCreated(benchmark::State &state)
{
    QProcess node;
    // Keeping the channels apart leaves standard output for the result, while standard error is
    // kept to be printed on failure.
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.start(QStringLiteral(HALVORA_CONFORMANCE_DIR "/run_conformance.sh"),
               {QStringLiteral(HALVORA_NODE_WORKDIR), QStringLiteral("chat_throughput.mjs"), g_base, g_token,
                QString::fromLatin1(kConversation), QString::number(kMessages), QString::number(kRounds)});
    node.waitForStarted();
    // The limit of 300,000 ms, five minutes, covers the whole script with all its rounds, not a
    // single burst.
    spinUntil([&] { return node.state() == QProcess::NotRunning; }, 300000);
    const QList<QByteArray> lines = node.readAllStandardOutput().trimmed().split('\n');
    if (node.exitCode() == 77) {
        state.SkipWithError("Node.js is not installed");
        return;
    }
    // Only the last output line is parsed as the result, so the script may print other lines
    // before it.
    const QJsonObject result = QJsonDocument::fromJson(lines.isEmpty() ? QByteArray() : lines.last()).object();
    const QJsonArray seconds = result.value(QStringLiteral("seconds")).toArray();
    // There must be one time per iteration, since the loop below indexes the array from 0 to
    // kRounds - 1.
    if (node.exitCode() != 0 || seconds.size() != kRounds) {
        std::fprintf(stderr, "%s\n", node.readAllStandardError().constData());
        state.SkipWithError("the JavaScript client did not finish");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const double s = seconds.at(round++).toDouble();
        state.SetIterationTime(s);
        g_jsRate.messages += kMessages;
        g_jsRate.seconds += s;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_OfficialJsClientMessageCreated)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The stand-in runs as its own process, so both clients meet the same server.
    QProcess devserver;
    // Port 0 lets the system pick a free port, so the real address is known only from the server's
    // first line of output.
    devserver.start(QStringLiteral(DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!devserver.waitForStarted() || !devserver.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_chat_hub: the devserver did not start\n");
        return 1;
    }
    const QByteArray firstLine = devserver.readLine().trimmed();
    // Drops the 13 characters of "listening on " and keeps the rest as the base address for every
    // request.
    g_base = QString::fromUtf8(firstLine.mid(QByteArray("listening on ").size()));
    QNetworkAccessManager network;
    g_network = &network;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("Mivano_App"));
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    form.addQueryItem(QStringLiteral("username"), QStringLiteral("demo@halvora.app"));
    form.addQueryItem(QStringLiteral("password"), QStringLiteral("Halvora.demo-2026"));
    form.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid roles Mivano"));
    // A successful login also stores the token in g_token, which both benchmarks need, so it has
    // to come before they run.
    if (post(QStringLiteral("connect/token"), form.toString(QUrl::FullyEncoded).toUtf8(),
             "application/x-www-form-urlencoded") != 200) {
        std::fprintf(stderr, "bench_chat_hub: no token from the devserver\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("chat store: %.0f msg/s; official JS client: %.0f msg/s\n", g_storeRate.perSecond(),
                g_jsRate.perSecond());
    // The JavaScript rate stays 0 when that benchmark was skipped; no ratio is printed then, which
    // also avoids dividing by zero.
    if (g_jsRate.perSecond() > 0)
        std::printf("ratio to the JS client: chat store %.2f\n", g_storeRate.perSecond() / g_jsRate.perSecond());
    devserver.kill();
    // Waits for the killed server to end, so the QProcess is not destroyed while its process is
    // still running.
    devserver.waitForFinished();
    return 0;
}
