// Messages per second through our hub client and the stand-in's notes hub on
// loopback (1 KB note-progress messages), and the same for the official
// SignalR JavaScript client against the same server process, in the same run.
// The last line gives the ratio of the two.
#include "core/json.h"
#include "platform/hub_connection.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/notas_hub_service.h"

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
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

namespace {

// Both constants are also passed to the JavaScript run, so every client is measured on 10 rounds
// of 2,000 messages, about 2 MB of payload a round.
constexpr int kMessages = 2000;
constexpr int kRounds = 10;

// Paths are appended without a leading slash, so the base address has to end with one.
QString g_base;
QString g_token;
// Points to a local of main, which sets it before the first post() and outlives every use.
QNetworkAccessManager *g_network = nullptr;

// Sums messages and time over all rounds, so slow rounds weigh by their duration. Rounds of 0.1 s
// and 0.3 s give 4,000 / 0.4 = 10,000 messages per second, not the 13,333 that averaging the two
// rates would give. With no time recorded, as after a skipped benchmark, the rate is 0.
struct Rate {
    double messages = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? messages / seconds : 0; }
};
Rate g_connectionRate;
Rate g_serviceRate;
Rate g_jsRate;

// Benchmark plumbing, not product code: waiting in a local loop is fine here.
template <class Pred>
bool spinUntil(Pred done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // handling any event. The event loop has to run here, because replies, hub messages and
    // coroutines make progress on this same thread.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Turns a coroutine into a blocking call. The runner stores either the value or the exception and
// sets the flag last, so once the spin ends one of the two is there to return or rethrow.
template <class T>
T await(core::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    // The lambda captures nothing and takes all it needs as parameters, because parameters are
    // kept in the coroutine frame while captures would live in the lambda object.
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
    if (error)
        std::rethrow_exception(error);
    return *value;
}

void awaitVoid(core::Task<> task)
{
    // await() keeps its result in a std::optional, which cannot hold void, so the task is wrapped
    // in one that returns a dummy 0.
    auto wrap = [](core::Task<> inner) -> core::Task<int> {
        co_await std::move(inner);
        co_return 0;
    };
    await(wrap(std::move(task)));
}

// Sends a POST and spins until it finishes. When no HTTP status arrived, through a timeout or a
// failed connection, the missing attribute converts to 0, which fails the callers' checks for 200
// and 204.
int post(const QString &pathAndQuery, const QByteArray &body = {}, const QByteArray &contentType = {})
{
    QNetworkRequest request(QUrl(g_base + pathAndQuery));
    // The very first request is the one that fetches the token, so it goes out without this
    // header.
    if (!g_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = g_network->post(request, body);
    spinUntil([&] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The content type doubles as the sign of a token request: only then is the body read and
    // g_token replaced. An answer without access_token leaves it empty.
    if (contentType == "application/x-www-form-urlencoded") {
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        g_token = answer.value(QStringLiteral("access_token")).toString();
    }
    reply->deleteLater();
    return status;
}

// Reads g_token when called rather than when the hub is created.
core::Task<QString> fixedToken()
{
    co_return QString(g_token);
}

core::Task<std::optional<QString>> fixedOptionalToken()
{
    co_return QString(g_token);
}

// Asks the server for one round of messages to a group, which the client must have joined
// beforehand. post() runs the event loop while it waits, so messages may already be counted when
// this returns; callers therefore reset their counter and start their timer first.
void burst(const QString &group)
{
    // The text/plain type keeps post() out of its token branch, so g_token survives the call.
    const int status = post(QStringLiteral("dev/hubs/notas-clinicas/burst?count=%1&bytes=1024&group=sesion:%2")
                                .arg(kMessages)
                                .arg(group),
                            QByteArray(), "text/plain");
    if (status != 204)
        throw std::runtime_error("burst refused with status " + std::to_string(status));
}

// The hub client alone: frames split into records, records parsed, handlers called.
void BM_HubConnectionNoteProgress(benchmark::State &state)
{
    platform::HubOptions options;
    platform::HubConnection hub(QUrl(g_base + QStringLiteral("signalr-hubs/notas-clinicas")), options,
                                [] { return fixedToken(); });
    int received = 0;
    // The handler is in place before the connection starts. Only messages with two arguments, the
    // second an array, are counted, so a change in message shape shows up as a timeout instead of
    // a good rate.
    hub.on(QStringLiteral("NotaParcial"), [&](const core::Json &arguments) {
        if (arguments.size() == 2 && arguments[1].is_array())
            ++received;
    });
    awaitVoid(hub.start());
    // Joining must complete before the first burst. The name matches the one given to burst(), and
    // it differs from the service benchmark's, which keeps the two streams apart.
    await(hub.invoke(QStringLiteral("UnirseSesion"), core::Json::array({"bench-cpp"})));
    for (auto _ : state) {
        received = 0;
        QElapsedTimer timer;
        timer.start();
        burst(QStringLiteral("bench-cpp"));
        // Tests for exactly 2,000, so the counter must be back at zero before each burst.
        if (!spinUntil([&] { return received == kMessages; })) {
            state.SkipWithError("messages did not arrive");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // The benchmark is registered with UseManualTime, so each round has to report its own
        // duration.
        state.SetIterationTime(seconds);
        g_connectionRate.messages += kMessages;
        g_connectionRate.seconds += seconds;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    awaitVoid(hub.stop());
}
BENCHMARK(BM_HubConnectionNoteProgress)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// The notes hub service on top: every message also read into a typed event.
void BM_NotasHubServiceNoteProgress(benchmark::State &state)
{
    NotasHubService notas(QUrl(g_base), [] { return fixedOptionalToken(); }, core::defaultScheduler());
    int received = 0;
    QObject::connect(&notas, &NotasHubService::events, [&](const std::shared_ptr<const NotaHubEvent> &event) {
        if (event->kind() == NotaHubEventKind::parcial)
            ++received;
    });
    // A refused join ends the benchmark before the loop; otherwise the first round would wait out
    // the full 30 seconds.
    if (!await(notas.join(QStringLiteral("bench-service")))) {
        state.SkipWithError("could not join");
        return;
    }
    for (auto _ : state) {
        received = 0;
        QElapsedTimer timer;
        timer.start();
        burst(QStringLiteral("bench-service"));
        if (!spinUntil([&] { return received == kMessages; })) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        g_serviceRate.messages += kMessages;
        g_serviceRate.seconds += seconds;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_NotasHubServiceNoteProgress)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// The official JavaScript client on Node.js, same server, same messages.
void BM_OfficialJsClientNoteProgress(benchmark::State &state)
{
    // The child process runs all rounds before the benchmark loop starts. The loop below only
    // replays the measured times, so process start-up is not in the figures.
    QProcess node;
    // Standard output is parsed later, so error text must not be mixed into it.
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.start(QStringLiteral(HALVORA_CONFORMANCE_DIR "/run_conformance.sh"),
               {QStringLiteral(HALVORA_NODE_WORKDIR), QStringLiteral("hub_throughput.mjs"), g_base, g_token,
                QString::number(kMessages), QString::number(kRounds)});
    node.waitForStarted();
    // Allows 300,000 ms, five minutes, for all ten rounds. A process that failed to start is
    // already NotRunning and falls through to the checks below.
    spinUntil([&] { return node.state() == QProcess::NotRunning; }, 300000);
    const QList<QByteArray> lines = node.readAllStandardOutput().trimmed().split('\n');
    if (node.exitCode() == 77) {
        state.SkipWithError("Node.js is not installed");
        return;
    }
    // Only the last output line is read as the result. Empty output parses to an empty object,
    // which leaves zero entries in seconds and is caught by the size check.
    const QJsonObject result = QJsonDocument::fromJson(lines.isEmpty() ? QByteArray() : lines.last()).object();
    const QJsonArray seconds = result.value(QStringLiteral("seconds")).toArray();
    // The loop takes one entry per iteration and the iteration count is fixed at kRounds, so the
    // sizes must match.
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
BENCHMARK(BM_OfficialJsClientNoteProgress)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The stand-in runs as its own process, so both clients meet the same server.
    QProcess devserver;
    // Port 0 lets the system pick a free port; the real address is then read from the server's
    // first line of output.
    devserver.start(QStringLiteral(DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!devserver.waitForStarted() || !devserver.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_hub: the devserver did not start\n");
        return 1;
    }
    const QByteArray firstLine = devserver.readLine().trimmed();
    // Drops the 13 characters of the prefix and keeps the address.
    g_base = QString::fromUtf8(firstLine.mid(QByteArray("listening on ").size()));
    QNetworkAccessManager network;
    g_network = &network;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("Mivano_App"));
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    form.addQueryItem(QStringLiteral("username"), QStringLiteral("demo@halvora.app"));
    form.addQueryItem(QStringLiteral("password"), QStringLiteral("Halvora.demo-2026"));
    form.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid roles Mivano"));
    // All three clients use the token, so it must be stored before the benchmarks run. The form
    // content type is what makes post() keep it.
    if (post(QStringLiteral("connect/token"), form.toString(QUrl::FullyEncoded).toUtf8(),
             "application/x-www-form-urlencoded") != 200) {
        std::fprintf(stderr, "bench_hub: no token from the devserver\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("hub client: %.0f msg/s; notes hub service: %.0f msg/s; official JS client: %.0f msg/s\n",
                g_connectionRate.perSecond(), g_serviceRate.perSecond(), g_jsRate.perSecond());
    // The rate is 0 when the JavaScript run was skipped or filtered out, and the division would
    // then be meaningless. A ratio of 1.50 means 30,000 messages per second against 20,000.
    if (g_jsRate.perSecond() > 0) {
        std::printf("ratio to the JS client: hub client %.2f, notes hub service %.2f\n",
                    g_connectionRate.perSecond() / g_jsRate.perSecond(),
                    g_serviceRate.perSecond() / g_jsRate.perSecond());
    }
    devserver.kill();
    // Waits for the exit so that the QProcess is not destroyed with its child still running.
    devserver.waitForFinished();
    return 0;
}
