// The patient list: one search answer of 100 patients (the stand-in's record
// shape) decoded and applied against a bare JSON parse of the same bytes, then
// the filters, counts and every row's labels; the same over 2,000 loaded
// patients; the 60-day agenda of 2,000 reservations sorted and mapped; and the
// desktop table, painted first with 100 rows (against a plain QTableWidget of
// the same texts) and then updated in place from one answer to another.
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/json.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "platform/network_transport.h"
#include "services/agenda/booking_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patients/patients/patients_desktop.h"
#include "ui/views/patients/patients/patients_viewmodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using models::PacienteListaDto;
using models::ReservationDto;

namespace {

// makePatient indexes both tables with a literal 12, so each must keep at least twelve entries.
// Name pairs repeat after 144 patients; the number added to the surname tells the repeats apart.
const char *const kNombres[] = {"Martín", "Ana", "Federico", "Carolina", "Santiago", "Florencia", "Matías", "Gimena",
                                "Nicolás", "Agustina", "Bruno", "Paula"};
const char *const kApellidos[] = {"Pereira", "Sosa", "Giménez", "Benítez", "Olivera", "Acosta", "Cabrera", "Torres",
                                  "Fagúndez", "Ferreira", "Castro", "Techera"};

// Pads n to twelve digits, so 7 ends in 000000000007. Callers keep their ranges apart: patients
// count from 0, sessions from 100000 and reservations from 200000, so the ids don't collide while
// a list stays under 100,000 entries.
QString patientId(int n)
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The same n gives the same id for any variant, and variant moves just the number in the surname:
// n = 5 is "Florencia Pereira 5" with variant 0 and "Florencia Pereira 6" with variant 1. That
// lets one answer replace another over the same patients.
PacienteListaDto makePatient(int n, int variant)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    PacienteListaDto::Fields f;
    f.id = patientId(n);
    f.nombre = QString::fromUtf8(kNombres[n % 12]);
    f.apellido = QString::fromUtf8(kApellidos[(n / 12) % 12]) + QStringLiteral(" ") + QString::number(n + variant);
    f.nombreCompleto = f.nombre + QLatin1Char(' ') + f.apellido;
    f.telefono = QStringLiteral("+598 9%1").arg(1'000'000 + n);
    f.duracionSesionMinutos = 50;
    f.precioSesion = 2500;
    f.estiloNota = models::EstiloNota(n % 4);
    // Multiples of three modulo six leave 0 or 3, so these are the two values set here; the other
    // patients keep the field's default.
    if (n % 3 == 0)
        f.enfoqueTerapeutico = models::EnfoqueTerapeutico(n % 6);
    if (n % 7 == 0)
        f.plantillaNombre = QStringLiteral("Nota breve de seguimiento");
    // One patient in five has no last session and keeps the defaults of Fields. For the rest n %
    // 50 can't be 0, so the last session lies 1 to 49 days back.
    if (n % 5 != 0) {
        f.ultimaSesionId = patientId(100000 + n);
        f.ultimaSesionEn = now.addDays(-(n % 50));
        f.resumenUltimaSesion = QStringLiteral("Seguimiento de los objetivos acordados y de la tarea de la semana.");
        f.hitosUltimaSesion = {QStringLiteral("Retomó la actividad física dos veces por semana.")};
        f.cantidadSesiones = 1 + n % 30;
    }
    f.modalidadHabitual = models::Modality(n % 2);
    // Must follow the block above, which may have just set cantidadSesiones.
    f.proximaSesionNumero = f.cantidadSesiones + 1;
    f.tieneCuenta = n % 4 == 0;
    return PacienteListaDto(f);
}

// Builds the body through the record's own toJson, so the keys follow the DTO. total is written as
// given and may exceed count, as in a first page of 100 out of 250.
QByteArray pageBody(int count, int total, int variant)
{
    core::Json items = core::Json::array();
    for (int n = 0; n < count; ++n)
        items.push_back(makePatient(n, variant).toJson());
    core::Json page;
    page["totalCount"] = total;
    page["items"] = items;
    return QByteArray::fromStdString(page.dump());
}

// Spreads the reservations over 60 days in scattered order, so the model doesn't receive them
// sorted. patients must be above zero, as it is a divisor; 2,000 reservations over 100 patients
// give each one 20.
QList<ReservationDto> agenda(int count, int patients)
{
    // Starting an hour ahead keeps every reservation in the future when the list is built.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    QList<ReservationDto> out;
    for (int k = 0; k < count; ++k) {
        ReservationDto::Fields f;
        f.id = patientId(200000 + k);
        // 60 * 24 is the number of hours in 60 days. k = 1 lands 719 hours after start and k = 2
        // lands 1,438 hours after. 7919 shares no factor with 1,440, so hours repeat only from k =
        // 1440 on.
        f.startDate = start.addSecs(qint64((k * 7919) % (60 * 24)) * 3600);
        f.endDate = f.startDate.addSecs(50 * 60);
        f.pacienteId = patientId(k % patients);
        f.status = models::ReservationStatus(2);
        out.append(ReservationDto(f));
    }
    return out;
}

