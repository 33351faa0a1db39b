/*
 * Drives the session and clinical-note client against a development server held in the same
 * process and checks both directions: the requests that go out and the DTOs or exceptions that
 * come back. For each test the fixture builds a fake clock, the server, a network transport, an
 * API client and the service, in that order, because later ones are given the earlier ones. Tests
 * run the client's tasks to completion with runSync, then look at the last request the server
 * recorded. Where a state cannot be reached through the client, they write it straight into the
 * server's session store or queue a faulty reply.
 */
#include "services/notes/sesiones_api_service.h"

#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "dev_multipart.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/record_json.h"
#include "support/run_sync.h"

#include <QTest>

#include <memory>

using models::NotaClinicaDto;
using models::SesionDto;
using testing_support::jsonOf;
using testing_support::keysOf;
using testing_support::runSync;
using Json = nlohmann::ordered_json;

namespace {

// Runs the task to its end and hands back what it threw, or a null pointer when it finished
// normally. Keeping the exception as a value lets one failure be checked twice, once for its type
// with is and once for its status with statusOf.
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

// Tells three cases apart: the response status for an HttpFailure that has a response, 0 for an
// HttpFailure without one, and -1 for any other exception. Comparing with 404 therefore fails for
// a JSON type error as well as for another status. The pointer must hold an exception, as
// rethrowing needs one.
int statusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        return failure.response() ? failure.response()->status : 0;
    } catch (...) {
        return -1;
    }
}

// Finds the type by rethrowing and catching by reference, so an exception class derived from E
// counts as a match too.
template <class E>
bool is(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Gives exactly `bytes` bytes when asked for 4 or more: the "RIFF" tag and then 0x01 filler, so
// wav(10) is 4 + 6. The content depends on the length alone, which is why a test can call
// wav(1000) a second time and expect the same data and the same hash.
QByteArray wav(int bytes)
{
    QByteArray data("RIFF");
    data.append(QByteArray(bytes - 4, '\x01'));
    return data;
}

} // namespace

class TestSesionesApiService : public QObject
{
    Q_OBJECT

private:
    // Declared in the order in which init builds them, so that even without cleanup the members
    // would be destroyed users first and the clock last.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<SesionesApiService> _sesiones;

    // Returns a copy of the latest request of any kind, so it has to be read before the next
    // runSync sends another one. At least one request must have been recorded.
    DevRequest lastRequest() const { return _server->requests().last(); }

    // Creates the session through the service itself, so this also becomes the last recorded
    // request. It has no reservation and is neither a trial nor an uploaded file.
    QString newSesion(const QString &pacienteId = QStringLiteral("p1"))
    {
        return runSync(_sesiones->create(std::nullopt, pacienteId, QStringLiteral("Ana Pérez"), false, false)).id();
    }

