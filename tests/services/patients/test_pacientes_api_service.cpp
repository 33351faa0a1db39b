/*
 * Drives PacientesApiService through the real network transport against a DevServer, then checks
 * both the request the server received and the objects or failure the caller got. For every test,
 * init() builds a new chain of clock, server, transport, ApiService and service, in which later
 * links use earlier ones, and cleanup() takes it down backwards. Tests shape the server's side
 * through its store (patients) and its faults (dropped or replaced replies). Request bodies and
 * queries are compared byte for byte, so field order and escaping are part of what is checked.
 */
#include "services/patients/pacientes_api_service.h"

#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/agenda/professional_calendar.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/log_capture.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QTest>

#include <memory>

using testing_support::runSync;

// QTest keeps data columns in QVariant, so these types need a metatype before addColumn and QFETCH
// can use them. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(PacienteUpdate)
Q_DECLARE_METATYPE(models::NuevoPacienteInput)

namespace {

// Runs the task to its end and turns the outcome into a value: the exception if it threw, null if
// it succeeded. QVERIFY(failureOf(...)) therefore asserts a failure; a successful result is thrown
// away.
template <class T>
std::exception_ptr failureOf(core::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestPacientesApiService : public QObject
{
    Q_OBJECT

private:
    // Declared in the order they are built. QTest keeps one object for all the tests, so these are
    // replaced by init() and cleanup() and not by the constructor and destructor.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<PacientesApiService> _pacientes;

    // Needs at least one recorded request. It returns a copy, which stays valid after
    // clearRequests().
    DevRequest lastRequest() const { return _server->requests().last(); }

private slots:
    void initTestCase() { ClinicTime::ensureInitialized(); }

    // QTest calls this before every test function and again for each data row, so patients created
    // in one row are gone in the next.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // A failure here makes QTest skip the test function, so no test runs without a server.
        QVERIFY(_server->listen() != 0);
        // Server, transport and client all read the same fake clock, so they agree on the time.
        _server->setClock([this] { return _clock->nowUtcMs(); });
        _server->store().reset();
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        // The one fake scheduler fills both of the last two parameters.
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        // Added before the service is used, so its calls carry the development token.
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _pacientes = std::make_unique<PacientesApiService>(*_api);
    }

    void cleanup()
    {
        // Users go before what they use: the service refers to the ApiService, which refers to the
        // transport and the clock. The server must also go before the clock, since its callback
        // reads _clock.
        _pacientes.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    void listSendsTheTrimmedFilterOnlyWhenNotBlank_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("count");
        // A null QString stands for no filter at all, while the next row passes a real string of
        // spaces. Both must give the same query, without a Filter, and the 27 seeded patients.
        QTest::newRow("none") << QString() << QByteArray("MaxResultCount=100") << 27;
        QTest::newRow("spaces only") << QStringLiteral("   ") << QByteArray("MaxResultCount=100") << 27;
        QTest::newRow("blanks around a name") << QStringLiteral("  Pereira ")
                                              << QByteArray("MaxResultCount=100&Filter=Pereira") << 1;
        // The text goes out as typed; ignoring case and accents is left to the server, which still
        // finds one patient.
        QTest::newRow("case and accents ignored") << QStringLiteral("GIMENEZ")
                                                  << QByteArray("MaxResultCount=100&Filter=GIMENEZ") << 1;
        // A bare plus in a query is commonly decoded as a space, so it has to travel as %2B.
        QTest::newRow("a phone's plus reaches the server") << QStringLiteral("+598")
                                                           << QByteArray("MaxResultCount=100&Filter=%2B598") << 0;
        // Escaping works on UTF-8 bytes: é is C3 A9 and becomes %C3%A9.
        QTest::newRow("accents and a plus") << QStringLiteral("Giménez+") << QByteArray("MaxResultCount=100&Filter=Gim%C3%A9nez%2B")
                                            << 0;
    }

    void listSendsTheTrimmedFilterOnlyWhenNotBlank()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, query);
        QFETCH(int, count);
        // isNull, not isEmpty, picks the no-filter call, so only the first row takes that path.
        const auto page = runSync(_pacientes->list(filter.isNull() ? std::nullopt : std::optional<QString>(filter)));
        // The raw query is compared before any decoding, which would hide a wrongly escaped plus.
        QCOMPARE(lastRequest().rawQuery, query);
        QCOMPARE(page.items().size(), count);
        QCOMPARE(page.totalCount(), count);
    }

    void aLargePracticeGivesTheFirstHundred()
    {
        _server->store().seedCaseload(223); // the demo practice's 27 patients and 223 more
        const auto page = runSync(_pacientes->list());
        QCOMPARE(page.items().size(), 100);
        // The total counts all of the practice, 27 + 223 = 250, and not the rows on this page.
        QCOMPARE(page.totalCount(), 250);
    }

    // A server that answers far more than the page asked for: the list reads
    // the hundred asked for, says in the log how many it left, and the rest
    // never becomes rows.
    void anAnswerLargerThanAskedIsReadUpToThePage()
    {
        const core::HttpParams one{{QStringLiteral("MaxResultCount"), QStringLiteral("1")}};
        // One real item serves as the mould, so the copies carry the fields a patient is read
        // from. It is asked for through the client directly because list() asks for a hundred.
        const core::Json sample = runSync(_api->client().get(QStringLiteral("api/app/pacientes"), one)).body->toJson();
        core::Json items = core::Json::array();
        for (int i = 0; i < 5000; ++i) {
            core::Json item = sample["items"][0];
            // Distinct, numbered ids let the checks below tell which items were kept and in what
            // order.
            item["id"] = QStringLiteral("p-%1").arg(i).toStdString();
            items.push_back(std::move(item));
        }
        core::Json answer;
        answer["totalCount"] = 5000;
        answer["items"] = std::move(items);
        // Queued only now because it applies to the next request on this path; any earlier, the
        // sample request would have used it up.
        _server->faults().replaceReplyNext("/api/app/pacientes", DevReply::json(answer));

        // Has to exist before the call to catch the line that the call logs.
        testing_support::LogCapture log;
        const auto page = runSync(_pacientes->list());
        QCOMPARE(page.items().size(), PacientesApiService::listMaxResultCount);
        QCOMPARE(page.items().first().id(), QStringLiteral("p-0"));
        // Items 0 to 99 make up the hundred, so the first ones are kept in order. The total still
        // says 5000, and the log reports 5000 - 100 = 4900.
        QCOMPARE(page.items().last().id(), QStringLiteral("p-99"));
        QCOMPARE(page.totalCount(), 5000);
        QVERIFY2(log.contains(QStringLiteral(
                     "GET /api/app/pacientes answered 5000 items to MaxResultCount 100; 4900 left unread.")),
                 qPrintable(log.lines().join(u'\n')));
    }

    // A new patient or a general note whose connection closes after the
    // request went out reaches the server once; the caller gets the failure,
    // worded for the therapist as a change that may have been made, and
    // looks before trying again.
    void aDroppedSaveReachesTheServerOnceAndFails()
    {
        // Created before the faults are set, since this request goes to the same path that is
        // about to drop connections. The note needs an existing patient.
        const models::PacienteListaDto created = runSync(_pacientes->create(QStringLiteral("Lucas")));
        const QByteArray notePath = "/api/app/pacientes/" + core::UrlHelpers::segment(created.id());
        _server->faults().drop("/api/app/pacientes");
        _server->faults().drop(notePath);
        // Forgets the creation above, which would otherwise count as a second request to the list
        // path.
        _server->clearRequests();
        const std::exception_ptr createFailure = failureOf(_pacientes->create(QStringLiteral("Ana")));
        const std::exception_ptr noteFailure = failureOf(_pacientes->guardarNotaGeneral(created.id(), "Primera."));
        // Gives a repeated request real time to arrive; counting at once could miss it.
        QTest::qWait(300);
        for (const std::exception_ptr &failure : {createFailure, noteFailure}) {
            QVERIFY(failure);
            // An unknown outcome differs from a refusal: the server may have made the change, so
            // the message asks to look first.
            QVERIFY(ApiService::isUnknownOutcome(failure));
            QCOMPARE(ApiService::messageFrom(failure),
                     QStringLiteral("Se cortó la conexión antes de que el servidor respondiera y no sabemos si se "
                                    "hizo el cambio. Revisá si ya está antes de intentar de nuevo."));
        }
        QCOMPARE(_server->requestsTo("/api/app/pacientes").size(), 1);
        QCOMPARE(_server->requestsTo(notePath).size(), 1);
    }

    void getReadsThePatientWithItsLastSessions()
    {
        const QString martin = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");
        const models::PacienteListaDto read = runSync(_pacientes->get(martin));
        QCOMPARE(read.nombreCompleto(), QStringLiteral("Martín Pereira"));
        QVERIFY(read.tieneCuenta());
        QVERIFY(read.ultimaSesionId().has_value());
        QVERIFY(!read.sesionesRecientes().isEmpty());
        // The recent sessions begin with the latest, so the first one is the session that
        // ultimaSesionId names.
        QCOMPARE(read.sesionesRecientes().first().id(), *read.ultimaSesionId());
    }

    void unknownAndUnsafeIds()
    {
        // A well-formed but unknown id does go to the server, and its refusal becomes this
        // message.
        const std::exception_ptr missing = failureOf(_pacientes->get(QStringLiteral("nadie")));
        QCOMPARE(ApiService::messageFrom(missing), QStringLiteral("No encontramos ese paciente."));
        _server->clearRequests();
        // An empty id would address the list itself, and dot segments are resolved away when a URL
        // is normalised, so these three would reach another path. They must throw before anything
        // is sent.
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            try {
                runSync(_pacientes->get(id));
                // QFAIL returns from the test. Only InvalidIdError is caught, so any other
                // exception fails it as well.
                QFAIL("an unsafe id was sent");
            } catch (const core::InvalidIdError &) {
            }
        }
        QVERIFY(_server->requests().isEmpty());
        // The slash is escaped, which keeps the whole id in one path segment instead of climbing
        // to another resource. Only the path matters here, so the outcome is ignored.
        failureOf(_pacientes->get(QStringLiteral("../sesiones")));
        QCOMPARE(lastRequest().path, QByteArray("/api/app/pacientes/..%2Fsesiones"));
    }

    void updateBodies_data()
    {
        QTest::addColumn<PacienteUpdate>("values");
        QTest::addColumn<QByteArray>("body");
        // Values left unset are missing from the body and not sent as null, while the two flags
        // are written even when false.
        PacienteUpdate flagsOnly;
        QTest::newRow("only the two flags") << flagsOnly
                                            << QByteArray(R"({"limpiarPlantilla":false,"limpiarEnfoque":false})");
        PacienteUpdate name;
        name.nombre = QStringLiteral("Martín José");
        QTest::newRow("a name alone") << name
                                      << QByteArray(R"({"nombre":"Martín José","limpiarPlantilla":false,"limpiarEnfoque":false})");
        PacienteUpdate clearTemplate;
        clearTemplate.estiloNota = 2;
        // The clear flag wins over an id set beside it: p-1 does not appear in the body, while the
        // unrelated note style does.
        clearTemplate.plantillaNotaId = QStringLiteral("p-1");
        clearTemplate.limpiarPlantilla = true;
        QTest::newRow("template cleared") << clearTemplate
                                          << QByteArray(R"({"estiloNota":2,"limpiarPlantilla":true,"limpiarEnfoque":false})");
        PacienteUpdate clearApproach;
        clearApproach.marcoTerapeuticoId = QStringLiteral("m-1");
        clearApproach.enfoqueTerapeutico = 3;
        // This one flag holds back two values, the framework id and the approach number.
        clearApproach.limpiarEnfoque = true;
        QTest::newRow("approach cleared") << clearApproach
                                          << QByteArray(R"({"limpiarPlantilla":false,"limpiarEnfoque":true})");
        PacienteUpdate everything;
        everything.nombre = QStringLiteral("Ana");
        everything.apellido = QStringLiteral("Sosa");
        everything.telefono = QStringLiteral("+598 99 214 873");
        everything.email = QStringLiteral("ana@correo.com.uy");
        everything.duracionSesionMinutos = 45;
        // The price is a floating-point value, so a whole 2500 is written as 2500.0.
        everything.precioSesion = 2500;
        everything.whatsAppRecordatoriosOptOut = true;
        everything.estiloNota = 1;
        everything.plantillaNotaId = QStringLiteral("p-2");
        everything.marcoTerapeuticoId = QStringLiteral("m-2");
        everything.enfoqueTerapeutico = 4;
        QTest::newRow("every value, in order")
            << everything
            << QByteArray(R"({"nombre":"Ana","apellido":"Sosa","telefono":"+598 99 214 873","email":"ana@correo.com.uy",)"
                          R"("duracionSesionMinutos":45,"precioSesion":2500.0,"whatsAppRecordatoriosOptOut":true,)"
                          R"("estiloNota":1,"plantillaNotaId":"p-2","limpiarPlantilla":false,"marcoTerapeuticoId":"m-2",)"
                          R"("enfoqueTerapeutico":4,"limpiarEnfoque":false})");
    }

    void updateBodies()
    {
        QFETCH(PacienteUpdate, values);
        QFETCH(QByteArray, body);
        const QString ana = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002");
        const models::PacienteListaDto updated = runSync(_pacientes->update(ana, values));
        QCOMPARE(lastRequest().method, QByteArray("PUT"));
        QCOMPARE(lastRequest().body, body);
        // Only what was sent changed; the rest is as seeded.
        QCOMPARE(updated.nombre(), values.nombre.value_or(QStringLiteral("Ana")));
        QCOMPARE(updated.telefono(), std::optional<QString>(values.telefono.value_or(QStringLiteral("+598 99 214 873"))));
        if (values.limpiarEnfoque) {
            // Clearing the approach takes the framework's name away too, not just the approach
            // number.
            QVERIFY(!updated.enfoqueTerapeutico());
            QVERIFY(!updated.marcoNombre());
        }
    }

    void createAndConsent()
    {
        const models::PacienteListaDto created = runSync(_pacientes->create(QStringLiteral("Lucas")));
        QCOMPARE(lastRequest().body, QByteArray(R"({"nombre":"Lucas"})"));
        QCOMPARE(created.nombreCompleto(), QStringLiteral("Lucas"));
        // A patient with no earlier sessions starts at session number 1.
        QCOMPARE(created.proximaSesionNumero(), 1);
        QVERIFY(!created.consentimientoNotas());
        const std::exception_ptr blank = failureOf(_pacientes->create(QStringLiteral("  ")));
        QCOMPARE(ApiService::messageFrom(blank), QStringLiteral("El nombre del paciente es obligatorio."));

        // Giving consent a second time must work like the first: same body, no failure, consent
        // and its date still there.
        for (int time = 0; time < 2; ++time) {
            const models::PacienteListaDto consented = runSync(_pacientes->registrarConsentimientoNotas(created.id()));
            QCOMPARE(lastRequest().body, QByteArray(R"({"consentimientoNotas":true})"));
            QVERIFY(consented.consentimientoNotas());
            QVERIFY(consented.consentimientoNotasEn().has_value());
        }
        // The list reads what was stored.
        const auto page = runSync(_pacientes->list(QStringLiteral("lucas")));
        QCOMPARE(page.items().size(), 1);
    }

    void crearPostsTheWizardsRecord_data()
    {
        QTest::addColumn<models::NuevoPacienteInput>("input");
        QTest::addColumn<QByteArray>("body");
        models::NuevoPacienteInput bare;
        // With only the names given, the session count, the reminder opt-out and the modality
        // still go out with their defaults; the optional values are left out.
        bare.nombre = QStringLiteral("Lucía");
        bare.apellido = QStringLiteral("Núñez");
        QTest::newRow("names only") << bare
                                    << QByteArray(R"({"nombre":"Lucía","apellido":"Núñez","sesionesPrevias":0,)"
                                                  R"("whatsAppRecordatoriosOptOut":false,"modalidadHabitual":0})");
        models::NuevoPacienteInput full = bare;
        full.telefono = QStringLiteral("+598 99 000 111");
        full.email = QStringLiteral("lucia@correo.com.uy");
        // Only month and year survive: 17 April 2023 is sent as 2023-04-01.
        full.enTerapiaDesde = QDate(2023, 4, 17);
        full.sesionesPrevias = 12;
        full.duracionSesionMinutos = 45;
        full.precioSesion = 2500.0;
        full.whatsAppRecordatoriosOptOut = true;
        full.modalidadHabitual = 1;
        full.estiloNota = 2;
        full.enfoqueTerapeutico = 3;
        // Spaces and the newline at the ends are trimmed, while the Markdown inside is sent
        // untouched.
        full.notaGeneral = QStringLiteral("  **Motivo**: insomnio.\n");
        QTest::newRow("everything, style and approach")
            << full
            << QByteArray(R"({"nombre":"Lucía","apellido":"Núñez","telefono":"+598 99 000 111",)"
                          R"("email":"lucia@correo.com.uy","enTerapiaDesde":"2023-04-01","sesionesPrevias":12,)"
                          R"("duracionSesionMinutos":45,"precioSesion":2500.0,"whatsAppRecordatoriosOptOut":true,)"
                          R"("modalidadHabitual":1,"estiloNota":2,"enfoqueTerapeutico":3,)"
                          R"("notaGeneral":"**Motivo**: insomnio."})");
        // Copied from the full record, so style 2 and approach 3 are still set. The template id
        // takes the place of the style and the framework id that of the approach, so neither
        // number is sent.
        models::NuevoPacienteInput own = full;
        own.plantillaNotaId = QStringLiteral("p-1");
        own.marcoTerapeuticoId = QStringLiteral("m-1");
        own.notaGeneral = QStringLiteral("   ");
        // A year below 1000 must still be written with four digits, and the day again becomes the
        // first: 0987-11-01.
        own.enTerapiaDesde = QDate(987, 11, 3);
        QTest::newRow("own template and framework hide style and approach; a blank note is left out")
            << own
            << QByteArray(R"({"nombre":"Lucía","apellido":"Núñez","telefono":"+598 99 000 111",)"
                          R"("email":"lucia@correo.com.uy","enTerapiaDesde":"0987-11-01","sesionesPrevias":12,)"
                          R"("duracionSesionMinutos":45,"precioSesion":2500.0,"whatsAppRecordatoriosOptOut":true,)"
                          R"("modalidadHabitual":1,"plantillaNotaId":"p-1","marcoTerapeuticoId":"m-1"})");
    }

    void crearPostsTheWizardsRecord()
    {
        QFETCH(models::NuevoPacienteInput, input);
        QFETCH(QByteArray, body);
        const models::PacienteListaDto created = runSync(_pacientes->crear(input));
        QCOMPARE(lastRequest().method, QByteArray("POST"));
        QCOMPARE(lastRequest().path, QByteArray("/api/app/pacientes"));
        QCOMPARE(lastRequest().body, body);
        // Holds for all the rows, since they build on the same two names.
        QCOMPARE(created.nombreCompleto(), QStringLiteral("Lucía Núñez"));
        QCOMPARE(created.telefono(), input.telefono);
        // A missing note and a blank one both come down to an empty string here, matching a
        // patient stored without a note.
        const QString nota = input.notaGeneral.value_or(QString()).trimmed();
        QCOMPARE(created.notaGeneral().value_or(QString()), nota);
    }

    void anotherTherapistsPatientIsNotFound()
    {
        // Put straight into the store, as a patient created through the API would belong to the
        // signed-in therapist.
        DevPaciente other;
        other.professionalId = QStringLiteral("otro-profesional");
        other.nombre = QStringLiteral("Ajena");
        const QString id = _server->store().addPaciente(other).id;
        // The same words as for an id that does not exist, so the reply does not tell that the
        // patient is someone else's.
        QCOMPARE(ApiService::messageFrom(failureOf(_pacientes->get(id))), QStringLiteral("No encontramos ese paciente."));
        QVERIFY(failureOf(_pacientes->update(id, PacienteUpdate{})));
        QCOMPARE(_server->store().pacienteById(id)->nombre, QStringLiteral("Ajena"));
        _server->clearRequests();
        // update checks the id just as get does, before any request leaves.
        QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(_pacientes->update(QStringLiteral(".."), PacienteUpdate{})));
        QVERIFY(_server->requests().isEmpty());
    }

    void anEmptyBodyFailsGet()
    {
        // The status says success but there is no patient to read. The call has to fail instead of
        // returning one with empty fields.
        _server->faults().answerNext("/api/app/pacientes/x", DevReply::empty(200));
        QVERIFY(failureOf(_pacientes->get(QStringLiteral("x"))));
    }
};

// The core application gives the sockets of client and server an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestPacientesApiService)
#include "test_pacientes_api_service.moc"