// The model with the services it is built from. Later members take references to earlier ones, so
// the declaration order is also the needed construction order, and destruction runs in reverse.
struct Chain {
    core::QtScheduler scheduler;
    core::SystemClock clock;
    platform::NetworkTransport transport{scheduler};
    // The constructor needs an address, but the patients and reservations measured here are handed
    // to the model through applyPage and applyAgenda.
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    PacientesApiService pacientes{api};
    BookingApiService booking{api};
    core::DialogService dialogs;
    core::NavigationService navigation;
    PatientsViewModel model{pacientes, booking, scheduler, dialogs, navigation};

    // Covers the whole path from bytes to model: parse, build the records, apply the page. The
    // ratio printed by main compares this with a bare parse of the same bytes.
    void applyBytes(const QByteArray &bytes)
    {
        const std::optional<core::JsonDocument> document = core::JsonDocument::parse(bytes);
        model.applyPage(models::PagedResultDto<PacienteListaDto>::fromJson(core::JsonReader(*document)));
    }

    // Filters, counts and the labels of every row shown.
    qsizetype rowsWork()
    {
        // The sizes are summed and returned so that the label and count calls have a used result
        // and can't be optimised away.
        qsizetype size = 0;
        for (PatientsFilter filter : model.filtrosDisponibles())
            size += model.countFor(filter);
        const QList<PacienteListaDto> visible = model.visiblePatients();
        for (const PacienteListaDto &p : visible) {
            size += model.proximaSesionLabel(p).size() + PatientsViewModel::notasLabel(p).size();
            size += model.tieneSesionHoy(p);
        }
        return size;
    }
};

// Takes its own copy, so sorting leaves the caller's order alone. Needs at least one sample; 31
// samples give the sixteenth smallest, and an even count gives the upper of the two middle ones.
double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Times each call by wall clock on a steady clock. The median keeps a slow first run or a stray
// pause from moving the result. runs must be at least 1.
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

// The baseline. The text is built before the loop, so only the parse and the release of its tree
// are timed.
void BM_BareParsePage(benchmark::State &state)
{
    const std::string bytes = pageBody(100, 250, 0).toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
}
BENCHMARK(BM_BareParsePage)->Unit(benchmark::kMicrosecond);

// One Chain serves all iterations, so after the first one the page is applied to a model that has
// already received it.
void BM_DecodeAndApplyPage(benchmark::State &state)
{
    Chain chain;
    const QByteArray bytes = pageBody(100, 250, 0);
    for (auto _ : state)
        chain.applyBytes(bytes);
}
BENCHMARK(BM_DecodeAndApplyPage)->Unit(benchmark::kMicrosecond);

