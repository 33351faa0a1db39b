// Reading the server's three largest answers, each beside a plain memcpy of
// the same bytes in the same run:
// - an agenda of 3,000 appointments (a year of a busy practice),
// - a page of 100 patients with their recent sessions,
// - a chat page of 5,000 messages.
// For each: the parse alone, and the whole read the HTTP frame and a service
// do (the timestamp normaliser on the text, the parse, then the records).
// The bodies are generated here in the server's shape: zone-less instants,
// calendar dates, nulls, free text with accents.

#include "core/json.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/reservation_dto.h"
#include "time/clinic_time.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using core::Json;

// The remainder keeps the result to two digits for non-negative input: 8 gives "08" and 123 would
// give "23".
std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
    return buffer;
}

// The text depends on the seed alone, so records built apart can name each other: appointment()
// and patient() both use seeds from 100000 up for patients. Seed 5000 starts with "3f2a1388", and
// its fourth group is "a388", since 5000 % 4096 is 904, or 388 in hex.
std::string guid(int seed)
{
    char buffer[40];
    // The widths always add up to 36 characters, which with the terminator fit the 40-byte buffer.
    // The remainder by 4096 holds the fourth group to three hex digits after its "a".
    std::snprintf(buffer, sizeof buffer, "%08x-9c1d-4e7b-a%03x-%012x", 0x3f2a0000u + unsigned(seed), seed % 4096,
                  seed * 7919);
    return buffer;
}

// "2025-03-10T13:00:00" and, one in three, with the server's seven fraction digits.
std::string zonelessInstant(int dayOffset, int hour, int minute, bool fraction)
{
    // Day 0 is Monday 6 January 2025, and addDays carries into later months: offset 63 gives
    // 2025-03-10. The hour is not carried, so callers must keep it under 24; the highest passed
    // here is 22.
    const QDate day = QDate(2025, 1, 6).addDays(dayOffset);
    std::string text = day.toString(Qt::ISODate).toStdString() + "T" + twoDigits(hour) + ":" + twoDigits(minute) + ":00";
    if (fraction)
        text += ".1234567";
    return text;
}

// Everything varies with k alone, so a run always gets the same agenda. Twelve appointments fill a
// day at hourly starts from 08:00 to 19:00: k = 30 falls on day 2 at 14:00, and 3,000 of them
// cover days 0 to 249.
Json appointment(int k)
{
    const int day = k / 12;
    const int hour = 8 + k % 12;
    Json r = Json::object();
    r["id"] = guid(k);
    r["localId"] = guid(900000);
    // The instants run three hours ahead of localStart and localEnd below: a local 14:00 is
    // written as 17:00. Mixing values with and without a fraction makes the normaliser meet both
    // forms.
    r["startDate"] = zonelessInstant(day, hour + 3, 0, k % 3 == 0);
    r["endDate"] = zonelessInstant(day, hour + 3, 50, false);
    r["status"] = k % 5 == 0 ? 0 : 2;
    r["patientName"] = "Paciente número " + std::to_string(k % 80);
    r["pacienteId"] = guid(100000 + k % 80);
    r["professionalId"] = guid(800000);
    r["serviceProviderId"] = nullptr;
    // Patients repeat every 80 appointments, so this counts each one's sessions: k = 165 is the
    // third of patient 5.
    r["number"] = 1 + k / 80;
    r["modality"] = k % 2;
    r["price"] = 2500.0;
    r["depositAmount"] = k % 5 == 0 ? 500.0 : 0.0;
    r["isManual"] = k % 3 == 0;
    // Both branches must be of type Json for the conditional to compile. The key is written even
    // when there is no note, so the reader meets a null and not a missing key.
    r["patientNote"] = k % 4 == 0 ? Json("Prefiero la tarde si es posible; gracias.") : Json();
    r["statusMessage"] = nullptr;
    r["paymentMethod"] = k % 3;
    r["localDate"] = zonelessInstant(day, 0, 0, false);
    r["localStart"] = twoDigits(hour) + ":00";
    r["localEnd"] = twoDigits(hour) + ":50";
    r["cadence"] = k % 7 == 0 ? 1 : 0;
    // The three series fields share the test k % 7 == 0, so they are filled together or left at 0
    // and null together. Day 0 is a Monday, which makes 1 Monday and 7 Sunday.
    r["seriesWeekday"] = k % 7 == 0 ? Json(1 + day % 7) : Json();
    r["seriesId"] = k % 7 == 0 ? Json(guid(700000 + k % 40)) : Json();
    r["practice"] = nullptr;
    r["professional"] = nullptr;
    return r;
}

