// Decoding the two largest pages the desktop reads at once: a page of 1,000
// appointments (a busy therapist's agenda) and a page of 500 patients with
// their recent sessions. Each is timed from the JSON text of the body, and
// again from the already parsed tree, to show what the records themselves cost.

#include "core/json.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/reservation_dto.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

using core::Json;

// Counts from a fixed moment, so the page text is the same on every run. Negative minutes go back:
// -120 gives 09:00 UTC on the same day.
QString instant(qint64 minutesFromStart)
{
    const QDateTime start(QDate(2025, 3, 3), QTime(11, 0), Qt::UTC);
    return core::formatInstant(start.addSecs(minutesFromStart * 60));
}

// Builds one appointment from its index alone. The remainders of i vary the optional fields, so
// the decoder meets both nulls and values under the same keys.
Json reservation(int i)
{
    // Appointments start an hour apart and last 50 minutes: i = 2 runs from 13:00 to 13:50 UTC.
    const qint64 start = qint64(i) * 60;
    Json r = Json::object();
    r["id"] = QStringLiteral("3a0f5c2e-%1-4d6b-9a51-7f1c2b3d4e5f").arg(i, 4, 10, QLatin1Char('0')).toStdString();
    r["localId"] = "3a0f5c2e-0000-4d6b-9a51-aaaaaaaaaaaa";
    r["startDate"] = instant(start).toStdString();
    r["endDate"] = instant(start + 50).toStdString();
    // Every fifth appointment has status 0, and the same ones carry the 500 deposit below.
    r["status"] = (i % 5 == 0) ? 0 : 2;
    r["patientName"] = QStringLiteral("Paciente número %1").arg(i % 80).toStdString();
    // 80 patients share the appointments, with name and id taken from the same remainder so that
    // they agree. The id has the form that paciente gives its own.
    r["pacienteId"] = QStringLiteral("7b1e0d4c-%1-4f0a-8c3e-112233445566").arg(i % 80, 4, 10, QLatin1Char('0')).toStdString();
    r["professionalId"] = "5c2d1e0f-0000-4a1b-9c8d-bbbbbbbbbbbb";
    r["serviceProviderId"] = nullptr;
    r["number"] = i + 1;
    r["modality"] = i % 2;
    r["price"] = 2500.0;
    r["depositAmount"] = (i % 5 == 0) ? 500.0 : 0.0;
    r["isManual"] = (i % 3 == 0);
    // Json() is a null, so the key stays in the text either way. Both arms must be Json for the
    // conditional to compile.
    r["patientNote"] = (i % 4 == 0) ? Json("Prefiero la tarde si es posible") : Json();
    r["statusMessage"] = nullptr;
    r["paymentMethod"] = i % 3;
    // Ten appointments share a local date, so i = 25 gives 5 March 2025.
    r["localDate"] = core::formatDate(QDate(2025, 3, 3).addDays(i / 10)).toStdString();
    r["localStart"] = "08:00";
    r["localEnd"] = "08:50";
    // cadence, weekday and series id go together: every seventh appointment has all three, and the
    // others have 0 and two nulls.
    r["cadence"] = (i % 7 == 0) ? 1 : 0;
    r["seriesWeekday"] = (i % 7 == 0) ? Json(1 + i % 7) : Json();
    r["seriesId"] = (i % 7 == 0) ? Json("9d8c7b6a-5f4e-4d3c-2b1a-cccccccccccc") : Json();
    r["practice"] = nullptr;
    r["professional"] = nullptr;
    return r;
}

