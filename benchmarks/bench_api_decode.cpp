// Throughput of the HTTP frame on a large agenda answer (about 3,000
// appointments, ~1 MB of JSON): decoding the body by its content type, and a
// whole GET through the authenticated client's chain (decoding plus the
// clinic-time normaliser and the rate-limit link), in MB/s.
#include "core/clock.h"
#include "core/http_client.h"
#include "core/scheduler.h"
#include "services/session/api_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>

using core::Json;

namespace {

// Sets both the number of items built and the totalCount the page reports, so the two agree.
constexpr int appointmentCount = 3000;

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string guid(int seed)
{
    char buffer[40];
    // Fills the 8-4-4-4-12 shape of a GUID from the seed alone, so every run sends the same ids:
    // seed 1 gives 7b1e0001-2a9c-4d3f-b001-000000001eef.
    std::snprintf(buffer, sizeof buffer, "7b1e%04x-2a9c-4d3f-b%03x-%012x", seed & 0xffff, seed % 4096, seed * 7919);
    return buffer;
}

// An agenda page in the server's shape: zone-less instants, calendar dates,
// free text, a nested patient.
const QByteArray &agendaBody()
{
    // Built on the first call and kept, so later calls cost no JSON writing and both benchmarks
    // work on identical bytes.
    static const QByteArray body = [] {
        Json items = Json::array();
        for (int k = 0; k < appointmentCount; ++k) {
            // The day wraps after 28, so each date is valid: k = 27 gives 2025-03-28 and k = 28
            // starts again at 2025-03-01.
            const std::string date = "2025-03-" + twoDigits(1 + k % 28);
            // Runs from 8 to 18. The UTC fields add 3, reaching 21 at most, so they never cross
            // midnight and can share the local date: k = 10 gives 18:00 local and 21:00 UTC.
            const int hour = 8 + k % 11;
            Json appointment;
            appointment["id"] = guid(k);
            // Every third start carries seven fractional digits, so the body mixes instants with
            // and without a fraction.
            appointment["startUtc"] = date + "T" + twoDigits(hour + 3) + ":00:00" + (k % 3 == 0 ? ".1234567" : "");
            appointment["endUtc"] = date + "T" + twoDigits(hour + 3) + ":50:00";
            appointment["creationTime"] = "2025-02-" + twoDigits(1 + k % 27) + "T14:22:31.547Z";
            appointment["localDate"] = date + "T" + twoDigits(hour) + ":00:00";
            appointment["status"] = k % 5;
            appointment["modality"] = k % 2;
            appointment["price"] = 1800.0 + k % 7 * 100;
            appointment["notes"] = "Sesión de seguimiento; revisar tarea de registro de pensamientos (semana " +
                                   std::to_string(k % 52) + ").";
            appointment["paciente"] = {{"id", guid(k + 100000)},
                                       {"nombre", "Paciente " + std::to_string(k)},
                                       {"email", "p" + std::to_string(k) + "@example.uy"},
                                       {"fechaNacimiento", "1990-01-" + twoDigits(1 + k % 28)}};
            items.push_back(std::move(appointment));
        }
        Json page{{"totalCount", appointmentCount}, {"items", std::move(items)}};
        return QByteArray::fromStdString(page.dump());
    }();
    return body;
}

core::TransportReply agendaReply()
{
    core::TransportReply reply;
    reply.status = 200;
    reply.headers.set("Content-Type", "application/json; charset=utf-8");
    // QByteArray shares its data on assignment, so making a reply does not copy the whole body.
    reply.body = agendaBody();
    return reply;
}

// Answers at once from memory, so the chain runs without waiting.
class MemoryTransport final : public core::Transport
{
public:
    core::Task<core::TransportReply> send(core::TransportRequest) override { co_return agendaReply(); }
};

// The result goes through a pointer because the caller does not await the task. `out` stays empty
// until the reply has arrived, which is how the caller tells whether the request finished.
QCoro::Task<> fetchInto(core::HttpClient &client, std::optional<core::HttpResponse> *out)
{
    out->emplace(co_await client.get(QStringLiteral("api/app/staff-agenda/reservas")));
}

void BM_DecodeAgendaBody(benchmark::State &state)
{
    const core::TransportReply reply = agendaReply();
    for (auto _ : state) {
        core::HttpResponse response = core::HttpClient::decode(reply);
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(state.iterations() * reply.body.size());
}
BENCHMARK(BM_DecodeAgendaBody)->Unit(benchmark::kMillisecond);

void BM_GetAgendaThroughTheClientChain(benchmark::State &state)
{
    MemoryTransport transport;
    core::QtScheduler scheduler;
    core::SystemClock clock;
    ApiService api(QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock);
    for (auto _ : state) {
        // A fresh optional for each pass, so an earlier answer cannot pass for this one.
        std::optional<core::HttpResponse> response;
        fetchInto(api.client(), &response);
        if (!response) {
            state.SkipWithError("the request did not complete at once");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(state.iterations() * agendaBody().size());
}
BENCHMARK(BM_GetAgendaThroughTheClientChain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken its own flags out of argv. Anything left is unknown, and a
    // mistyped option ends the run with 1 before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
