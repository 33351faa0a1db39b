// Every request that changes something on the server and that a person can
// ask for again, over loopback against the stand-in: one that got no answer
// (the answer delayed past the time-out, the connection closed after the
// request went out) is told apart, in one place, from one that changed
// nothing (an error answered at once, a server that could not be reached).

#include "core/http_failure.h"
#include "core/service_locator.h"
#include "models/patients/nuevo_paciente_input.h"
#include "services/agenda/booking_api_service.h"
#include "services/assistant/consultas_api_service.h"
#include "services/chat/chat_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/auth_backend.h"
#include "support/run_sync.h"

#include <QtTest>

using namespace testing_support;

namespace {

// The services of one signed-in therapist, and what the roads below act on.
struct Practice {
    // Signs in first, because the requests below it are made as that therapist, then creates what
    // the roads act on: a template, a block and the ids of a patient, a conversation and a pending
    // request. It finishes before a test plants a fault, so this setup is answered normally.
    Practice()
    {
        backend.signIn(devdemo::therapistEmail);
        ApiService &api = *backend.api;
        AuthService *auth = backend.auth.get();
        // Asked at each call instead of copied here. It holds a bare pointer into the backend, so
        // a service that keeps it must not outlive the backend.
        const auto userId = [auth] { return auth->userId(); };
        pacientes = std::make_unique<PacientesApiService>(api);
        booking = std::make_unique<BookingApiService>(api, userId);
        plantillas = std::make_unique<PlantillasNotaApiService>(api);
        marcos = std::make_unique<MarcosTerapeuticosApiService>(api);
        formularios = std::make_unique<FormulariosAdmisionService>(api);
        chat = std::make_unique<ChatApiService>(api, userId);
        consultas = std::make_unique<ConsultasApiService>(api);
        sesiones = std::make_unique<SesionesApiService>(api);
        pacienteId = runSync(pacientes->list()).items().first().id();
        plantillaId = runSync(plantillas->create(QStringLiteral("Breve"), std::nullopt, false, secciones())).id();
        // The block that "borrar bloqueo" deletes, by its group id. It lies on 1 March and the one
        // "bloqueo" creates on 8 March, so the two never share a day.
        bloqueoId = runSync(booking->createBlock(QDate(2027, 3, 1), QDate(2027, 3, 1), true, std::nullopt,
                                                 std::nullopt, std::nullopt))
                        .groupId();
        conversacionId = runSync(chat->getConversations()).first().id();
        const QList<models::ReservationDto> pending = runSync(booking->getPendingRequests());
        // With nothing pending the id stays empty instead of failing here; the tests check it
        // before they run a road that has "solicitud" in its name.
        if (!pending.isEmpty())
            solicitudId = pending.first().id();
    }

    static QList<models::SeccionPlantillaNotaDto> secciones()
    {
        return {models::SeccionPlantillaNotaDto({QStringLiteral("Motivo"), {}})};
    }

