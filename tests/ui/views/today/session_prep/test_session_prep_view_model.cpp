// The pre-session page's view model: its texts as tables over patients and
// route stacks, and against the stand-in back-end the consent gate, the WAV
// test through a fake file picker and the note style saved on the patient.
#include "fakes/fake_pickers.h"
#include "fakes/fake_scheduler.h"
#include "routing/route_arguments.h"
#include "services/shell/current_route_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/note_markdown.h"
#include "support/today_rig.h"
#include "time/clinic_time.h"
#include "ui/views/today/session_prep/session_prep_view_model.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using models::PacienteListaDto;
using models::PlantillaNotaPickerRequest;
using models::PlantillaNotaPickerResult;
using models::PrepRecapSource;
using models::ReservationDto;
using models::SesionRecienteDto;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TodayRig;

namespace {

// 2026-03-11 13:00 UTC: Wednesday, 10:00 in Montevideo (UTC−3).
constexpr qint64 kNowMicros = 1'773'234'000'000'000LL;

// Takes ISO text ending in Z, so the tables can give UTC instants and leave the move to clinic
// time to the code under test. Text that doesn't parse gives an invalid date rather than an error.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// A confirmed 50-minute appointment with the fixed id r-1. Name and patient id are optional
// because the tests need appointments without a patient and without a name. Both are passed on
// untouched, so blank strings reach the view model as blanks and its own trimming is what gets
// tested.
ReservationDto appointment(const char *start, std::optional<QString> name, std::optional<QString> pacienteId)
{
    ReservationDto::Fields f;
    f.id = QStringLiteral("r-1");
    f.startDate = utc(start);
    f.endDate = f.startDate.addSecs(50 * 60);
    f.status = models::ReservationStatus::confirmed;
    f.ownerName = std::move(name);
    f.pacienteId = std::move(pacienteId);
    return ReservationDto(f);
}

// One entry of the patient's recent sessions. The summary and the milestones go in as written,
// blanks included, so a row can show that "  " counts as no content.
SesionRecienteDto reciente(const char *id, int numero, const char *cuando, std::optional<QString> resumen,
                           QStringList hitos = {})
{
    return SesionRecienteDto({QString::fromLatin1(id), numero, utc(cuando), std::move(resumen), std::move(hitos)});
}

// The base patient for the table tests: 12 sessions held, so the next is number 13. It returns the
// editable fields rather than the finished object, so a row changes just what it is about and
// starts from a new copy.
PacienteListaDto::Fields ana()
{
    PacienteListaDto::Fields f;
    f.id = QStringLiteral("p-ana");
    f.nombre = QStringLiteral("Ana María");
    f.apellido = QStringLiteral("López");
    f.nombreCompleto = QStringLiteral("Ana María López");
    f.cantidadSesiones = 12;
    f.proximaSesionNumero = 13;
    return f;
}

// Flattens the link chips into one string such as "s12=Sesión 12 · 4 mar | s11=Sesión 11 · 24
// feb", so that ids, labels and their order are compared at once and a failure prints them
// readably.
QString linksText(const QList<PrepRecapSource> &links)
{
    QStringList parts;
    for (const PrepRecapSource &link : links)
        parts.append(link.sesionId + QStringLiteral("=") + link.label);
    return parts.join(QStringLiteral(" | "));
}

// Wraps a ready answer in the task type the picker hook has to return. The parameter is taken by
// value, so the coroutine keeps its own copy and a later change of pickerAnswer can't alter an
// answer already given.
core::Task<std::optional<PlantillaNotaPickerResult>> answerWith(std::optional<PlantillaNotaPickerResult> result)
{
    co_return result;
}

// A 16-bit mono PCM WAV of `frames` silent frames at 16 kHz.
QByteArray pcmWav(int frames)
{
    // Two bytes for each mono 16-bit frame: 16000 frames make 32000 bytes, one second of sound,
    // and 1600 frames a tenth of a second.
    QByteArray data(frames * 2, '\0');
    QByteArray bytes;
    // WAV numbers are little-endian. Shifting the bytes out lowest first gives that order whatever
    // the byte order of the machine.
    const auto u32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&bytes](quint16 v) {
        bytes.append(char(v & 0xFF));
        bytes.append(char(v >> 8));
    };
    bytes.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes. The 36 is "WAVE" (4), the whole fmt chunk (8
    // + 16) and the header of the data chunk (8). For 16000 frames it is 32036, in a file of 32044
    // bytes.
    u32(quint32(36 + data.size()));
    bytes.append("WAVEfmt ");
    // Length of the fmt body for plain PCM. The fields after it must add up to it: 2 + 2 + 4 + 4 +
    // 2 + 2 = 16.
    u32(16);
    // Format tag 1 is PCM; the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(16000);
    // Bytes per second, derived from the other fields: 16000 frames of 2 bytes. Change the rate,
    // the channels or the sample width and this and the block size below must change too.
    u32(32000);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(quint32(data.size()));
    bytes.append(data);
    return bytes;
}

// Returns the full path, or an empty string when the file can't be opened. The QFile is closed,
// and so flushed, as the function returns, so the reader under test finds the complete content.
QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// The stand-in's demo therapist with the pre-session page's clients, a fake
// file picker and the pages it opens noted instead of built.
struct PrepRig {
    // rig is the first member, so it stands before this body runs and ApiService can be taken from
    // the locator. The services put in here must be in place before services() reads the locator.
    // The route service starts observing before the first page is shown.
    PrepRig()
    {
        core::ServiceLocator &locator = core::locator();
        ApiService &api = locator.get<ApiService>();
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(api));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(api));
        locator.replace<CurrentRouteService>(routes = new CurrentRouteService);
        routes->observe(*rig.app.navigation);
        // Opened from the home page, so screens pushed over it can close.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        // Set after the home page is shown, so opened starts empty and tests can wait for it to
        // fill. Returning nullptr means no widget is built, while the navigation still counts the
        // page as open until back(). The lambda holds this, so a PrepRig must not be copied or
        // moved.
        rig.app.pages = [this](const QString &path, const QVariant &arguments) -> QWidget * {
            opened.append({path, arguments});
            return nullptr;
        };
    }

    // Takes the services from the locator and swaps in the two pieces that would otherwise need a
    // user: the file picker and the note style picker. Both refer back to this object, so the
    // PrepRig must outlive the view model; tests declare it first for that reason.
    SessionPrepViewModel::Services services()
    {
        SessionPrepViewModel::Services s = SessionPrepViewModel::Services::fromLocator();
        s.filePicker = &picker;
        // Notes what the page asked for, then answers with pickerAnswer as it is at the moment of
        // the call. Set the answer before calling chooseNoteStyle().
        s.pickNoteStyle = [this](PlantillaNotaPickerRequest request) {
            pickerRequests.append(request);
            return answerWith(pickerAnswer);
        };
        return s;
    }

    // The first seeded patient of the demo therapist with its consent as given.
    DevPaciente patient(bool consent)
    {
        // p is a copy, so the change reaches the server's store only through updatePaciente. Call
        // this before vm.load(), or the view model reads the old consent. The returned value is a
        // snapshot that doesn't follow later saves.
        DevPaciente p = rig.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId)).first();
        p.consentimientoNotas = consent;
        rig.server().store().updatePaciente(p);
        return p;
    }

    // Counts the PUTs that set the consent to true. Each match adds 1 through the bool, and a body
    // without the key reads as false, so a note style save on the same path isn't counted.
    int consentCalls(const QString &pacienteId)
    {
        int calls = 0;
        for (const DevRequest &request : rig.server().requestsTo("/api/app/pacientes/" + pacienteId.toUtf8()))
            calls += request.method == "PUT" && request.json && request.json->value("consentimientoNotas", false);
        return calls;
    }

    // Every PUT on the patient in the order logged, whatever it changes. The note style tests
    // start with consent already given, so what they find here is the note style alone.
    QList<DevRequest> puts(const QString &pacienteId)
    {
        QList<DevRequest> found;
        for (const DevRequest &request : rig.server().requestsTo("/api/app/pacientes/" + pacienteId.toUtf8()))
            if (request.method == "PUT")
                found.append(request);
        return found;
    }

    // Must stay first: the constructor body needs it built, and as members go in reverse order it
    // is destroyed after the picker and the notes its hooks write to.
    TodayRig rig;
    CurrentRouteService *routes = nullptr;
    FakeFilePicker picker;
    // Empty means the user dismissed the note style picker, which is also how a new rig starts.
    std::optional<PlantillaNotaPickerResult> pickerAnswer;
    QList<PlantillaNotaPickerRequest> pickerRequests;
    // Route and arguments of each page asked for since the hook was set, oldest first, so last()
    // is the newest.
    QList<QPair<QString, QVariant>> opened;
};

} // namespace

class TestSessionPrepViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeScheduler> _clock;

private slots:
    // Runs before each test function and each data row, so "Hoy" and the left-out year in the
    // expected texts hold on whatever day the suite runs. Tests that build a PrepRig drop this
    // clock first.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>(kNowMicros);
        ClinicTime::setClock(_clock.get());
    }

    // ClinicTime only got a raw pointer to the scheduler. Resetting it here, also after a failed
    // test, means it no longer points there when the next init() replaces the object.
    void cleanup() { ClinicTime::resetForTests(); }

    // Checks where the recap comes from: first the recent sessions that have content, at most two;
    // failing that, the separate last-session fields; failing that, a message that depends on the
    // number of sessions.
    void theRecapTakesAtMostTwoSessionsWithContent()
    {
        struct Row {
            const char *name;
            QList<SesionRecienteDto> recientes;
            QStringList hitosUltima;
            std::optional<QString> resumenUltima;
            std::optional<QString> ultimaId;
            std::optional<int> ultimaNumero;
            std::optional<QDateTime> ultimaEn;
            // Separates the two empty messages: 0 gives the first-session text, anything higher
            // the text about missing summaries.
            int cantidad;
            QStringList points;
            QString heading;
            QString links;
            // Compared on every row, also on those with a recap, so the message has to depend on
            // the session count and not on the recap being empty.
            QString noRecap;
        };
        // Expected on all rows but the one with no sessions at all.
        const QString again = QStringLiteral("Las sesiones anteriores todavía no tienen resumen.");
        // In the first row s10 has a summary but comes third, so it is dropped, and s11 gets in
        // through its one non-blank milestone. In the second, s9 has only blanks and uses up no
        // place. In the third, the only recent session is empty, so the last-session fields step
        // in and the id " s5 " comes out trimmed. A blank last id still gives points but no chip,
        // as there would be no session to open.
        const QList<Row> rows{
            {"two of three with summaries", {reciente("s12", 12, "2026-03-04T13:00:00Z", QStringLiteral(" Habló de su hermana. ")),
                                              reciente("s11", 11, "2026-02-25T02:30:00Z", std::nullopt, {QStringLiteral("Duerme mejor"), QStringLiteral("  ")}),
                                              reciente("s10", 10, "2026-02-18T13:00:00Z", QStringLiteral("Tercera"))},
             {}, std::nullopt, QStringLiteral("s12"), 12, std::nullopt, 12,
             {QStringLiteral("Habló de su hermana."), QStringLiteral("Duerme mejor")},
             QStringLiteral("Repaso de las últimas 2 sesiones"),
             // 02:30 UTC on the 25th is still the 24th in Montevideo.
             QStringLiteral("s12=Sesión 12 · 4 mar | s11=Sesión 11 · 24 feb"), again},
            {"blank sessions skipped", {reciente("s9", 9, "2026-03-04T13:00:00Z", QStringLiteral("  "), {QStringLiteral(" ")}),
                                        reciente("s8", 8, "2026-01-07T13:00:00Z", QStringLiteral("Enero"))},
             {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 9,
             {QStringLiteral("Enero")}, QStringLiteral("Repaso de la última sesión"), QStringLiteral("s8=Sesión 8 · 7 ene"), again},
            {"last-session fields", {reciente("s5", 5, "2026-03-04T13:00:00Z", std::nullopt)},
             {QStringLiteral(" "), QStringLiteral("")}, QStringLiteral(" Resumen final "), QStringLiteral(" s5 "), 5,
             utc("2026-03-04T13:00:00Z"), 5,
             {QStringLiteral("Resumen final")}, QStringLiteral("Repaso de la última sesión"), QStringLiteral("s5=Sesión 5 · 4 mar"), again},
            {"last session without number or date", {}, {QStringLiteral("Hito")}, std::nullopt, QStringLiteral("s1"),
             std::nullopt, std::nullopt, 1,
             {QStringLiteral("Hito")}, QStringLiteral("Repaso de la última sesión"), QStringLiteral("s1=Última sesión"), again},
            {"blank last id: points, no chip", {}, {}, QStringLiteral("Algo"), QStringLiteral("  "), 3, std::nullopt, 3,
             {QStringLiteral("Algo")}, QStringLiteral("Repaso de la última sesión"), QString(), again},
            {"first session", {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
             {}, QStringLiteral("Repaso de la última sesión"), QString(),
             QStringLiteral("Es la primera sesión con Ana: todavía no hay sesiones para repasar.")},
            {"sessions without summaries", {}, {}, std::nullopt, QStringLiteral("s4"), 4, std::nullopt, 4,
             {}, QStringLiteral("Repaso de la última sesión"), QString(), again},
        };
        for (const Row &row : rows) {
            PacienteListaDto::Fields f = ana();
            f.sesionesRecientes = row.recientes;
            f.hitosUltimaSesion = row.hitosUltima;
            f.resumenUltimaSesion = row.resumenUltima;
            f.ultimaSesionId = row.ultimaId;
            f.ultimaSesionNumero = row.ultimaNumero;
            f.ultimaSesionEn = row.ultimaEn;
            f.cantidadSesiones = row.cantidad;
            // Empty Services are enough here, as applyPatient() hands over the patient directly
            // and the texts are worked out from it without the server.
            SessionPrepViewModel vm(std::nullopt, SessionPrepViewModel::Services{});
            vm.applyPatient(PacienteListaDto(f));
            const QByteArray name(row.name);
            QVERIFY2(vm.recapPoints() == row.points, name + ": " + vm.recapPoints().join(u'/').toUtf8());
            // Follows the points and not the links: the row with a blank last id has a recap with
            // no chip.
            QVERIFY2(vm.hasRecap() == !row.points.isEmpty(), name);
            QVERIFY2(vm.recapHeading() == row.heading, name + ": " + vm.recapHeading().toUtf8());
            QVERIFY2(linksText(vm.recapLinks()) == row.links, name + ": " + linksText(vm.recapLinks()).toUtf8());
            QVERIFY2(vm.noRecapMessage() == row.noRecap, name + ": " + vm.noRecapMessage().toUtf8());
        }

        // No patient: nothing to recap, the appointment's name in the message.
        SessionPrepViewModel none(appointment("2026-03-11T14:00:00Z", QStringLiteral("Bruno Díaz"), std::nullopt),
                                  SessionPrepViewModel::Services{});
        QVERIFY(none.recapPoints().isEmpty());
        QVERIFY(none.recapLinks().isEmpty());
        QCOMPARE(none.noRecapMessage(),
                 QStringLiteral("Es la primera sesión con Bruno: todavía no hay sesiones para repasar."));
    }

    // The template name is the patient's own one if it isn't blank, and otherwise the name of the
    // standard style. The framework line works in the same way, from the framework's name down to
    // the approach and then to the therapist's profile.
    void theNoteStyleNamesTheTemplateAndFramework()
    {
        struct Row {
            const char *name;
            std::optional<QString> plantillaNombre;
            // Kept as a number so that a row can hold a code with no style of its own, such as 7.
            // The rows show 0 as SOAP, 1 as DAP, 2 as BIRP and 3 as GIRP.
            int estilo;
            std::optional<QString> marcoNombre;
            std::optional<QString> marcoId;
            std::optional<int> enfoque;
            QString templateName;
            // One letter for each part of a standard style; empty for an own template, whose parts
            // have no such letters.
            QStringList letters;
            QString framework;
        };
        // The ending "· de Ana" marks a framework set on the patient, which takes a framework id
        // or an approach. So "Gestalt" with neither reads "Marco Gestalt", and a blank name with
        // neither falls through to the profile's line. An approach without a known name, 9 here,
        // still counts as set and keeps the ending.
        const QList<Row> rows{
            {"own template and framework", QStringLiteral(" Mi plantilla "), 0, QStringLiteral(" Mentalización "),
             QStringLiteral("m-1"), std::nullopt, QStringLiteral("Mi plantilla"), {},
             QStringLiteral("Marco Mentalización · de Ana")},
            {"blank template name, BIRP", QStringLiteral("  "), 2, std::nullopt, std::nullopt, 3, QStringLiteral("BIRP"),
             {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("P")},
             QStringLiteral("Marco ACT · de Ana")},
            {"unknown style reads SOAP", std::nullopt, 7, std::nullopt, std::nullopt, 1, QStringLiteral("SOAP"),
             {QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("P")},
             QStringLiteral("Marco Cognitivo-conductual · de Ana")},
            {"unknown approach", std::nullopt, 1, std::nullopt, std::nullopt, 9, QStringLiteral("DAP"),
             {QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("P")},
             QStringLiteral("Marco Usar el de mi perfil · de Ana")},
            {"framework name without id or approach", std::nullopt, 3, QStringLiteral("Gestalt"), std::nullopt,
             std::nullopt, QStringLiteral("GIRP"),
             {QStringLiteral("G"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("P")},
             QStringLiteral("Marco Gestalt")},
            {"profile's framework", std::nullopt, 0, QStringLiteral(" "), std::nullopt, std::nullopt,
             QStringLiteral("SOAP"), {QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("P")},
             QStringLiteral("Marco de tu perfil")},
        };
        for (const Row &row : rows) {
            PacienteListaDto::Fields f = ana();
            f.plantillaNombre = row.plantillaNombre;
            f.estiloNota = models::EstiloNota(row.estilo);
            f.marcoNombre = row.marcoNombre;
            f.marcoTerapeuticoId = row.marcoId;
            // Set only when the row has one, since an absent approach and an unknown one give
            // different lines.
            if (row.enfoque)
                f.enfoqueTerapeutico = models::EnfoqueTerapeutico(*row.enfoque);
            SessionPrepViewModel vm(std::nullopt, SessionPrepViewModel::Services{});
            vm.applyPatient(PacienteListaDto(f));
            const QByteArray name(row.name);
            QVERIFY2(vm.noteTemplateName() == row.templateName, name + ": " + vm.noteTemplateName().toUtf8());
            QVERIFY2(vm.noteTemplateLetters() == row.letters, name + ": " + vm.noteTemplateLetters().join(u',').toUtf8());
            QVERIFY2(vm.noteFrameworkLabel() == row.framework, name + ": " + vm.noteFrameworkLabel().toUtf8());
        }
        // Before a patient is loaded the page already shows usable defaults, the same as for a
        // patient with nothing chosen.
        SessionPrepViewModel none(std::nullopt, SessionPrepViewModel::Services{});
        QCOMPARE(none.noteTemplateName(), QStringLiteral("SOAP"));
        QCOMPARE(none.noteFrameworkLabel(), QStringLiteral("Marco de tu perfil"));
    }

    // Checks which source each text uses. The patient, once loaded, wins for the displayed name
    // and the title; the appointment supplies day, time and the short first name; and "Paciente"
    // stands in when neither has a name.
    void theHeaderLinesFollowTheAppointmentAndPatient()
    {
        struct Row {
            const char *name;
            std::optional<ReservationDto> reservation;
            std::optional<PacienteListaDto::Fields> patient;
            QString eyebrow;
            QString title;
            QString meta;
            QString displayName;
            QString initials;
            QString sessionLabel;
            QString firstName;
        };
        // Therapy began in the clock's own year, so the line says "marzo" with no year.
        PacienteListaDto::Fields since = ana();
        since.enTerapiaDesde = QDate(2026, 3, 2);
        // An earlier year has to be named, and one session must read "1 sesión" in the singular.
        PacienteListaDto::Fields older = ana();
        older.enTerapiaDesde = QDate(2024, 11, 20);
        older.cantidadSesiones = 1;
        older.proximaSesionNumero = 2;
        // Blank names rather than missing ones: they must be skipped like missing names so that
        // the appointment's name takes over. With no sessions the line reads "Primera sesión".
        PacienteListaDto::Fields first = ana();
        first.cantidadSesiones = 0;
        first.proximaSesionNumero = 1;
        first.nombreCompleto = QStringLiteral("  ");
        first.nombre = QStringLiteral("  ");
        // 12:30 UTC is 09:30 in the clinic, on the clock's day, hence "Hoy". The lower-case name
        // differs from the patient's on purpose, so the case of a result tells its source: "Ana"
        // in the title is the patient's, "ana" as first name the appointment's.
        const ReservationDto today = appointment("2026-03-11T12:30:00Z", QStringLiteral("ana maría lópez"), QStringLiteral("p-ana"));
        // 21:05 UTC is 18:05 in the clinic, two days on, so the short date replaces "Hoy". It has
        // no name and no patient, which brings out the fallback texts.
        const ReservationDto friday = appointment("2026-03-13T21:05:00Z", std::nullopt, std::nullopt);
        // The eyebrow adds the session number only with a patient loaded, from the number of the
        // next session: 13, 2 and 1. Initials come from the first two words, so "Ana María López"
        // gives AM and not AL, and a single word gives one letter.
        const QList<Row> rows{
            {"today, loaded", today, since, QStringLiteral("Hoy · 09:30 · Sesión 13"),
             QStringLiteral("Antes de la sesión con Ana"), QStringLiteral("En terapia desde marzo · 12 sesiones"),
             QStringLiteral("Ana María López"), QStringLiteral("AM"), QStringLiteral("Miércoles 11 de marzo · 09:30"),
             QStringLiteral("ana")},
            {"another year, one session", today, older, QStringLiteral("Hoy · 09:30 · Sesión 2"),
             QStringLiteral("Antes de la sesión con Ana"),
             QStringLiteral("En terapia desde noviembre de 2024 · 1 sesión"), QStringLiteral("Ana María López"),
             QStringLiteral("AM"), QStringLiteral("Miércoles 11 de marzo · 09:30"), QStringLiteral("ana")},
            {"blank names fall back on the appointment", today, first, QStringLiteral("Hoy · 09:30 · Sesión 1"),
             QStringLiteral("Antes de la sesión con ana"), QStringLiteral("Primera sesión"),
             QStringLiteral("ana maría lópez"), QStringLiteral("AM"), QStringLiteral("Miércoles 11 de marzo · 09:30"),
             QStringLiteral("ana")},
            {"another day, not loaded", friday, std::nullopt, QStringLiteral("Vie 13 mar · 18:05"),
             QStringLiteral("Antes de la sesión con Paciente"), QStringLiteral("Turno de la agenda"),
             QStringLiteral("Paciente"), QStringLiteral("P"), QStringLiteral("Viernes 13 de marzo · 18:05"),
             QStringLiteral("Paciente")},
            {"nothing", std::nullopt, std::nullopt, QString(), QStringLiteral("Antes de la sesión con Paciente"),
             QStringLiteral("Turno de la agenda"), QStringLiteral("Paciente"), QStringLiteral("P"),
             QStringLiteral("Hoy · sesión"), QStringLiteral("Paciente")},
        };
        for (const Row &row : rows) {
            SessionPrepViewModel vm(row.reservation, SessionPrepViewModel::Services{});
            if (row.patient)
                vm.applyPatient(PacienteListaDto(*row.patient));
            const QByteArray name(row.name);
            QVERIFY2(vm.desktopEyebrow() == row.eyebrow, name + ": " + vm.desktopEyebrow().toUtf8());
            QVERIFY2(vm.desktopTitle() == row.title, name + ": " + vm.desktopTitle().toUtf8());
            QVERIFY2(vm.patientMeta() == row.meta, name + ": " + vm.patientMeta().toUtf8());
            QVERIFY2(vm.displayName() == row.displayName, name + ": " + vm.displayName().toUtf8());
            QVERIFY2(vm.displayInitials() == row.initials, name + ": " + vm.displayInitials().toUtf8());
            QVERIFY2(vm.sessionLabel() == row.sessionLabel, name + ": " + vm.sessionLabel().toUtf8());
            QVERIFY2(vm.patientFirstName() == row.firstName, name + ": " + vm.patientFirstName().toUtf8());
        }
    }

    // The same view model goes from no patient to a signed consent and then to one without a date,
    // so each text has to follow the latest applyPatient().
    void theConsentLineAndGeneralNote()
    {
        PacienteListaDto::Fields f = ana();
        f.consentimientoNotas = true;
        f.consentimientoNotasEn = utc("2026-02-01T01:00:00Z");
        f.notaGeneral = QStringLiteral("**Motivo:** ansiedad\n\n- dormir mejor");
        SessionPrepViewModel vm(std::nullopt, SessionPrepViewModel::Services{});
        // With no patient loaded, consent counts as pending, never as given.
        QCOMPARE(vm.consentLabel(), QStringLiteral("Consentimiento pendiente: pedí autorización al iniciar."));
        QCOMPARE(vm.generalNote(), QString());
        vm.applyPatient(PacienteListaDto(f));
        QVERIFY(vm.hasConsent());
        // 01:00 UTC on 1 February is still 31 January in the clinic.
        QCOMPARE(vm.consentLabel(), QStringLiteral("Consentimiento de grabación y Halvora vigente · firmado el 31 ene"));
        QCOMPARE(vm.generalNote(), ui::markdownPlano(*f.notaGeneral));
        // The line above takes its expected value from the same function the page may use, so this
        // one checks separately that the bold marks are gone.
        QVERIFY(!vm.generalNote().contains(QStringLiteral("**")));
        // Consent can be given without a known date; the label then leaves out the signing part
        // instead of showing an empty date.
        f.consentimientoNotasEn.reset();
        vm.applyPatient(PacienteListaDto(f));
        QCOMPARE(vm.consentLabel(), QStringLiteral("Consentimiento de grabación y Halvora vigente"));
    }

    // The label is taken from the entry directly under the top one. A stack with fewer than two
    // entries, or a page there that has no section name, gives the plain "Volver".
    void theBackLabelNamesTheSectionBelow()
    {
        // Stacks run from bottom to top and end with the page itself. With today, agenda and prep
        // the answer is "Agenda", the nearest one. With the patient detail page in between, the
        // patients list further down is not used.
        const QList<QPair<QStringList, QString>> rows{
            {{}, QStringLiteral("Volver")},
            {{QStringLiteral("/session-prep-view")}, QStringLiteral("Volver")},
            {{QStringLiteral("/today-view"), QStringLiteral("/session-prep-view")}, QStringLiteral("Hoy")},
            {{QStringLiteral("/today-view"), QStringLiteral("/agenda-view"), QStringLiteral("/session-prep-view")},
             QStringLiteral("Agenda")},
            {{QStringLiteral("/patients-view"), QStringLiteral("/patient-detail-view"), QStringLiteral("/session-prep-view")},
             QStringLiteral("Volver")},
            {{QStringLiteral("/mi-suscripcion-view"), QStringLiteral("/session-prep-view")}, QStringLiteral("Mis créditos")},
            {{QStringLiteral("/more-view"), QStringLiteral("/session-prep-view")}, QStringLiteral("Tu cuenta")},
        };
        for (const auto &row : rows)
            QVERIFY2(SessionPrepViewModel::backLabelFor(row.first) == row.second,
                     row.first.join(u',').toUtf8() + ": " + SessionPrepViewModel::backLabelFor(row.first).toUtf8());

        // The same from the pages really open.
        ClinicTime::resetForTests();
        PrepRig prep;
        // Replaces the home page the rig opened, so the agenda is the page directly beneath.
        prep.rig.app.navigation->clearStackAndShow(QStringLiteral("/agenda-view"));
        // Started and left pending, as the page stays open for the rest of the test.
        start(prep.rig.app.navigation->navigateTo(QStringLiteral("/session-prep-view")));
        SessionPrepViewModel vm(std::nullopt, prep.services());
        QTRY_COMPARE(vm.backLabel(), QStringLiteral("Agenda"));
        QVERIFY(vm.canGoBack());
    }

    // A loose appointment can still be recorded. The consent is asked for all the same, but as
    // there is no patient to save it on, it is kept in the view model alone.
    void withoutAPatientIdNothingIsRecordedOnTheServer()
    {
        ClinicTime::resetForTests();
        PrepRig prep;
        SessionPrepViewModel vm(appointment("2026-03-11T13:30:00Z", QStringLiteral("Turno suelto"), QStringLiteral("  ")),
                                prep.services());
        // A baseline rather than zero, so requests made while the rig was set up don't matter.
        const int before = int(prep.rig.server().requests().size());
        runSync(vm.load());
        // The appointment's id is "  ", which has to count as no id; otherwise load() would ask
        // the server for a patient with a blank id.
        QVERIFY(!vm.patientId());
        QVERIFY(!vm.hasConsent());
        QCOMPARE(int(prep.rig.server().requests().size()), before);
        QCOMPARE(vm.patientMeta(), QStringLiteral("Turno de la agenda"));

        auto started = start(vm.startSession());
        QVERIFY(prep.rig.answerConsent(true));
        QVERIFY(spinUntil([&] { return !prep.opened.isEmpty(); }));
        QCOMPARE(prep.opened.last().first, QStringLiteral("/session-recording-view"));
        // Checked once the recording page has opened, because a request to record the consent
        // would have gone out before that.
        QCOMPARE(int(prep.rig.server().requests().size()), before);
        QVERIFY(vm.hasConsent());
    }

    // One view model goes through cancel, failure, success and a second start, in that order. Each
    // step relies on the state the one before left, above all that cancel and failure leave the
    // consent not given.
    void theConsentGateRecordsOnceBeforeTheRecording()
    {
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(false);
        // Kept in a variable because the recording page must later receive this same appointment.
        const ReservationDto reservation = appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id);
        SessionPrepViewModel vm(reservation, prep.services());
        runSync(vm.load());
        QCOMPARE(vm.patientId(), std::optional<QString>(patient.id));
        QVERIFY(vm.patient());
        QVERIFY(!vm.hasConsent());

        // Cancelled: nothing recorded, nothing opened.
        auto cancelled = start(vm.startSession());
        QVERIFY(prep.rig.answerConsent(false));
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        QVERIFY(prep.opened.isEmpty());
        QCOMPARE(prep.consentCalls(patient.id), 0);

        // A failed record says so and opens nothing.
        prep.rig.faults().status("/api/app/pacientes/" + patient.id.toUtf8(), 500);
        auto failed = start(vm.startSession());
        QVERIFY(prep.rig.answerConsent(true));
        QVERIFY(spinUntil([&] { return failed->done; }));
        QVERIFY(prep.opened.isEmpty());
        QCOMPARE(vm.errorMessage(), std::optional<QString>(QStringLiteral("No se pudo registrar el consentimiento.")));
        // Without this the next try would meet the same 500 and never reach the recording.
        prep.rig.faults().clear();

        // Confirmed: recorded once, then the microphone recording of this appointment.
        const int before = prep.consentCalls(patient.id);
        // The count taken just before is the baseline, as the failed try may already be in the
        // request log. What matters is that this confirmation adds exactly one PUT.
        auto confirmed = start(vm.startSession());
        QVERIFY(prep.rig.answerConsent(true));
        QVERIFY(spinUntil([&] { return !prep.opened.isEmpty(); }));
        QCOMPARE(prep.consentCalls(patient.id), before + 1);
        QVERIFY(vm.hasConsent());
        QCOMPARE(prep.opened.last().first, QStringLiteral("/session-recording-view"));
        const auto *arguments = routeArgumentsIn<SessionRecordingViewArguments>(prep.opened.last().second);
        QVERIFY(arguments);
        QVERIFY(arguments->modo() == models::ModoSesion::microfono);
        QCOMPARE(arguments->pacienteNombre(), std::optional<QString>(patient.nombreCompleto()));
        QCOMPARE(arguments->reservation(), std::optional<ReservationDto>(reservation));
        // No separate patient id is passed; the appointment in the same arguments already carries
        // it.
        QVERIFY(!arguments->pacienteId());
        QVERIFY(!arguments->wavPath());
        // The recording screen closing ends the operation.
        QVERIFY(!confirmed->done);
        // Closes the recording page, which the running startSession() is waiting for.
        prep.rig.app.navigation->back();
        QVERIFY(spinUntil([&] { return confirmed->done; }));

        // Once given, no dialog.
        prep.opened.clear();
        auto again = start(vm.startSession());
        QVERIFY(spinUntil([&] { return !prep.opened.isEmpty(); }));
        // Looked up only after the recording page has opened, when a dialog would already have
        // been put up. A null result means the gate was passed without asking.
        QCOMPARE(prep.rig.openDialog(QStringLiteral("consent-warning-dialog")), nullptr);
        QCOMPARE(prep.consentCalls(patient.id), before + 1);
        prep.rig.app.navigation->back();
        QVERIFY(spinUntil([&] { return again->done; }));
    }

    // The picker is faked but the files are real ones in a temporary folder, so the WAV check
    // reads true content. Consent is given beforehand, so no dialog comes into it.
    void theWavTestGoesThroughThePicker()
    {
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(true);
        const ReservationDto reservation = appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id);
        SessionPrepViewModel vm(reservation, prep.services());
        runSync(vm.load());
        QVERIFY(vm.hasConsent());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // Cancelled: no error, not busy, nothing opened.
        prep.picker.nextPath.reset();
        runSync(vm.startFromFile());
        QCOMPARE(prep.picker.pathCalls, 1);
        // The picker must be asked for wav files alone. That is only a filter: the next step shows
        // that the content is checked as well.
        QCOMPARE(prep.picker.lastExtensions, QStringList{QStringLiteral("wav")});
        QVERIFY(!vm.isBusy());
        QVERIFY(!vm.errorMessage());
        QVERIFY(prep.opened.isEmpty());

        // Not a WAV: the reader's own message, nothing opened.
        prep.picker.nextPath = writeFile(dir, "notas.wav", QByteArray("esto no es audio, es un texto cualquiera."));
        // The name ends in .wav but the bytes are plain text, so only a look at the header can
        // turn it down.
        runSync(vm.startFromFile());
        QCOMPARE(vm.errorMessage(), std::optional<QString>(QStringLiteral("Solo se aceptan archivos WAV (RIFF/WAVE).")));
        QVERIFY(!vm.isBusy());
        QVERIFY(prep.opened.isEmpty());

        // A good file: busy from the picker until the recording screen closes.
        prep.picker.holdPaths = true;
        // Set before the start, because the choice has to travel with the route arguments checked
        // further down.
        vm.setProcesarInmediato(true);
        const QString good = writeFile(dir, "sesion.wav", pcmWav(16000));
        // Not runSync: the held picker would never be answered and the call would not return.
        auto test = start(vm.startFromFile());
        // The answer can only be given to a picker that is already waiting, so the test lets the
        // operation get that far first.
        QVERIFY(spinUntil([&] { return prep.picker.pathWaiting(); }));
        QVERIFY(vm.isBusy());
        // The previous error goes as the test starts.
        QVERIFY(!vm.errorMessage());
        QVERIFY(prep.picker.answerPath(good));
        QVERIFY(spinUntil([&] { return !prep.opened.isEmpty(); }));
        QCOMPARE(prep.opened.last().first, QStringLiteral("/session-recording-view"));
        const auto *arguments = routeArgumentsIn<SessionRecordingViewArguments>(prep.opened.last().second);
        QVERIFY(arguments);
        QVERIFY(arguments->modo() == models::ModoSesion::archivo);
        QCOMPARE(arguments->wavPath(), std::optional<QString>(good));
        QVERIFY(arguments->procesarInmediato());
        QCOMPARE(arguments->reservation(), std::optional<ReservationDto>(reservation));
        // Leaves time for a wrong early end to show. Without the pause, the busy check could pass
        // just because the flag hadn't been dropped yet.
        QTest::qWait(20);
        QVERIFY(vm.isBusy());
        prep.rig.app.navigation->back();
        QVERIFY(spinUntil([&] { return test->done; }));
        QVERIFY(!test->error);
        QVERIFY(!vm.isBusy());
    }

    // The operation outlives its page. When the picker answers after the view model is gone, the
    // operation has to end by itself without opening the recording.
    void aPageClosedWhileThePickerIsOpenOpensNothing()
    {
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(true);
        QTemporaryDir dir;
        // A valid file, so a refusal can't be the reason that nothing opens; only the closed page
        // can.
        const QString good = writeFile(dir, "sesion.wav", pcmWav(1600));
        prep.picker.holdPaths = true;
        // On the heap, so it can be deleted while startFromFile() is suspended in the picker.
        auto *vm = new SessionPrepViewModel(appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id),
                                            prep.services());
        runSync(vm->load());
        auto test = start(vm->startFromFile());
        QVERIFY(spinUntil([&] { return prep.picker.pathWaiting(); }));
        delete vm;
        QVERIFY(prep.picker.answerPath(good));
        QVERIFY(spinUntil([&] { return test->done; }));
        // A page opened late, after the operation has ended, would still be caught by the check
        // below.
        QTest::qWait(20);
        QVERIFY(prep.opened.isEmpty());
    }

    void theNoteStyleIsSavedOnThePatient_data()
    {
        // Empty texts and -1 stand for nothing chosen.
        QTest::addColumn<QString>("plantillaText");
        QTest::addColumn<int>("estiloCode");
        QTest::addColumn<QString>("marcoText");
        QTest::addColumn<int>("enfoqueCode");
        // The complete body expected on the server. Fields not chosen are left out rather than
        // sent as null, and the comparison is exact.
        QTest::addColumn<QString>("body");
        // Each limpiar flag tells the server to drop an older choice. limpiarPlantilla is true
        // when no own template was picked, limpiarEnfoque when neither a framework nor an approach
        // was. Here both were picked, so both are false.
        QTest::newRow("own template, own framework")
            << QStringLiteral("pl-1") << -1 << QStringLiteral("mc-1") << -1
            << QStringLiteral(R"({"plantillaNotaId":"pl-1","limpiarPlantilla":false,"marcoTerapeuticoId":"mc-1","limpiarEnfoque":false})");
        QTest::newRow("standard style and approach")
            << QString() << 2 << QString() << 3
            << QStringLiteral(R"({"estiloNota":2,"limpiarPlantilla":true,"enfoqueTerapeutico":3,"limpiarEnfoque":false})");
        // No framework and no approach: both keys are absent and limpiarEnfoque is the only trace
        // of it.
        QTest::newRow("own template, no framework or approach")
            << QStringLiteral("pl-2") << -1 << QString() << -1
            << QStringLiteral(R"({"plantillaNotaId":"pl-2","limpiarPlantilla":false,"limpiarEnfoque":true})");
        // Style 0 is a real choice and must be sent as 0. Code that took zero for nothing chosen
        // would fail on this row.
        QTest::newRow("standard style, own framework")
            << QString() << 0 << QStringLiteral("mc-2") << -1
            << QStringLiteral(R"({"estiloNota":0,"limpiarPlantilla":true,"marcoTerapeuticoId":"mc-2","limpiarEnfoque":false})");
    }

    void theNoteStyleIsSavedOnThePatient()
    {
        QFETCH(QString, plantillaText);
        QFETCH(int, estiloCode);
        QFETCH(QString, marcoText);
        QFETCH(int, enfoqueCode);
        QFETCH(QString, body);
        const auto text = [](const QString &value) {
            return value.isEmpty() ? std::optional<QString>() : std::optional<QString>(value);
        };
        // Only negative codes mean nothing chosen; 0 passes through as a value.
        const auto code = [](int value) { return value < 0 ? std::optional<int>() : std::optional<int>(value); };
        const std::optional<QString> plantilla = text(plantillaText);
        const std::optional<int> estilo = code(estiloCode);
        const std::optional<QString> marco = text(marcoText);
        const std::optional<int> enfoque = code(enfoqueCode);
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(true);
        SessionPrepViewModel vm(appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id),
                                prep.services());
        runSync(vm.load());
        PlantillaNotaPickerResult choice;
        choice.plantillaNotaId = plantilla;
        choice.estiloNota = estilo;
        choice.marcoTerapeuticoId = marco;
        choice.enfoqueTerapeutico = enfoque;
        // Never sent.
        choice.siempre = true;
        choice.indicaciones = QStringLiteral("más breve");
        choice.profundo = true;
        prep.pickerAnswer = choice;
        runSync(vm.chooseNoteStyle());
        QCOMPARE(prep.pickerRequests.size(), 1);
        const PlantillaNotaPickerRequest &request = prep.pickerRequests.first();
        QVERIFY(request.modo == models::PlantillaNotaPickerModo::generar);
        // The picker is opened for this patient alone, so it must not offer the wider scope that
        // siempre would answer.
        QVERIFY(!request.mostrarAlcance);
        QCOMPARE(request.nombrePaciente, std::optional<QString>(vm.displayName()));
        QCOMPARE(request.numeroSesion, std::optional<int>(vm.patient()->proximaSesionNumero()));
        // The frameworks have to be handed to the picker; an empty list would pass, a missing one
        // would not.
        QVERIFY(request.marcos.has_value());
        const QList<DevRequest> puts = prep.puts(patient.id);
        QCOMPARE(puts.size(), 1);
        QVERIFY(puts.first().json);
        // Parsing both sides makes key order and spacing irrelevant, while an extra, missing or
        // null key still fails.
        const nlohmann::json sent = nlohmann::json::parse(puts.first().json->dump());
        const nlohmann::json expected = nlohmann::json::parse(body.toStdString());
        QVERIFY2(sent == expected, sent.dump().c_str());
        QVERIFY(!vm.busy(SessionPrepViewModel::noteStyleKey()));
        QVERIFY(!vm.errorMessage());
        // The view model must show the saved template without another load(). Rows with a standard
        // style have no template to compare.
        if (plantilla)
            QCOMPARE(vm.patient()->plantillaNotaId(), plantilla);
    }

    // Dismissing the picker is not an error and sends nothing. A refused save gives its message,
    // frees the busy key so the user can try again, and the next good save clears the message.
    void aDismissedPickerSavesNothingAndAFailedSaveSaysSo()
    {
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(true);
        SessionPrepViewModel vm(appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id),
                                prep.services());
        runSync(vm.load());
        prep.pickerAnswer.reset();
        runSync(vm.chooseNoteStyle());
        QCOMPARE(prep.pickerRequests.size(), 1);
        QVERIFY(prep.puts(patient.id).isEmpty());
        QVERIFY(!vm.errorMessage());

        PlantillaNotaPickerResult choice;
        choice.estiloNota = 1;
        prep.pickerAnswer = choice;
        // Set after load(), so the patient is there and it is the save that fails.
        prep.rig.faults().status("/api/app/pacientes/" + patient.id.toUtf8(), 500);
        runSync(vm.chooseNoteStyle());
        QCOMPARE(vm.errorMessage(), std::optional<QString>(QStringLiteral("No se pudo cambiar cómo se escribe la nota.")));
        QVERIFY(!vm.busy(SessionPrepViewModel::noteStyleKey()));
        prep.rig.faults().clear();
        runSync(vm.chooseNoteStyle());
        QVERIFY(!vm.errorMessage());
        QCOMPARE(vm.noteTemplateName(), QStringLiteral("DAP"));
    }

    // A note style saved with no answer (answered after the client's
    // time-out: kept; the connection closed once it was read: not kept)
    // reads the patient again, so the page shows what the server has, and
    // says that it is not known; chosen again, the server holds it.
    void aNoteStyleSavedWithNoAnswerShowsWhatTheServerKept_data()
    {
        // Plain literals in the rows below are turned into QString by QTest, so they fit this
        // column.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("kept");
        // The part of the message that differs, put in place of %1 in the shared sentence.
        QTest::addColumn<QString>("cause");
        QTest::newRow("late") << "delay" << true << QStringLiteral("el servidor no respondió a tiempo");
        QTest::newRow("cut") << "drop" << false
                             << QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
    }
    void aNoteStyleSavedWithNoAnswerShowsWhatTheServerKept()
    {
        QFETCH(QString, fault);
        QFETCH(bool, kept);
        QFETCH(QString, cause);
        ClinicTime::resetForTests();
        PrepRig prep;
        const DevPaciente patient = prep.patient(true);
        SessionPrepViewModel vm(appointment("2026-03-11T13:30:00Z", patient.nombreCompleto(), patient.id),
                                prep.services());
        runSync(vm.load());
        const QString before = vm.noteTemplateName();
        // Guards the check at the end: if the patient already had DAP, a kept and a lost save
        // would look alike.
        QVERIFY(before != QStringLiteral("DAP"));
        PlantillaNotaPickerResult choice;
        choice.estiloNota = 1;
        prep.pickerAnswer = choice;
        const QByteArray path = "/api/app/pacientes/" + patient.id.toUtf8();
        if (fault == QLatin1String("delay"))
            prep.rig.faults().delay(path, 3'600'000);
        else
            prep.rig.faults().drop(path);
        // Not runSync: in the delayed case the operation ends only once the test has moved the
        // fake time on.
        auto choosing = start(vm.chooseNoteStyle());
        // The request must have reached the server before time moves; otherwise the time-out could
        // strike before there was anything to keep.
        QVERIFY(spinUntil([&] { return prep.puts(patient.id).size() == 1; }));
        // Time goes forward in steps, with a turn of the event loop between them, so that a timer
        // set in answer to one step is there for the next. It stops as soon as the operation ends
        // and gives up after 70 steps.
        for (int i = 0; i < 70 && !choosing->done; ++i) {
            QTest::qWait(1);
            prep.rig.time().advance(1000);
        }
        QVERIFY(spinUntil([&] { return choosing->done; }));
        QCOMPARE(vm.errorMessage().value_or(QString()),
                 QStringLiteral("No sabemos si se cambió cómo se escribe la nota: %1. Si no se ve lo que elegiste, "
                                "elegilo de nuevo.")
                     .arg(cause));
        // The delayed save shows the new style and the cut one the old style, so the text can come
        // neither from the choice itself nor from the state before it, but has to be read from the
        // server.
        QCOMPARE(vm.noteTemplateName(), kept ? QStringLiteral("DAP") : before);
        QVERIFY(!vm.busy(SessionPrepViewModel::noteStyleKey()));

        // The faults are not cleared first, so this passes only if the delay or the cut was used
        // up by the first save.
        runSync(vm.chooseNoteStyle());
        QVERIFY(!vm.errorMessage());
        QCOMPARE(vm.noteTemplateName(), QStringLiteral("DAP"));
        // One PUT for each choice made: the unanswered save was not silently sent again.
        QCOMPARE(prep.puts(patient.id).size(), 2);
    }
};

// Pages and dialogs are widgets, so a full QApplication has to exist before any test runs. The
// exit code is what qExec returns, which is 0 when every test passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSessionPrepViewModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_prep_view_model.moc"