// A record heavy in text and nesting, against the many short fields of an appointment. Its id uses
// the seeds that the agenda's pacienteId draws on, where the first 80 patients appear.
Json patient(int i)
{
    Json p = Json::object();
    p["id"] = guid(100000 + i);
    p["nombre"] = "Lucía";
    p["apellido"] = "Fernández " + std::to_string(i);
    p["nombreCompleto"] = "Lucía Fernández " + std::to_string(i);
    p["telefono"] = "+59899123456";
    p["email"] = "paciente" + std::to_string(i) + "@example.com";
    p["duracionSesionMinutos"] = 50;
    p["precioSesion"] = 2500.0;
    p["whatsAppRecordatoriosOptOut"] = false;
    p["estiloNota"] = i % 4;
    p["plantillaNotaId"] = nullptr;
    p["plantillaNombre"] = nullptr;
    p["marcoTerapeuticoId"] = nullptr;
    p["marcoNombre"] = nullptr;
    p["enfoqueTerapeutico"] = i % 6;
    p["ultimaSesionId"] = guid(200000 + i);
    p["ultimaSesionEn"] = zonelessInstant(300 - i % 30, 14, 0, true);
    p["resumenUltimaSesion"] = "Trabajó el duelo por su padre y acordó escribirle una carta.";
    p["hitosUltimaSesion"] = Json::array({"Habló de su padre", "Acordó escribir una carta"});
    p["enTerapiaDesde"] = "2024-05-01";
    p["cantidadSesiones"] = 7 + i % 40;
    p["ultimaSesionNumero"] = 7 + i % 40;
    Json recientes = Json::array();
    // The newest session comes first: k = 0, 1, 2 give day offsets 293, 286 and 279, with numbers
    // falling by one from the patient's session count. Stepping the seed by i * 3 keeps the ids of
    // different patients apart.
    for (int k = 0; k < 3; ++k) {
        Json s = Json::object();
        s["id"] = guid(300000 + i * 3 + k);
        s["numero"] = 7 + i % 40 - k;
        s["cuando"] = zonelessInstant(300 - 7 * (k + 1), 14, 0, false);
        s["resumen"] = "Sesión centrada en el vínculo con la familia y en la tarea de registro de pensamientos.";
        s["hitos"] = Json::array({"Nombró el enojo"});
        recientes.push_back(s);
    }
    p["sesionesRecientes"] = recientes;
    p["sesionesPrevias"] = 0;
    p["modalidadHabitual"] = i % 2;
    p["notaGeneral"] = "## Motivo de consulta\nDuelo.\n\n## Antecedentes\nSin internaciones.\n\n## Plan\n"
                       "Sesiones semanales; revisar en tres meses.";
    p["notaGeneralActualizadaEn"] = zonelessInstant(290, 10, 30, false);
    p["consentimientoNotas"] = true;
    p["consentimientoNotasEn"] = zonelessInstant(10, 9, 0, false);
    p["proximaSesionNumero"] = 8 + i % 40;
    p["tieneCuenta"] = i % 2 == 0;
    return p;
}