    // Declared first, so it is built before the services and destroyed after them: they are built
    // on its ApiService.
    AuthBackend backend;
    std::unique_ptr<PacientesApiService> pacientes;
    std::unique_ptr<BookingApiService> booking;
    std::unique_ptr<PlantillasNotaApiService> plantillas;
    std::unique_ptr<MarcosTerapeuticosApiService> marcos;
    std::unique_ptr<FormulariosAdmisionService> formularios;
    std::unique_ptr<ChatApiService> chat;
    std::unique_ptr<ConsultasApiService> consultas;
    std::unique_ptr<SesionesApiService> sesiones;
    // Ids found or created by the constructor; press() reads them when it builds a request.
    QString pacienteId;
    QString plantillaId;
    QString bloqueoId;
    QString conversacionId;
    QString solicitudId;
};

// One road: the request a page sends when a person presses its button.
core::Task<> press(Practice *p, QString road)
{
    // The road is taken by value, so the coroutine keeps its own copy while it is suspended. The
    // Practice is only pointed to and must outlive the call. Errors are not caught here: they
    // reach the test through the outcome that start() returns.
    if (road == QLatin1String("nuevo paciente")) {
        models::NuevoPacienteInput input;
        input.nombre = QStringLiteral("Ana");
        input.apellido = QStringLiteral("Suárez");
        input.email = QStringLiteral("ana@correo.com");
        co_await p->pacientes->crear(input);
    } else if (road == QLatin1String("paciente por nombre")) {
        co_await p->pacientes->create(QStringLiteral("Beto Ruiz"));
    } else if (road == QLatin1String("datos del paciente")) {
        PacienteUpdate values;
        values.telefono = QStringLiteral("+598 99 123 456");
        co_await p->pacientes->update(p->pacienteId, values);
    } else if (road == QLatin1String("nota general")) {
        co_await p->pacientes->guardarNotaGeneral(p->pacienteId, QStringLiteral("Vive con su madre."));
    } else if (road == QLatin1String("turno manual")) {
        BookingApiService::ManualReservation reservation;
        reservation.pacienteId = p->pacienteId;
        reservation.firstDate = QDate(2027, 3, 3);
        reservation.startHHMM = QStringLiteral("10:00");
        co_await p->booking->createManualReservation(reservation);
    } else if (road == QLatin1String("aceptar solicitud")) {
        co_await p->booking->acceptRequest(p->solicitudId, true);
    } else if (road == QLatin1String("rechazar solicitud")) {
        co_await p->booking->rejectStaff(p->solicitudId, QStringLiteral("No tengo lugar."));
    } else if (road == QLatin1String("bloqueo")) {
        // The same whole-day form as the constructor's block, a week later.
        co_await p->booking->createBlock(QDate(2027, 3, 8), QDate(2027, 3, 8), true, std::nullopt, std::nullopt,
                                         std::nullopt);
    } else if (road == QLatin1String("borrar bloqueo")) {
        co_await p->booking->deleteBlock(p->bloqueoId);
    } else if (road == QLatin1String("plantilla nueva")) {
        // Another name than the template the constructor made, so this is a second template and
        // not a repeat of the first.
        co_await p->plantillas->create(QStringLiteral("Extensa"), std::nullopt, false, Practice::secciones());
    } else if (road == QLatin1String("plantilla")) {
        co_await p->plantillas->update(p->plantillaId, QStringLiteral("Breve y clara"), std::nullopt, false,
                                       Practice::secciones());
    } else if (road == QLatin1String("borrar plantilla")) {
        co_await p->plantillas->del(p->plantillaId);
    } else if (road == QLatin1String("marco nuevo")) {
        co_await p->marcos->create(QStringLiteral("Sistémico"), QStringLiteral("Mirá la familia."), false);
    } else if (road == QLatin1String("formulario nuevo")) {
        co_await p->formularios->save(std::nullopt, QStringLiteral("Adultos"), QString(), false, false, {});
    } else if (road == QLatin1String("pregunta al asistente")) {
        co_await p->consultas->preguntar(p->pacienteId, QStringLiteral("¿Qué patrones ves?"), std::nullopt);
    } else if (road == QLatin1String("solicitud de turno")) {
        BookingApiService::PublicRequest request;
        request.slug = QString::fromLatin1(devdemo::professionalSlug);
        request.nombre = QStringLiteral("Carla");
        request.startUtc = QDateTime(QDate(2027, 3, 10), QTime(13, 0), Qt::UTC);
        co_await p->booking->createPublicRequest(request);
    } else if (road == QLatin1String("grabar")) {
        co_await p->sesiones->create(std::nullopt, p->pacienteId, QStringLiteral("Ana Suárez"), false, false);
    } else if (road == QLatin1String("mensaje")) {
        // A new guid for each press, so two presses are two messages.
        co_await p->chat->sendMessage(p->conversacionId, QStringLiteral("Hola"), newChatGuid());
    } else {
        // A name that has no branch sends nothing. In the test of unanswered changes such a row
        // stops at its wait for one more recorded request.
        throw std::logic_error("no such road");
    }
}

const char *const kRoads[][2] = {
    {"nuevo paciente", "/api/app/pacientes"},
    {"paciente por nombre", "/api/app/pacientes"},
    {"datos del paciente", "/api/app/pacientes/*"},
    {"nota general", "/api/app/pacientes/*"},
    {"turno manual", "/api/app/staff/manual-reservation"},
    {"aceptar solicitud", "/api/app/staff/*"},
    {"rechazar solicitud", "/api/app/staff/*"},
    {"bloqueo", "/api/app/staff/block"},
    {"borrar bloqueo", "/api/app/staff/*"},
    {"plantilla nueva", "/api/app/plantillas-nota"},
    {"plantilla", "/api/app/plantillas-nota/*"},
    {"borrar plantilla", "/api/app/plantillas-nota/*"},
    {"marco nuevo", "/api/app/marcos-terapeuticos"},
    {"formulario nuevo", "/api/app/formulario-admision"},
    {"pregunta al asistente", "/api/app/pacientes/*"},
    {"solicitud de turno", "/api/app/public-booking/request"},
    {"grabar", "/api/app/sesiones"},
    {"mensaje", "/api/app/chat/*"},
};

// An exception_ptr shows its type only when rethrown. Just the outermost exception is looked at,
// so a failure nested in a service's own error gives false. The pointer must not be null; the
// callers check that first.
bool isHttpFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Counts the changes the server has received on a path. GETs are left out, so a read made on the
// same path does not upset the count.
int recorded(Practice &p, const QByteArray &path)
{
    const QByteArray prefix = path.endsWith('*') ? path.chopped(1) : path;
    int count = 0;
    for (const auto &request : p.backend.server.requests())
        if (request.method != "GET" && (path.endsWith('*') ? request.path.startsWith(prefix) : request.path == prefix))
            ++count;
    return count;
}

} // namespace