// No patients are loaded into this model, unlike the agenda timing in main, which runs with 2,000
// of them.
void BM_AgendaRead(benchmark::State &state)
{
    Chain chain;
    const QList<ReservationDto> reservations = agenda(2000, 300);
    for (auto _ : state)
        chain.model.applyAgenda(reservations);
}
BENCHMARK(BM_AgendaRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this has to come first. A value
    // already in the environment wins over offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; whatever is left is an error and ends
    // the run before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // This one Chain carries its state through all the timings below, so each block depends on the
    // page, agenda and filter that the earlier ones left.
    Chain chain;
    const QByteArray first = pageBody(100, 250, 0);
    // Same ids as the first answer with other surnames, for the in-place update further down.
    const QByteArray second = pageBody(100, 250, 1);
    const std::string firstText = first.toStdString();
    const double parseMs = timeMs([&] { benchmark::DoNotOptimize(nlohmann::json::parse(firstText)); }, 31);
    const double simdMs = timeMs([&] { benchmark::DoNotOptimize(core::JsonDocument::parse(first)); }, 31);
    const double applyMs = timeMs([&] { chain.applyBytes(first); }, 31);
    // The 100 agenda patients have the same ids as the 100 loaded, so each loaded patient has
    // reservations behind its label.
    chain.model.applyAgenda(agenda(2000, 100));
    qsizetype sink = 0;
    const double rows100Ms = timeMs([&] { sink += chain.rowsWork(); }, 31);

    // 2,000 loaded patients: filters and counts, and the labels of the rows shown.
    QList<PacienteListaDto> many;
    for (int n = 0; n < 2000; ++n)
        many.append(makePatient(n, 0));
    chain.model.applyPage(models::PagedResultDto<PacienteListaDto>(2000, many));
    chain.model.applyAgenda(agenda(2000, 2000));
    // Set before the timing, so the filter change itself isn't measured. 1,500 of the 2,000
    // patients were made without an account.
    chain.model.setFiltro(PatientsFilter::sinCuenta);
    const double rows2000Ms = timeMs([&] { sink += chain.rowsWork(); }, 31);
    chain.model.setFiltro(PatientsFilter::todos);
    // Built outside the lambda, so agendaMs covers applyAgenda alone.
    const QList<ReservationDto> reservations = agenda(2000, 300);
    const double agendaMs = timeMs([&] { chain.model.applyAgenda(reservations); }, 31);

    // The desktop table: first paint with 100 rows, then an answer replacing another.
    chain.applyBytes(first);
    // Replaces the agenda of 300 patients left by the previous timing, giving each of the 100 rows
    // 20 reservations again.
    chain.model.applyAgenda(agenda(2000, 100));
    // Each run builds, lays out, renders and destroys a new widget, so the time includes
    // construction and teardown. render paints into the pixmap without the widget being shown.
    const auto firstPaint = [&] {
        PatientsDesktop desktop(&chain.model);
        desktop.resize(1280, 800);
        QCoreApplication::processEvents();
        QPixmap frame(desktop.size());
        desktop.render(&frame);
        benchmark::DoNotOptimize(frame);
    };
    const double firstPaintMs = timeMs(firstPaint, 9);
    // Uses the same rows, size and label methods as the real table, so the ratio compares the
    // widgets and not the texts. The 100 fixed rows match the page applied above.
    const auto plainTable = [&] {
        QTableWidget table(100, 5);
        const QList<PacienteListaDto> &rows = chain.model.pacientes();
        for (int r = 0; r < rows.size(); ++r) {
            // The table takes ownership of each item and deletes it with itself.
            table.setItem(r, 0, new QTableWidgetItem(rows[r].nombreCompleto()));
            table.setItem(r, 1, new QTableWidgetItem(chain.model.proximaSesionLabel(rows[r])));
            table.setItem(r, 2, new QTableWidgetItem(QString::number(rows[r].cantidadSesiones())));
            table.setItem(r, 3, new QTableWidgetItem(PatientsViewModel::notasLabel(rows[r])));
            table.setItem(r, 4, new QTableWidgetItem(rows[r].tieneCuenta() ? QStringLiteral("Activa") : QStringLiteral("Sin cuenta")));
        }
        table.resize(1280, 800);
        QCoreApplication::processEvents();
        QPixmap frame(table.size());
        table.render(&frame);
        benchmark::DoNotOptimize(frame);
    };
    const double plainMs = timeMs(plainTable, 9);

    PatientsDesktop desktop(&chain.model);
    desktop.resize(1280, 800);
    desktop.show();
    QCoreApplication::processEvents();
    bool flip = false;
    const double updateMs = timeMs([&] {
        // The model holds the first answer at this point, so flipping before use makes the first
        // run apply the second one. Every run then changes all the surnames.
        flip = !flip;
        chain.applyBytes(flip ? second : first);
        QCoreApplication::processEvents(); // the coalesced change notification and the relayout
        QPixmap frame(desktop.size());
        desktop.render(&frame);
        benchmark::DoNotOptimize(frame);
    }, 15);

    // Nothing is applied between these runs, so this is the share of updateMs that goes on
    // painting.
    const double renderMs = timeMs([&] {
        QPixmap frame(desktop.size());
        desktop.render(&frame);
        benchmark::DoNotOptimize(frame);
    }, 15);
    std::printf("patients page: 100 of 250, %.1f KB\n", double(first.size()) / 1e3);
    std::printf("bare parse (nlohmann) %.3f ms, simdjson parse %.3f ms, decode and apply %.3f ms, ratio %.2f "
                "(target <= 1.5)\n", parseMs, simdMs, applyMs, applyMs / parseMs);
    std::printf("filters, counts and labels of 100 rows: %.3f ms (target < 1)\n", rows100Ms);
    std::printf("filters and counts over 2,000 patients with the labels shown: %.3f ms (target < 2)\n", rows2000Ms);
    std::printf("agenda read, 2,000 reservations: %.3f ms (target < 5)\n", agendaMs);
    std::printf("desktop table first paint, 100 rows: %.1f ms (target < 100); plain QTableWidget %.1f ms, ratio %.2f\n",
                firstPaintMs, plainMs, firstPaintMs / plainMs);
    std::printf("desktop table updated in place, 100 rows to 100 rows, painted: %.1f ms (target < 16); "
                "the paint alone %.1f ms\n", updateMs, renderMs);
    // Uses the summed sizes, so the work in rowsWork counts as observed.
    benchmark::DoNotOptimize(sink);
    return 0;
}