// One conversation in which the two sides take turns. The sender ids are the professional of the
// agenda and patient 7 of the patients page.
Json chatMessage(int k)
{
    const bool fromTherapist = k % 2 == 0;
    Json m = Json::object();
    m["id"] = guid(400000 + k);
    m["clientMessageId"] = k % 3 == 0 ? Json(guid(500000 + k)) : Json();
    m["conversationId"] = guid(600000);
    m["senderUserId"] = fromTherapist ? guid(800000) : guid(100007);
    m["senderName"] = fromTherapist ? "Dra. Martínez" : "Lucía Fernández";
    m["text"] = k % 5 == 0 ? "¿Podemos pasar la sesión del jueves a las 18:00? Me surgió algo en el trabajo."
                           : "Dale, nos vemos el jueves.";
    // Forty messages share a day, and the hour wraps every twelve, so times do not rise steadily
    // within it: message 11 is at 19:11 and message 12 at 08:12.
    m["creationTime"] = zonelessInstant(k / 40, 8 + k % 12, k % 60, k % 4 == 0);
    m["isSystem"] = k % 97 == 0;
    // This bound is tied to the 5,000 messages chatText() asks for: the last ten are left unseen.
    m["seen"] = k < 4990;
    return m;
}

// Calls make with 0 to count - 1 and wraps the results as a single page holding all the items,
// hence totalCount equals count.
template <class Make>
QByteArray pageText(int count, Make make)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(make(i));
    Json page = Json::object();
    page["totalCount"] = count;
    // Moved, because a copy would duplicate the whole tree of records just before it is written
    // out.
    page["items"] = std::move(items);
    return core::dumpJson(page);
}

// Built on the first call and kept for the life of the process, so the benchmarks of one body all
// work on the same bytes. The returned reference stays valid throughout.
const QByteArray &agendaText()
{
    static const QByteArray text = pageText(3000, appointment);
    return text;
}

const QByteArray &patientsText()
{
    static const QByteArray text = pageText(100, patient);
    return text;
}

const QByteArray &chatText()
{
    static const QByteArray text = pageText(5000, chatMessage);
    return text;
}

// The chat's message record belongs to the chat screens; this reads the same
// keys the same way, to time the reading of a chat page.
struct ChatLine {
    QString id;
    QString clientMessageId;
    QString conversationId;
    std::optional<QString> senderUserId;
    std::optional<QString> senderName;
    QString text;
    QDateTime creationTime;
    bool isSystem = false;
    bool seen = false;
};

// Given to reqList in readChat() as the reader of one item.
ChatLine chatLine(const core::JsonReader &r)
{
    ChatLine line;
    line.id = r.str("id");
    // Null in two of every three generated messages, so reading this key exercises nulls as well
    // as text.
    line.clientMessageId = r.str("clientMessageId");
    line.conversationId = r.str("conversationId");
    line.senderUserId = r.opt<QString>("senderUserId");
    line.senderName = r.opt<QString>("senderName");
    line.text = r.str("text");
    // Without an instant the line gets an invalid QDateTime instead of being dropped.
    line.creationTime = r.optInstant("creationTime").value_or(QDateTime());
    line.isSystem = r.optBool("isSystem");
    line.seen = r.optBool("seen");
    return line;
}

// Must be called after the timing loop, when the iteration count is final. The rate is based on
// the body as generated, even where the normalised text is what gets parsed, so the figures for
// one body can be compared directly.
void setBytes(benchmark::State &state, const QByteArray &text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["kB"] = double(text.size()) / 1024.0;
}

