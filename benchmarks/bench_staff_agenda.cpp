// A year of the therapist's appointments: a 5,000-reservation staff agenda
// answer (about 2 MB, a third without the clinic's local fields) taken
// through the API client over an in-memory wire into the staff agenda's cache
// (decode, timestamp normaliser, strict reading, clinic-time mapping, day
// index), against a bare JSON parse of the same bytes with the parser every
// answer of the server goes through (the least any load of those bytes must
// do); then one day's appointments for every day of the year. A parse into
// nlohmann's tree is printed beside it for reference only: it allocates a
// node per value and is slower than the whole load, so a ratio against it
// says nothing about the load.
#include "core/clock.h"
#include "core/http_client.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "models/agenda/staff_reservation_reader.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using core::Json;

namespace {

constexpr int reservationCount = 5000;
const QDate firstDay(2025, 1, 1);

std::string guid(int seed)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "7b1e%04x-2a9c-4d3f-b%03x-%012x", seed & 0xffff, seed % 4096, seed * 7919);
    return buffer;
}

// The staff shape as the back-end writes it: zone-less UTC instants, the
// clinic's calendar day and times of day for two thirds of the rows.
const QByteArray &agendaBody()
{
    static const QByteArray body = [] {
        const QTimeZone zone("America/Montevideo");
        const char *names[] = {"Martín Pereira", "Ana Sosa", "Federico Giménez", "Carolina Benítez", "Santiago Olivera",
                               "Florencia Acosta", "Matías Cabrera", "Gimena Torres", "Nicolás Fagúndez", "Agustina Ferreira"};
        Json items = Json::array();
        for (int k = 0; k < reservationCount; ++k) {
            const QDate day = firstDay.addDays(k * 365 / reservationCount);
            const QDateTime start(day, QTime(9 + k % 10, k % 2 * 30), zone);
            const QDateTime end = start.addSecs(50 * 60);
            Json item;
            item["id"] = guid(k);
            item["startUtc"] = start.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
            item["endUtc"] = end.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
            item["status"] = 2;
            item["clientName"] = names[k % 10];
            item["pacienteId"] = guid(100000 + k % 60);
            item["professionalId"] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b4001";
            item["number"] = 1 + k / 60;
            item["modality"] = k % 2;
            item["price"] = 2500.0;
            if (k % 4 == 0)
                item["isManual"] = true;
            if (k % 25 == 0)
                item["patientNote"] = "Prefiero la tarde.";
            item["paymentMethod"] = k % 3;
            if (k % 3 != 0) {
                item["localDate"] = day.toString(Qt::ISODate).toStdString();
                item["localStart"] = start.time().toString(QStringLiteral("HH:mm")).toStdString();
                item["localEnd"] = end.time().toString(QStringLiteral("HH:mm")).toStdString();
            }
            item["cadence"] = k % 4 == 0 ? 1 : 0;
            if (k % 4 == 0) {
                item["seriesWeekday"] = day.dayOfWeek();
                item["seriesId"] = guid(200000 + k % 60);
            }
            items.push_back(std::move(item));
        }
        return QByteArray::fromStdString(items.dump());
    }();
    return body;
}

class MemoryTransport final : public core::Transport
{
public:
    core::Task<core::TransportReply> send(core::TransportRequest) override
    {
        core::TransportReply reply;
        reply.status = 200;
        reply.headers.set("Content-Type", "application/json; charset=utf-8");
        reply.body = agendaBody();
        co_return reply;
    }
};

struct Chain {
    MemoryTransport transport;
    core::QtScheduler scheduler;
    core::SystemClock clock;
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    BookingApiService booking{api};
    StaffAgendaService agenda{booking};

    // The wire answers at once, so the whole load completes inside the call.
    bool load()
    {
        bool done = false;
        run(&done);
        return done;
    }

private:
    QCoro::Task<> run(bool *done)
    {
        co_await agenda.loadAgenda(QDateTime(firstDay, QTime(), Qt::UTC), QDateTime(firstDay.addYears(1), QTime(), Qt::UTC));
        *done = true;
    }
};