// Two tests run every road of the table under two faults each; the third builds failures by hand
// to reach cases that are hard to bring about over a connection.
class TestUnknownOutcome : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every data row too, so no row sees what an earlier one left in the
    // shared locator.
    void init() { core::locator().reset(); }

    void aChangeWithNoAnswerIsNotKnown_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault");
        // Two rows for each road: "delay" keeps the connection open without an answer, "drop"
        // closes it. The fault is part of the row's name, so a failing row can be run alone.
        for (const auto &road : kRoads) {
            for (const char *fault : {"delay", "drop"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road[0]), QLatin1String(fault))))
                    << QString::fromUtf8(road[0]) << QByteArray(road[1]) << QString::fromLatin1(fault);
        }
    }
    // Plants the fault, presses, waits until the server has the request, and only then moves the
    // clock. Moving it sooner could time out a request that had not arrived, which is another
    // case.
    void aChangeWithNoAnswerIsNotKnown()
    {
        QFETCH(QString, road);
        QFETCH(QByteArray, path);
        QFETCH(QString, fault);
        Practice p;
        QVERIFY(!road.contains(QLatin1String("solicitud")) || !p.solicitudId.isEmpty());
        // The constructor has already sent changes, so the count does not start at zero: for
        // "plantilla nueva" its own create is there, and 1 must become 2.
        const int before = recorded(p, path);
        // The delay is an hour, while the loop below moves the clock by 70 seconds at most, so the
        // answer cannot come first.
        if (fault == QLatin1String("delay"))
            p.backend.server.faults().delay(path, 3'600'000); // done at once, answered long after the time-out
        else
            p.backend.server.faults().drop(path);
        auto call = start(press(&p, road));
        // Received: the client now waits for the answer until it gives up.
        QVERIFY(spinUntil([&] { return recorded(p, path) == before + 1; }));
        // Up to 70 steps of one second, ending as soon as the call does. A client time-out longer
        // than 70 seconds would need more steps.
        for (int i = 0; i < 70 && !call->done; ++i)
            p.backend.time.advance(1000);
        // The clock only sets off the time-out; the event loop still has to run for the coroutine
        // to finish.
        QVERIFY(spinUntil([&] { return call->done; }));
        QVERIFY(call->error);
        // Still one request: nothing may send the change again by itself, since the first may have
        // been carried out.
        QCOMPARE(recorded(p, path), before + 1);
        // Both entry points must give the same verdict, as callers may use either.
        QVERIFY(core::isUnknownOutcome(call->error));
        QVERIFY(ApiService::isUnknownOutcome(call->error));
        // Never told as a change that failed (the chat keeps its own error).
        if (isHttpFailure(call->error)) {
            // The text must say that the outcome is not known, and must not open like the plain
            // failures do, which would invite the person to repeat the change.
            const QString shown = ApiService::messageFrom(call->error);
            QVERIFY2(shown.contains(QStringLiteral("no sabemos si se hizo el cambio")), qPrintable(shown));
            QVERIFY2(!shown.startsWith(QStringLiteral("No se pudo")), qPrintable(shown));
        }
    }

    void aChangeRefusedOrNeverSentIsAPlainFailure_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault");
        for (const auto &road : kRoads) {
            for (const char *fault : {"500", "away"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road[0]), QLatin1String(fault))))
                    << QString::fromUtf8(road[0]) << QByteArray(road[1]) << QString::fromLatin1(fault);
        }
    }
    // The counterpart of the test above: here the outcome is certain, so neither the verdict nor
    // the text may speak of doubt. The clock is not moved, because both faults show at once.
    void aChangeRefusedOrNeverSentIsAPlainFailure()
    {
        QFETCH(QString, road);
        QFETCH(QByteArray, path);
        QFETCH(QString, fault);
        Practice p;
        QVERIFY(!road.contains(QLatin1String("solicitud")) || !p.solicitudId.isEmpty());
        if (fault == QLatin1String("500")) {
            // A 500 is an answer, and an answered request counts as a plain failure.
            p.backend.server.faults().status(path, 500);
        } else {
            // Away before the request: its connection is refused. (A request
            // written to a kept-open connection the server closed meanwhile
            // may have reached it, and is told as not known.)
            p.backend.server.goAway();
            // This read uses up a connection left open from the setup, so that the change has to
            // open a new one and is refused. Its own failure is expected and dropped.
            try {
                runSync(p.pacientes->list());
            } catch (...) {
            }
        }
        auto call = start(press(&p, road));
        QVERIFY(spinUntil([&] { return call->done; }));
        QVERIFY(call->error);
        QVERIFY(!core::isUnknownOutcome(call->error));
        const QString shown = ApiService::messageFrom(call->error);
        QVERIFY2(!shown.contains(QStringLiteral("no sabemos")), qPrintable(shown));
        // Only for failures that arrive as an HttpFailure; a service with its own error words it
        // differently.
        if (fault == QLatin1String("away") && isHttpFailure(call->error))
            QCOMPARE(shown, QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo."));
    }

    // Reading asks nothing of the server: a read with no answer is a plain
    // failure, and so is a change whose connection was refused.
    void readsAndUnsentChangesAreNeverUnknown()
    {
        using core::HttpFailure;
        using core::HttpFailureKind;
        // Makes a failure from the three things varied here: its kind, the method and whether the
        // request went out. The path is an ordinary one, so it does not sway the verdict.
        const auto failing = [](HttpFailureKind kind, const char *method, bool wentOut) {
            HttpFailure failure(kind);
            core::HttpRequest request;
            request.method = method;
            request.path = QStringLiteral("/api/app/pacientes");
            failure.setRequest(request);
            failure.setRequestWentOut(wentOut);
            return failure;
        };
        // The request went out and got no answer, yet the method settles it: a GET changes
        // nothing.
        QVERIFY(!core::isUnknownOutcome(failing(HttpFailureKind::receiveTimeout, "GET", true)));
        // The wire cannot always tell that a request without a body went out
        // before its connect time-out (a DELETE received by the server still
        // times out connecting): it counts as not known.
        QVERIFY(core::isUnknownOutcome(failing(HttpFailureKind::connectionTimeout, "DELETE", false)));
        // This line and the DELETE below share a kind; what differs in the outcome is whether the
        // request went out.
        QVERIFY(!core::isUnknownOutcome(failing(HttpFailureKind::connectionError, "POST", false)));
        // A cancelled request is not reported as unknown, even when it had gone out.
        QVERIFY(!core::isUnknownOutcome(failing(HttpFailureKind::cancel, "POST", true)));
        QVERIFY(core::isUnknownOutcome(failing(HttpFailureKind::connectionError, "DELETE", true)));
        // Unknown although marked as not sent: a time-out while sending can leave part of the
        // request with the server.
        QVERIFY(core::isUnknownOutcome(failing(HttpFailureKind::sendTimeout, "PUT", false)));
        // A sign-in or a renewal that got no answer made nothing: plain.
        for (const char *tokenPath : {"/connect/token", "sso_connect/token"}) {
            // The same kind and flag as the DELETE above that counts as unknown, so it is the
            // token path that makes this one plain. The two paths differ in their start, with and
            // without a slash, and both must be recognised.
            HttpFailure signIn = failing(HttpFailureKind::connectionError, "POST", true);
            core::HttpRequest request = signIn.request();
            request.path = QString::fromLatin1(tokenPath);
            signIn.setRequest(request);
            QVERIFY2(!core::isUnknownOutcome(signIn), tokenPath);
        }
        // Carried within a service's own error, it is still not known.
        try {
            try {
                throw failing(HttpFailureKind::receiveTimeout, "PATCH", true);
            } catch (...) {
                // Must be called inside the catch block, because it nests the exception being
                // handled. The outer type is a plain runtime_error, so the verdict has to come
                // from looking inside it.
                std::throw_with_nested(std::runtime_error("wrapped"));
            }
        } catch (...) {
            QVERIFY(core::isUnknownOutcome(std::current_exception()));
        }
        // The same time-out told in two ways: for a POST the text sends the person to check first,
        // for the GET below it simply says to try again.
        QCOMPARE(ApiService::messageFrom(failing(HttpFailureKind::receiveTimeout, "POST", true)),
                 QStringLiteral("El servidor no respondió a tiempo y no sabemos si se hizo el cambio. Revisá si ya "
                                "está antes de intentar de nuevo."));
        QCOMPARE(ApiService::messageFrom(failing(HttpFailureKind::receiveTimeout, "GET", true)),
                 QStringLiteral("El servidor no respondió a tiempo. Revisá tu conexión e intentá de nuevo."));
    }
};

QTEST_MAIN(TestUnknownOutcome)
#include "test_unknown_outcome.moc"