// A patient with every text field of a full record, so that strings and nested lists make up much
// of the decoding cost.
Json paciente(int i)
{
    Json p = Json::object();
    p["id"] = QStringLiteral("7b1e0d4c-%1-4f0a-8c3e-112233445566").arg(i, 4, 10, QLatin1Char('0')).toStdString();
    p["nombre"] = "Lucía";
    p["apellido"] = QStringLiteral("Fernández %1").arg(i).toStdString();
    p["nombreCompleto"] = QStringLiteral("Lucía Fernández %1").arg(i).toStdString();
    p["telefono"] = "+59899123456";
    p["email"] = QStringLiteral("paciente%1@example.com").arg(i).toStdString();
    p["duracionSesionMinutos"] = 50;
    p["precioSesion"] = 2500.0;
    p["whatsAppRecordatoriosOptOut"] = false;
    p["estiloNota"] = i % 4;
    p["plantillaNotaId"] = nullptr;
    p["plantillaNombre"] = nullptr;
    p["marcoTerapeuticoId"] = nullptr;
    p["marcoNombre"] = nullptr;
    p["enfoqueTerapeutico"] = i % 6;
    p["ultimaSesionId"] = "1f2e3d4c-0000-4b5a-9687-dddddddddddd";
    p["ultimaSesionEn"] = instant(-60 * 24 * (i % 30)).toStdString();
    p["resumenUltimaSesion"] = "Trabajó el duelo por su padre y acordó escribirle una carta.";
    p["hitosUltimaSesion"] = Json::array({"Habló de su padre", "Acordó escribir una carta"});
    p["enTerapiaDesde"] = "2024-05-01";
    // The count, the last number and the next number must stay in step: i = 45 gives 12, 12 and
    // 13.
    p["cantidadSesiones"] = 7 + i % 40;
    p["ultimaSesionNumero"] = 7 + i % 40;
    Json recientes = Json::array();
    // Newest first, a week apart: for i = 0 the sessions are 7, 6 and 5, held 7, 14 and 21 days
    // before the base moment. The ids depend on k alone, so patients share them.
    for (int k = 0; k < 3; ++k) {
        Json s = Json::object();
        s["id"] = QStringLiteral("1f2e3d4c-%1-4b5a-9687-dddddddddddd").arg(k, 4, 10, QLatin1Char('0')).toStdString();
        s["numero"] = 7 + i % 40 - k;
        s["cuando"] = instant(-60 * 24 * 7 * (k + 1)).toStdString();
        s["resumen"] = "Sesión centrada en el vínculo con la familia.";
        s["hitos"] = Json::array({"Nombró el enojo"});
        recientes.push_back(s);
    }
    p["sesionesRecientes"] = recientes;
    p["sesionesPrevias"] = 0;
    p["modalidadHabitual"] = i % 2;
    // The line breaks become escapes in the JSON text, so decoding this field includes undoing
    // them.
    p["notaGeneral"] = "## Motivo de consulta\nDuelo.\n\n## Antecedentes\nSin internaciones.";
    p["notaGeneralActualizadaEn"] = instant(-120).toStdString();
    p["consentimientoNotas"] = true;
    p["consentimientoNotasEn"] = instant(-60 * 24 * 300).toStdString();
    p["proximaSesionNumero"] = 8 + i % 40;
    p["tieneCuenta"] = (i % 2 == 0);
    return p;
}

// Calls make with 0 to count - 1 and sets totalCount to the same count, so the page is complete.
template <class Make>
QByteArray pageText(int count, Make make)
{
    Json page = Json::object();
    page["totalCount"] = count;
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(make(i));
    // Moving hands over the tree of items without a deep copy.
    page["items"] = std::move(items);
    return core::dumpJson(page);
}

// Built on the first call and kept, so both reservation benchmarks read identical bytes. The call
// is made as an argument, before the timing loop begins, and so isn't measured.
const QByteArray &reservationsText()
{
    static const QByteArray text = pageText(1000, reservation);
    return text;
}

const QByteArray &pacientesText()
{
    static const QByteArray text = pageText(500, paciente);
    return text;
}

// Parses inside the loop, so each iteration pays for the text, the records and the release of
// both.
template <class T>
void decodePageFromText(benchmark::State &state, const QByteArray &text)
{
    qsizetype items = 0;
    for (auto _ : state) {
        const std::optional<core::JsonDocument> body = core::parseJsonDocument(text);
        // A page that doesn't parse would leave nothing to measure, so the run stops, in release
        // builds too.
        if (!body)
            std::abort();
        const auto page = models::PagedResultDto<T>::fromJson(*body);
        // Taken from the decoded page and not from the requested count, so the items per second
        // reflect what really came out.
        items = page.items().size();
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Parses once, before the loop, and keeps the document alive while every iteration reads from it.
// The gap to decodePageFromText is the cost of parsing.
template <class T>
void readPageFromTree(benchmark::State &state, const QByteArray &text)
{
    const std::optional<core::JsonDocument> body = core::parseJsonDocument(text);
    if (!body)
        std::abort();
    qsizetype items = 0;
    for (auto _ : state) {
        const auto page = models::PagedResultDto<T>::fromJson(*body);
        items = page.items().size();
        benchmark::DoNotOptimize(page);
    }
    // No byte rate here, as the loop doesn't read the text.
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_ReservationPageFromText(benchmark::State &state)
{
    decodePageFromText<models::ReservationDto>(state, reservationsText());
}

void BM_ReservationPageFromParsedTree(benchmark::State &state)
{
    readPageFromTree<models::ReservationDto>(state, reservationsText());
}

void BM_PatientPageFromText(benchmark::State &state)
{
    decodePageFromText<models::PacienteListaDto>(state, pacientesText());
}

void BM_PatientPageFromParsedTree(benchmark::State &state)
{
    readPageFromTree<models::PacienteListaDto>(state, pacientesText());
}

} // namespace

// The agenda's page must decode well inside one frame: under 5 ms for 1,000.
BENCHMARK(BM_ReservationPageFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReservationPageFromParsedTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatientPageFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatientPageFromParsedTree)->Unit(benchmark::kMillisecond);

// Supplies main without a Qt application object: these benchmarks use strings, dates and records,
// with no widgets or event loop.
BENCHMARK_MAIN();