void BM_BareParse(benchmark::State &state)
{
    const QByteArray &bytes = agendaBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::parseJsonDocument(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannTreeParse(benchmark::State &state)
{
    const std::string bytes = agendaBody().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}
BENCHMARK(BM_NlohmannTreeParse)->Unit(benchmark::kMillisecond);

void BM_LoadAgenda(benchmark::State &state)
{
    Chain chain;
    for (auto _ : state) {
        if (!chain.load()) {
            state.SkipWithError("the load did not complete at once");
            break;
        }
    }
    state.counters["rows"] = double(chain.agenda.appointments().size());
    state.SetBytesProcessed(state.iterations() * agendaBody().size());
}
BENCHMARK(BM_LoadAgenda)->Unit(benchmark::kMillisecond);

void BM_AppointmentsOnEveryDayOfTheYear(benchmark::State &state)
{
    Chain chain;
    chain.load();
    qsizetype rows = 0;
    for (auto _ : state) {
        for (QDate day = firstDay; day < firstDay.addYears(1); day = day.addDays(1))
            rows += chain.agenda.appointmentsOn(day).size();
    }
    benchmark::DoNotOptimize(rows);
    // Per day: the reported time divided by 365.
    state.counters["perDay"] = benchmark::Counter(double(state.iterations()) * 365, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppointmentsOnEveryDayOfTheYear)->Unit(benchmark::kMicrosecond);

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <class F>
double timeMs(F &&work, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return medianMs(samples);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio asked for: the whole load against a bare parse, same bytes,
    // same run, taken in turns so that a change of the machine's load falls
    // on both.
    const QByteArray &body = agendaBody();
    const std::string bytes = body.toStdString();
    Chain chain;
    // Two parts of the load timed alone, to say where its time goes: the
    // client's timestamp normaliser, and reading the rows from a parsed answer.
    const QByteArray normalized = ClinicTime::normalizeJsonTimestampsInText(body);
    const std::optional<core::JsonDocument> parsed = core::parseJsonDocument(normalized);
    std::vector<double> parses, loads, trees, normalizing, reading;
    bool whole = true;
    for (int i = 0; i < 15; ++i) {
        parses.push_back(timeMs([&] { benchmark::DoNotOptimize(core::parseJsonDocument(body)); }, 1));
        loads.push_back(timeMs([&] { whole = chain.load() && whole; }, 1));
        whole = whole && chain.agenda.appointments().size() == reservationCount;
        trees.push_back(timeMs([&] { benchmark::DoNotOptimize(nlohmann::json::parse(bytes)); }, 1));
        normalizing.push_back(
            timeMs([&] { benchmark::DoNotOptimize(ClinicTime::normalizeJsonTimestampsInText(body)); }, 1));
        reading.push_back(
            timeMs([&] { benchmark::DoNotOptimize(models::StaffReservationReader::agendaRows(parsed)); }, 1));
    }
    const double parseMs = medianMs(parses);
    const double loadMs = medianMs(loads);
    const double treeMs = medianMs(trees);
    const double normalizeMs = medianMs(normalizing);
    const double readMs = medianMs(reading);
    qsizetype rows = 0;
    const double yearUs = timeMs([&] {
        for (QDate day = firstDay; day < firstDay.addYears(1); day = day.addDays(1))
            rows += chain.agenda.appointmentsOn(day).size();
    }, 15) * 1000.0;
    std::printf("staff agenda: %d reservations, %.2f MB%s\n", reservationCount, double(bytes.size()) / 1e6,
                whole ? "" : " (A LOAD CAME BACK SHORT)");
    // Three places, so that a ratio just above 2 does not print as "2.00x ... MISSED".
    std::printf("bare parse %.2f ms, loadAgenda %.2f ms, ratio %.3fx (target <= 2x): %s\n", parseMs, loadMs,
                loadMs / parseMs, loadMs / parseMs <= 2 ? "met" : "MISSED");
    std::printf("where the load goes: parse %.2f ms, timestamp normaliser %.2f ms, reading the rows %.2f ms, "
                "the rest (index, last load's rows, client) %.2f ms\n",
                parseMs, normalizeMs, readMs, loadMs - parseMs - normalizeMs - readMs);
    std::printf("(for reference: a parse into nlohmann's tree %.2f ms, the load %.2fx of it)\n", treeMs,
                loadMs / treeMs);
    std::printf("appointmentsOn: %.2f us per day (target < 20): %s\n", yearUs / 365.0,
                yearUs / 365.0 < 20 ? "met" : "MISSED");
    return 0;
}
