// Throughput of the response timestamp normaliser and of decoding a large
// agenda answer (about 3,000 appointments, ~1 MB of JSON).
#include "core/civil_date_time.h"
#include "core/instant.h"
#include "time/clinic_time.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

using core::Json;

namespace {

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
    std::snprintf(buffer, sizeof buffer, "3f2a%04x-9c1d-4e7b-a%03x-%012x", seed & 0xffff, seed % 4096, seed * 7919);
    return buffer;
}

// An agenda answer in the server's shape: instants without "Z" (some with seven
// fraction digits), calendar dates, free-text notes, a nested patient, a list.
const std::string &agendaResponse()
{
    static const std::string text = [] {
        Json items = Json::array();
        for (int k = 0; k < appointmentCount; ++k) {
            const int day = 1 + k % 28;
            const int hour = 8 + k % 11;
            const std::string date = "2025-03-" + twoDigits(day);
            const std::string start = date + "T" + twoDigits(hour + 3) + ":00:00";
            Json appointment;
            appointment["id"] = guid(k);
            appointment["startUtc"] = (k % 3 == 0) ? start + ".1234567" : start;
            appointment["endUtc"] = date + "T" + twoDigits(hour + 3) + ":50:00";
            appointment["creationTime"] = "2025-02-" + twoDigits(1 + k % 27) + "T14:22:31.547Z";
            appointment["localDate"] = date + "T" + twoDigits(hour) + ":00:00";
            appointment["date"] = date;
            appointment["status"] = k % 5;
            appointment["price"] = 1500.0 + k % 7 * 100;
            appointment["notes"] = k % 10 == 0 ? date + "T10:00:00 llamar para confirmar" : "Sesión de seguimiento";
            appointment["cadence"] = k % 4;
            appointment["patient"] = {{"id", guid(k % 400 + 200000)},
                                      {"lastSessionUtc", "2025-02-" + twoDigits(1 + k % 27) + "T13:00:00"}};
            appointment["reminders"] = Json::array({date + "T09:00:00"});
            items.push_back(std::move(appointment));
        }
        Json body;
        body["totalCount"] = appointmentCount;
        body["items"] = std::move(items);
        body["serverTime"] = "2025-03-10T13:00:01.0000000";
        return body.dump();
    }();
    return text;
}

const Json &parsedAgenda()
{
    static const Json body = Json::parse(agendaResponse());
    return body;
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(agendaResponse().size()));
    state.counters["appointments"] = appointmentCount;
    state.counters["kB"] = double(agendaResponse().size()) / 1024.0;
}

// The normaliser over a body the API client owns (what the interceptor runs).
void BM_NormalizeInPlace(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Json body = parsedAgenda();
        state.ResumeTiming();
        ClinicTime::normalizeJsonTimestampsInPlace(body);
        benchmark::DoNotOptimize(body);
        state.PauseTiming();
        body = Json(); // freeing the tree is not the normaliser's cost
        state.ResumeTiming();
    }
    setBytes(state);
}
BENCHMARK(BM_NormalizeInPlace)->Unit(benchmark::kMillisecond);

// The copying form: a new tree, the input untouched.
void BM_NormalizeCopy(benchmark::State &state)
{
    const Json &body = parsedAgenda();
    for (auto _ : state) {
        Json normalised = ClinicTime::normalizeJsonTimestamps(body);
        benchmark::DoNotOptimize(normalised);
    }
    setBytes(state);
}
BENCHMARK(BM_NormalizeCopy)->Unit(benchmark::kMillisecond);

// The normaliser as the HTTP frame runs it: on the text, before parsing.
void BM_NormalizeText(benchmark::State &state)
{
    const QByteArray text = QByteArray::fromStdString(agendaResponse());
    for (auto _ : state) {
        QByteArray normalised = ClinicTime::normalizeJsonTimestampsInText(text);
        benchmark::DoNotOptimize(normalised);
    }
    setBytes(state);
}
BENCHMARK(BM_NormalizeText)->Unit(benchmark::kMillisecond);

// Baseline: JSON parsing alone.
void BM_ParseOnly(benchmark::State &state)
{
    const QByteArray text = QByteArray::fromStdString(agendaResponse());
    for (auto _ : state) {
        std::optional<core::JsonDocument> body = core::parseJsonDocument(text);
        benchmark::DoNotOptimize(body);
    }
    setBytes(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// Decoding as the agenda does it: normalise, parse, then read each
// appointment's start and end as instants and place them on the clinic clock.
void BM_DecodeAgenda(benchmark::State &state)
{
    const QByteArray text = QByteArray::fromStdString(agendaResponse());
    ClinicTime::ensureInitialized();
    for (auto _ : state) {
        const std::optional<core::JsonDocument> body =
            core::parseJsonDocument(ClinicTime::normalizeJsonTimestampsInText(text));
        if (!body)
            std::abort();
        qint64 checksum = 0;
        const core::JsonReader page(*body);
        for (const core::JsonValue item : page.value("items").elements()) {
            const core::JsonReader appointment(item);
            const core::Instant start = ClinicTime::parseUtc(appointment.req<QString>("startUtc"));
            const core::Instant end = ClinicTime::parseUtc(appointment.req<QString>("endUtc"));
            checksum += ClinicTime::wall(start).microsOfDay() + end.microsSince(start);
        }
        benchmark::DoNotOptimize(checksum);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeAgenda)->Unit(benchmark::kMillisecond);

// The timestamp reader alone, per timestamp.
void BM_ParseUtc(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-10T13:00:00.1234567");
    for (auto _ : state) {
        auto instant = ClinicTime::tryParseUtc(text);
        benchmark::DoNotOptimize(instant);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseUtc);

} // namespace

BENCHMARK_MAIN();