// The reference: a real copy of every byte of the body on each iteration
// (the call stays in the loop), from and into buffers that stay in cache, as
// the bytes the parse reads in the run beside it do.
void memcpyOf(benchmark::State &state, const QByteArray &text)
{
    // Allocated before the loop so that only the copy is timed.
    std::vector<char> target(std::size_t(text.size()));
    for (auto _ : state) {
        std::memcpy(target.data(), text.constData(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, text);
}

// The document is created and destroyed within each iteration, so the time includes freeing it.
void parseOf(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        std::optional<core::JsonDocument> document = core::parseJsonDocument(text);
        // The bodies are generated here, so a failed parse means the benchmark itself is broken.
        // Stopping the run keeps the time of a failed parse out of the results.
        if (!document)
            std::abort();
        benchmark::DoNotOptimize(document);
    }
    setBytes(state, text);
}

// What a successful answer goes through: the frame's normaliser on the text,
// the parse, then the service's records.
template <class Read>
void decodeOf(benchmark::State &state, const QByteArray &text, Read read)
{
    // Done ahead of the loop so that its cost does not fall on the first iteration.
    ClinicTime::ensureInitialized();
    qsizetype items = 0;
    for (auto _ : state) {
        // The source text is const and is normalised afresh each time, so no iteration starts from
        // text already converted.
        const std::optional<core::JsonDocument> document =
            core::parseJsonDocument(ClinicTime::normalizeJsonTimestampsInText(text));
        if (!document)
            std::abort();
        items = read(*document);
    }
    setBytes(state, text);
    // The count from the last iteration, which shows that the whole page was read: 3000, 100 or
    // 5000.
    state.counters["items"] = double(items);
}

// This and the two readers below are the last step of decodeOf(). Each builds all its records,
// keeps the compiler from discarding them, and returns how many there were.
qsizetype readAgenda(const core::JsonDocument &document)
{
    const auto page = models::PagedResultDto<models::ReservationDto>::fromJson(document);
    benchmark::DoNotOptimize(page);
    return page.items().size();
}

qsizetype readPatients(const core::JsonDocument &document)
{
    const auto page = models::PagedResultDto<models::PacienteListaDto>::fromJson(document);
    benchmark::DoNotOptimize(page);
    return page.items().size();
}

qsizetype readChat(const core::JsonDocument &document)
{
    const core::JsonReader page(document);
    const QList<ChatLine> lines = page.reqList("items", chatLine);
    benchmark::DoNotOptimize(lines);
    return lines.size();
}

// The body is an argument, so it is generated before the called function starts its loop.
void BM_Agenda3000_Memcpy(benchmark::State &state) { memcpyOf(state, agendaText()); }
void BM_Agenda3000_Parse(benchmark::State &state) { parseOf(state, agendaText()); }
void BM_Agenda3000_ParseAndRecords(benchmark::State &state) { decodeOf(state, agendaText(), readAgenda); }
void BM_Patients100_Memcpy(benchmark::State &state) { memcpyOf(state, patientsText()); }
void BM_Patients100_Parse(benchmark::State &state) { parseOf(state, patientsText()); }
void BM_Patients100_ParseAndRecords(benchmark::State &state) { decodeOf(state, patientsText(), readPatients); }
void BM_Chat5000_Memcpy(benchmark::State &state) { memcpyOf(state, chatText()); }
void BM_Chat5000_Parse(benchmark::State &state) { parseOf(state, chatText()); }
void BM_Chat5000_ParseAndRecords(benchmark::State &state) { decodeOf(state, chatText(), readChat); }

// The parts of the agenda's read, to see where its time goes.
void BM_Agenda3000_NormalizeText(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray normalised = ClinicTime::normalizeJsonTimestampsInText(agendaText());
        benchmark::DoNotOptimize(normalised);
    }
    setBytes(state, agendaText());
}

// Normalises and parses once, outside the loop, then times only the building and freeing of the
// records from that same document.
void BM_Agenda3000_RecordsOnly(benchmark::State &state)
{
    ClinicTime::ensureInitialized();
    const std::optional<core::JsonDocument> document =
        core::parseJsonDocument(ClinicTime::normalizeJsonTimestampsInText(agendaText()));
    if (!document)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAgenda(*document));
    setBytes(state, agendaText());
}

} // namespace

BENCHMARK(BM_Agenda3000_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agenda3000_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agenda3000_ParseAndRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agenda3000_NormalizeText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agenda3000_RecordsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Patients100_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Patients100_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Patients100_ParseAndRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chat5000_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chat5000_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chat5000_ParseAndRecords)->Unit(benchmark::kMicrosecond);

// Supplies main(). No Qt application object is created, so what is timed here has to work without
// one.
BENCHMARK_MAIN();