    // Refers to the server's own record, so a change made here is what the client sees on its next
    // read. The id must belong to an existing session, because the lookup result is dereferenced
    // directly.
    DevSesion &stored(const QString &id) { return *_server->sessions().find(id); }

private slots:
    // Qt Test calls this before each test function, and once per row for the data-driven ones, so
    // sessions and recorded requests do not carry over from one row to the next.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        // The server takes its time from the same fake clock as the client, which is what allows
        // exact comparisons such as the finishing time of a recording against nowUtcMs().
        _server->setClock([this] { return _clock->nowUtcMs(); });
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        // The token is taken from this server instance, so it is added again for each new server
        // and not shared between tests.
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _sesiones = std::make_unique<SesionesApiService>(*_api);
    }

    // Takes the objects down from the last user to the first dependency. The transport and the API
    // client were given references to the clock, and the server's clock callback reads _clock, so
    // the clock has to go last.
    void cleanup()
    {
        _sesiones.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    // The page size is sent in all rows. The filters follow in a fixed order, PacienteId before
    // Desde before Hasta, and one that is not given leaves no key behind. The text is compared
    // exactly, so the percent-encoding of the colons counts too.
    void listSendsTheGivenFiltersInOrder_data()
    {
        QTest::addColumn<bool>("withPaciente");
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("nothing given") << false << false << QByteArray("MaxResultCount=100");
        QTest::newRow("patient") << true << false << QByteArray("MaxResultCount=100&PacienteId=p1");
        QTest::newRow("range in UTC") << false << true
                                      << QByteArray("MaxResultCount=100&Desde=2026-01-01T03%3A00%3A00.000Z"
                                                    "&Hasta=2026-01-02T03%3A00%3A00.000Z");
    }

    void listSendsTheGivenFiltersInOrder()
    {
        QFETCH(bool, withPaciente);
        QFETCH(bool, withRange);
        QFETCH(QByteArray, query);
        // Midnight in Montevideo (UTC-3), handed in with its offset.
        const QDateTime desde = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00-03:00"), Qt::ISODate);
        const std::optional<QString> paciente = withPaciente ? std::optional<QString>("p1") : std::nullopt;
        const std::optional<QDateTime> from = withRange ? std::optional(desde) : std::nullopt;
        // One day after the start, so the range runs from 2026-01-01T03:00Z to 2026-01-02T03:00Z
        // once both ends are turned into UTC.
        const std::optional<QDateTime> to = withRange ? std::optional(desde.addDays(1)) : std::nullopt;
        // The demo practice has recorded sessions of its own.
        const int seeded = runSync(_sesiones->list(paciente, from, to)).totalCount();
        // The count of seeded sessions is taken before these two are made, so the expectations
        // below are differences and do not depend on how many sessions the demo data holds.
        const QString first = newSesion(QStringLiteral("p1"));
        newSesion(QStringLiteral("p2"));
        const auto page = runSync(_sesiones->list(paciente, from, to));
        QCOMPARE(lastRequest().rawQuery, query);
        // With the filter on p1 the session of p2 drops out and the total grows by 1. Without any
        // filter it grows by 2. With the range it grows by 0, as the range opens at 03:00Z and
        // neither new session falls inside it.
        if (withPaciente) {
            QCOMPARE(page.totalCount(), seeded + 1);
            QCOMPARE(page.items()[0].id(), first);
        } else {
            // Both sessions were made at the clock's start, 2026-01-01T00:00Z: inside
            // the range as well as without one.
            QCOMPARE(page.totalCount(), seeded + (withRange ? 0 : 2));
        }
    }

    // An id that is not given must be left out of the JSON altogether, not sent as null. The lists
    // are compared in order, so the key order is fixed as well.
    void createSendsOnlyTheGivenKeys_data()
    {
        QTest::addColumn<bool>("withIds");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("trial session") << false << QStringList{"pacienteNombre", "esPrueba", "esArchivo"};
        QTest::newRow("from an appointment")
            << true << QStringList{"reservationId", "pacienteId", "pacienteNombre", "esPrueba", "esArchivo"};
    }

    void createSendsOnlyTheGivenKeys()
    {
        QFETCH(bool, withIds);
        QFETCH(QStringList, keys);
        // The trial flag is the opposite of withIds: the row without ids sends esPrueba true, the
        // row from an appointment sends false.
        const SesionDto sesion = runSync(_sesiones->create(withIds ? std::optional<QString>("r1") : std::nullopt,
                                                           withIds ? std::optional<QString>("p1") : std::nullopt,
                                                           QStringLiteral("Ana Pérez"), !withIds, true));
        const DevRequest sent = lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QByteArray("/api/app/sesiones"));
        QCOMPARE(keysOf(*sent.json), keys);
        QCOMPARE((*sent.json)["esPrueba"].get<bool>(), !withIds);
        QCOMPARE(sesion.pacienteNombre(), std::optional<QString>("Ana Pérez"));
        QCOMPARE(sesion.esArchivo(), true);
        QCOMPARE(sesion.reservationId(), withIds ? std::optional<QString>("r1") : std::nullopt);
        // Reading the session back has to give a DTO equal to the one create returned, which
        // covers the fields not compared one by one above.
        QCOMPARE(runSync(_sesiones->get(sesion.id())), sesion);
    }

    // Follows one recording through start, two uploads, finish and the reads afterwards. The
    // numbers fit the configuration: chunks of 60 s that overlap by 5 s put the second one at 55 s
    // to 115 s, and so the recorded length is 115 s.
    void aRecordingGoesFromStartToTranscript()
    {
        const QString id = newSesion();
        const auto config = runSync(_sesiones->iniciar(id));
        QCOMPARE(config.tramoSegundos(), 60);
        QCOMPARE(config.solapamientoSegundos(), 5);
        QVERIFY(lastRequest().body.isEmpty());

        const QByteArray audio = wav(3000);
        const auto first = runSync(_sesiones->subirTramo(audio, id, 0, 0, 60000, true, 60));
        QCOMPARE(first.statusCode, 200);
        QCOMPARE(first.tramo->indice(), 0);
        // Index 7 right after index 0 shows that the client sends the index it is given and does
        // not count for itself. The start goes out in milliseconds and comes back in seconds:
        // 55000 becomes 55.
        const auto second = runSync(_sesiones->subirTramo(wav(1000), id, 7, 55000, 115000, false, 60));
        QCOMPARE(second.tramo->inicioSeg(), 55);

        const DevRequest upload = lastRequest();
        QCOMPARE(upload.method, QByteArray("PUT"));
        QCOMPARE(upload.path, "/api/app/sesiones/" + id.toUtf8() + "/tramo/7");
        const auto parts = parseMultipart(upload);
        QVERIFY(parts);
        QStringList names;
        for (const DevMultipartPart &part : *parts)
            names << part.name;
        QCOMPARE(names, (QStringList{"audio", "audioInicioMs", "audioFinMs", "tieneVoz", "sha256", "tramoSegundos"}));
        QCOMPARE((*parts)[0].fileName, QString("tramo-7.wav"));
        QCOMPARE((*parts)[0].data, wav(1000));
        QCOMPARE((*parts)[1].data, QByteArray("55000"));
        QCOMPARE((*parts)[3].data, QByteArray("false"));
        // The digest covers the audio bytes alone. SHA-256 gives 32 bytes, hence 64 hex digits,
        // and these must be lower case.
        QCOMPARE((*parts)[4].data, SesionesApiService::sha256Hex(wav(1000)));
        QCOMPARE((*parts)[4].data.size(), 64);
        QCOMPARE((*parts)[4].data, (*parts)[4].data.toLower());
        QCOMPARE(stored(id).tramos.value(0).sha256, SesionesApiService::sha256Hex(audio));

        // The first number is how many chunks were uploaded, 2, and not the highest index plus
        // one, which would be 8.
        const auto transcript = runSync(_sesiones->finalizar(id, 2, 115));
        QCOMPARE(keysOf(*lastRequest().json), (QStringList{"totalTramos", "duracionGrabadaSeg"}));
        QCOMPARE(transcript.tramos().size(), 2);
        const auto estado = runSync(_sesiones->estado(id));
        QCOMPARE(estado.tramosListos(), 2);
        QCOMPARE(estado.totalTramos(), std::optional<int>(2));
        QCOMPARE(runSync(_sesiones->transcripcion(id)), transcript);
        // Called without a start index, transcripcion still sends one and asks from 0, that is for
        // the whole transcript.
        QCOMPARE(lastRequest().rawQuery, QByteArray("desdeIndice=0"));
        const SesionDto finished = runSync(_sesiones->get(id));
        QCOMPARE(finished.duracionGrabadaSeg(), std::optional<int>(115));
        // The back-end's zone-less times arrive as UTC instants.
        QCOMPARE(finished.grabacionFinalizadaEn()->toMSecsSinceEpoch(), _clock->nowUtcMs());
    }

    // A repeated upload of the same index is answered with 409 and counts as success: the caller
    // gets the status and the chunk, not an exception, so an upload can be tried again.
    void tramoUploadsAcceptOnly200And409()
    {
        const QString id = newSesion();
        runSync(_sesiones->subirTramo(wav(100), id, 3, 0, 1000, true, 60));
        const auto again = runSync(_sesiones->subirTramo(wav(100), id, 3, 0, 1000, true, 60));
        QCOMPARE(again.statusCode, 409);
        QVERIFY(again.tramo);
        QCOMPARE(again.tramo->indice(), 3);

        // Even 201 and 202 must fail, although they are success codes in HTTP. The index 10 +
        // status, such as 211 or 510, has not been used in this session, so a duplicate's 409
        // cannot get in the way.
        for (const int status : {201, 202, 500}) {
            _server->sessions().forcedTramoStatus = status;
            const std::exception_ptr error =
                failureOf(_sesiones->subirTramo(wav(100), id, 10 + status, 0, 1000, true, 60));
            QVERIFY(is<core::HttpFailure>(error));
            QCOMPARE(statusOf(error), status);
        }
    }

    // Keeps three outcomes apart: no value when the session exists but has no note, an HttpFailure
    // when the session is unknown, and a JsonTypeError when the reply cannot be read as a note.
    void theNoteIsNoneUntilTheServerHasOne()
    {
        const QString id = newSesion();
        QCOMPARE(runSync(_sesiones->getNota(id)), std::nullopt);
        QCOMPARE(statusOf(failureOf(_sesiones->getNota(QStringLiteral("no-existe")))), 404);

        Json nota = jsonOf(R"j({"id": "n1", "sesionId": "", "estado": 3, "generadaEn": "2026-01-01T10:00:00"})j");
        nota["sesionId"] = id.toStdString();
        _server->sessions().setNota(id, nota, QString());
        const auto read = runSync(_sesiones->getNota(id));
        QVERIFY(read);
        QCOMPARE(read->estado(), 3);
        // The stored time has no zone. The trailing Z shows that it was read as UTC and not as
        // local time.
        QCOMPARE(read->generadaEn()->toString(Qt::ISODate), QString("2026-01-01T10:00:00Z"));

        // A note without its id does not read: the call fails with a type error.
        nota.erase("id");
        _server->sessions().setNota(id, nota, QString());
        QVERIFY(is<core::JsonTypeError>(failureOf(_sesiones->getNota(id))));

        // Any other body that is not a note is a failed read, never "no note".
        const QByteArray path = "/api/app/nota-clinica/" + id.toUtf8();
        // An array is valid JSON but not an object, while the HTML reply further down is no JSON
        // at all. Both have to surface as the same error type, even with status 200.
        _server->faults().answerNext(path, DevReply::json(Json::array({1, 2})));
        QVERIFY(is<core::JsonTypeError>(failureOf(_sesiones->getNota(id))));
        _server->faults().answerNext(path, DevReply::text(200, "<html>Bad gateway</html>", "text/html"));
        QVERIFY(is<core::JsonTypeError>(failureOf(_sesiones->getNota(id))));
        // No body at all is still "no note yet".
        _server->faults().answerNext(path, DevReply::json(nullptr));
        QCOMPARE(runSync(_sesiones->getNota(id)), std::nullopt);
    }

    void regenerationSendsOnlyWhatWasGiven_data()
    {
        QTest::addColumn<int>("estiloNota");       // -1: not given
        QTest::addColumn<QString>("plantilla");    // "-": not given
        QTest::addColumn<QString>("indicaciones"); // "-": not given
        QTest::addColumn<bool>("profundo");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("nothing") << -1 << "-" << "-" << false << QByteArray("{}");
        // Instructions made of white space are empty after trimming and are then left out, as if
        // they had not been given.
        QTest::newRow("blank instructions") << -1 << "-" << "  \n " << false << QByteArray("{}");
        QTest::newRow("deep only") << -1 << "-" << "-" << true << QByteArray(R"({"profundo":true})");
        // An empty template id is a given value and is sent as "", unlike an absent one. The flag
        // profundo appears just when it is true, as the rows above show.
        QTest::newRow("everything, instructions trimmed")
            << 2 << "" << "  más breve " << true
            << QByteArray(R"({"estiloNota":2,"plantillaNotaId":"","indicaciones":"más breve","profundo":true})");
    }

    void regenerationSendsOnlyWhatWasGiven()
    {
        QFETCH(int, estiloNota);
        QFETCH(QString, plantilla);
        QFETCH(QString, indicaciones);
        QFETCH(bool, profundo);
        QFETCH(QByteArray, body);
        const QString id = newSesion();
        // The note must exist before it can be regenerated. It starts as version 1, which is why
        // the result is expected to be version 2.
        _server->sessions().setNota(id, devnotesNote(id), QString());
        SesionesApiService::Regeneracion regeneracion;
        if (estiloNota >= 0)
            regeneracion.estiloNota = estiloNota;
        if (plantilla != u"-")
            regeneracion.plantillaNotaId = plantilla;
        if (indicaciones != u"-")
            regeneracion.indicaciones = indicaciones;
        regeneracion.profundo = profundo;
        const NotaClinicaDto nota = runSync(_sesiones->regenerarNota(id, regeneracion));
        QCOMPARE(lastRequest().path, "/api/app/nota-clinica/" + id.toUtf8() + "/regenerar");
        // The body is compared byte for byte, so key order and spacing are part of the check.
        QCOMPARE(lastRequest().body, body);
        QCOMPARE(nota.estado(), 0);
        QCOMPARE(nota.numeroVersion(), 2);
    }

    // The steps build on each other and cannot be reordered freely: the edit is what the stored
    // version must contain later, and the version list has an entry because of the regeneration.
    // The ids g1 and c1 come from devnotesNote.
    void noteOperationsReachTheirEndpoints()
    {
        const QString id = newSesion();
        _server->sessions().setNota(id, devnotesNote(id), QString());
        const NotaClinicaDto original = *runSync(_sesiones->getNota(id));

        // The with-methods return changed copies, so original keeps its text and edited can be
        // compared with what was sent and with what came back.
        const auto edited = original.contenido()->withSecciones(
            {original.contenido()->secciones()[0].withCuerpo(QStringLiteral("Cuerpo editado"))});
        const NotaClinicaDto saved = runSync(_sesiones->guardarNota(id, edited));
        QCOMPARE(lastRequest().method, QByteArray("PUT"));
        QCOMPARE(keysOf(*lastRequest().json), QStringList{"contenido"});
        QCOMPARE(models::ContenidoNotaDto::fromJson((*lastRequest().json)["contenido"]), edited);
        QCOMPARE(saved.contenido(), std::optional(edited));
        QVERIFY(saved.editadaPorTerapeuta());

        const NotaClinicaDto voted = runSync(_sesiones->votarSugerencia(id, QStringLiteral("g1"), 1));
        QCOMPARE(lastRequest().path, "/api/app/nota-clinica/" + id.toUtf8() + "/votar-sugerencia/g1");
        QCOMPARE(lastRequest().body, QByteArray(R"({"voto":1})"));
        QCOMPARE(voted.sugerencias()[0].voto(), std::optional<int>(1));

        runSync(_sesiones->revertirCorreccion(id, QStringLiteral("c1")));
        QCOMPARE(lastRequest().path, "/api/app/nota-clinica/" + id.toUtf8() + "/revertir-correccion/c1");
        QVERIFY(lastRequest().body.isEmpty());
        QVERIFY(runSync(_sesiones->getNota(id))->correcciones()[0].revertida());

        // Regenerating with nothing given moves the edited note into the history as version 1.
        runSync(_sesiones->regenerarNota(id, {}));
        _server->sessions().find(id)->versiones.append(Json()); // a null element among the versions
        // The store now holds one real version and one null. The client has to skip the null, so
        // the size is 1 and not 2.
        const auto versiones = runSync(_sesiones->versionesNota(id));
        QCOMPARE(versiones.size(), 1);
        QCOMPARE(versiones[0].numeroVersion(), 1);
        QCOMPARE(versiones[0].contenido(), std::optional(edited));

        const NotaClinicaDto approved = runSync(_sesiones->aprobarNota(id));
        QCOMPARE(approved.estado(), 4);
        QVERIFY(approved.aprobadaEn());
    }

    void closedSessionsAreListedUntilSeenAndDeletedOnesAreGone()
    {
        const QString closed = newSesion();
        const QString open = newSesion();
        // Set directly in the store, because here the server is the one that closes a session by
        // itself.
        stored(closed).cerradaAutomaticamente = true;
        QCOMPARE(runSync(_sesiones->cierresAutomaticosPendientes()).size(), 1);
        runSync(_sesiones->marcarAvisoCierreVisto(closed));
        QVERIFY(runSync(_sesiones->cierresAutomaticosPendientes()).isEmpty());

        runSync(_sesiones->del(open));
        QCOMPARE(lastRequest().method, QByteArray("DELETE"));
        QCOMPARE(statusOf(failureOf(_sesiones->get(open))), 404);
    }

    // An id must stay a single path segment, so a slash inside it is sent as %2F. The whole
    // segments "." and ".." are refused because URL handling resolves them as steps in the path,
    // and an empty id would leave the segment out. Dots within a longer id are harmless.
    void idsAreOnePathSegmentAndDotsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("path"); // empty: refused before sending
        QTest::newRow("slash") << "a/b" << QByteArray("/api/app/sesiones/a%2Fb");
        QTest::newRow("query and space") << "x?y z" << QByteArray("/api/app/sesiones/x%3Fy%20z");
        QTest::newRow("dots inside") << "a..b" << QByteArray("/api/app/sesiones/a..b");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("dot") << "." << QByteArray();
        QTest::newRow("dot dot") << ".." << QByteArray();
    }

    void idsAreOnePathSegmentAndDotsAreRefused()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, path);
        // Starts from an empty record, so that the check for no requests below proves that the
        // refusal came before anything was sent.
        _server->clearRequests();
        const std::exception_ptr error = failureOf(_sesiones->get(id));
        if (path.isEmpty()) {
            QVERIFY(is<core::InvalidIdError>(error));
            QVERIFY(is<core::InvalidIdError>(failureOf(_sesiones->getNota(id))));
            // Here the id under test is the suggestion's and the session id is valid, so the
            // second segment of a path is checked as well as the first.
            QVERIFY(is<core::InvalidIdError>(failureOf(_sesiones->votarSugerencia(QStringLiteral("s"), id, 1))));
            QVERIFY(is<core::InvalidIdError>(failureOf(_sesiones->subirTramo(wav(10), id, 0, 0, 1, true, 60))));
            QVERIFY(_server->requests().isEmpty());
        } else {
            // A 404 shows that the encoded id did reach the server, which knows no such session.
            QCOMPARE(statusOf(error), 404);
            QCOMPARE(lastRequest().path, path);
        }
    }

private:
    // A note at version 1 with one section, one correction c1 that is not marked as reverted and
    // one suggestion g1 without a vote. The tests above rely on these ids and on that starting
    // state.
    static Json devnotesNote(const QString &sesionId)
    {
        Json nota = jsonOf(R"j({
          "id": "n1", "sesionId": "", "estado": 3, "numeroVersion": 1,
          "contenido": {"secciones": [{"codigo": "S", "titulo": "Subjetivo", "cuerpo": "Refiere cansancio."}]},
          "correcciones": [{"id": "c1", "turnoOrden": 2, "aplicada": true}],
          "sugerencias": [{"id": "g1", "texto": "Retomar el tema del sueño"}]})j");
        nota["sesionId"] = sesionId.toStdString();
        return nota;
    }
};

// The guiless main creates a core application without a display. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSesionesApiService)
#include "test_sesiones_api_service.moc"
