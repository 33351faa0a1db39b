/*
 * Drives the consultations client against the development server that AssistantRig holds, checking
 * both what the client returns and which requests the server recorded. Calls go through runSync,
 * which hands back the finished result or lets the call's exception through to the test. Failures
 * and odd bodies are queued on the server just before the call that should meet them. The record
 * test needs no server and works on parsed JSON alone, while the hub test follows one answer from
 * the POST reply through its events. Each test starts with a fresh rig, so requests, queued
 * answers and new conversations do not carry over.
 */
#include "services/assistant/consultas_api_service.h"

#include "core/url_helpers.h"
#include "services/notes/nota_hub_event.h"
#include "support/assistant_rig.h"

#include <QTest>

using testing_support::AssistantRig;
using testing_support::runSync;

// Qt Test finds the private slots through the meta-object and runs them by name. A slot ending in
// _data supplies the rows for the slot with the same name, and init and cleanup run around each
// test.
class TestConsultasApiService : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistantRig> _rig;

private slots:
    // Runs before every row of a data-driven test as well as before every plain test, so rows
    // cannot affect each other.
    void init() { _rig = std::make_unique<AssistantRig>(); }
    void cleanup() { _rig.reset(); }

    // Each record: required keys missing or mistyped fail; optional ones
    // take their defaults; the writer reads back equal.
    void records_data()
    {
        // Column names and types must match the QFETCH lines in records(), and each row streams
        // its values in this same order.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        const QString fuente = R"({"sesionId":"s","numeroSesion":4,"etiqueta":"Sesión 4","fuente":1})";
        QTest::newRow("fuente minimal") << "fuente" << fuente << true;
        // Same source as the minimal row with only etiqueta removed, so that key alone accounts
        // for the failure.
        QTest::newRow("fuente without etiqueta") << "fuente" << R"({"sesionId":"s","numeroSesion":4,"fuente":1})" << false;
        // A null optional reads like an absent one: conversacionId becomes an empty string and
        // fuentes an empty list, which records() checks.
        QTest::newRow("mensaje null conversacion and fuentes")
            << "mensaje" << R"({"id":"m","conversacionId":null,"rol":1,"texto":"t","estado":0,"fuentes":null})" << true;
        // estado must be a JSON number; the text "0" is not converted.
        QTest::newRow("mensaje estado as text") << "mensaje" << R"({"id":"m","rol":1,"texto":"t","estado":"0"})" << false;
        // One unreadable source fails the whole message instead of being dropped from its list.
        QTest::newRow("mensaje bad fuente")
            << "mensaje" << R"({"id":"m","rol":1,"texto":"t","estado":1,"fuentes":[{"sesionId":"s"}]})" << false;
        QTest::newRow("conversacion without id, pacienteId, titulo")
            << "conversacion" << R"({"pacienteNombre":"Ana","totalSesiones":1,"sesionesIndexadas":0})" << true;
        QTest::newRow("conversacion without totalSesiones")
            << "conversacion" << R"({"pacienteNombre":"Ana","sesionesIndexadas":0})" << false;
        QTest::newRow("resumen full")
            << "resumen"
            << R"({"id":"c","pacienteId":"p","pacienteNombre":"Ana","titulo":"","preguntas":2,"ultimaActividadEn":"2026-03-02T10:00:00Z"})"
            << true;
        // The value is a string, so its type is right, but it cannot be read as an instant and
        // must fail with the same JsonTypeError.
        QTest::newRow("resumen bad instant")
            << "resumen"
            << R"({"id":"c","pacienteId":"p","pacienteNombre":"Ana","titulo":"","preguntas":2,"ultimaActividadEn":"ayer"})"
            << false;
        QTest::newRow("resumen without instant")
            << "resumen" << R"({"id":"c","pacienteId":"p","pacienteNombre":"Ana","titulo":"","preguntas":2})" << false;
    }
    void records()
    {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        QFETCH(bool, ok);
        // Parsed outside the lambda, so a typing slip in a row's JSON surfaces as a parse error
        // and cannot pass for an expected refusal.
        const core::Json value = core::Json::parse(json.toStdString());
        // QCOMPARE and QVERIFY return from the enclosing function, which here is the lambda. In
        // the failing rows fromJson has to throw before any of these checks is reached.
        const auto roundTrip = [&]() {
            if (kind == "fuente") {
                const auto r = models::FuenteConsultaDto::fromJson(value);
                // Reading, writing and reading again exposes a field the writer drops or writes in
                // another form, as far as equality covers that field.
                QCOMPARE(models::FuenteConsultaDto::fromJson(r.toJson()), r);
                QVERIFY(!r.turnoDesde());
            } else if (kind == "mensaje") {
                const auto r = models::MensajeConsultaDto::fromJson(value);
                QCOMPARE(models::MensajeConsultaDto::fromJson(r.toJson()), r);
                // This and the next check hold for any passing mensaje row, so a new row with a
                // conversation id or sources would need them changed.
                QCOMPARE(r.conversacionId(), QString());
                QVERIFY(r.fuentes().isEmpty());
            } else if (kind == "conversacion") {
                const auto r = models::ConversacionDto::fromJson(value);
                QCOMPARE(models::ConversacionDto::fromJson(r.toJson()), r);
                // A missing id stays unset, while missing pacienteId and titulo become empty
                // strings.
                QVERIFY(!r.id());
                QCOMPARE(r.pacienteId(), QString());
                QCOMPARE(r.titulo(), QString());
                QVERIFY(r.toString().startsWith(QStringLiteral("ConversacionDto(id: ")));
            } else {
                const auto r = models::ConversacionResumenDto::fromJson(value);
                QCOMPARE(models::ConversacionResumenDto::fromJson(r.toJson()), r);
                // The row's title is empty, so the new one must make the copies unequal while the
                // id is carried over.
                const auto renamed = r.copyWith(QStringLiteral("Nuevo"));
                QCOMPARE(renamed.titulo(), QStringLiteral("Nuevo"));
                QCOMPARE(renamed.id(), r.id());
                QVERIFY(!(renamed == r));
            }
        };
        if (ok) {
            roundTrip();
        } else {
            QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, roundTrip());
        }
    }

    // Which query keys go out, "+" encoded, blanks dropped.
    void listSendsItsQuery()
    {
        // Forgets earlier requests so that the count and the indexes below cover only the calls
        // made here.
        _rig->server.clearRequests();
        // No patient and a filter of spaces leave nothing to send, so the raw query must be empty,
        // without even a blank filtro key.
        const auto all = runSync(_rig->consultas().list(std::nullopt, QStringLiteral("   ")));
        // The outer spaces are trimmed. The plus must travel as %2B, since a bare one can be read
        // as a space in a query, and ñ becomes its two UTF-8 bytes, %C3%B1.
        runSync(_rig->consultas().list(AssistantRig::martin(), QStringLiteral(" trabajo+sueño ")));
        // Copied before the filtered call further down, so the size stays at two.
        const auto requests = _rig->server.requestsTo("/api/app/consultas/conversaciones");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).rawQuery, QByteArray());
        QCOMPARE(requests.at(1).rawQuery,
                 "pacienteId=" + AssistantRig::martin().toLatin1() + "&filtro=trabajo%2Bsue%C3%B1o");
        // All patients: both of Martín's conversations and Ana's, newest first.
        QCOMPARE(all.size(), 3);
        QVERIFY(all.at(0).ultimaActividadEn() >= all.at(1).ultimaActividadEn());
        QVERIFY(std::any_of(all.begin(), all.end(), [](const auto &c) { return c.pacienteId() == AssistantRig::ana(); }));
        // The title holds the word in lower case, so the match has to ignore case, accented letter
        // included.
        const auto filtered = runSync(_rig->consultas().list(AssistantRig::martin(), QStringLiteral("SUPERVISIÓN")));
        QCOMPARE(filtered.size(), 1);
        QCOMPARE(filtered.first().titulo(), QStringLiteral("Resumen antes de la supervisión"));
    }

    void listBodies()
    {
        const QByteArray path = "/api/app/consultas/conversaciones";
        // A null body counts as an empty list. The queued answer has to be in place before the
        // call it is meant for.
        _rig->server.faults().answerNext(path, DevReply::json(nullptr));
        QVERIFY(runSync(_rig->consultas().list(std::nullopt)).isEmpty());
        // Items that are not objects are skipped: of 1, "x" and one full record, only the record
        // remains.
        _rig->server.faults().answerNext(
            path, DevReply::json(nlohmann::ordered_json::parse(
                      R"([1,"x",{"id":"c","pacienteId":"p","pacienteNombre":"Ana","titulo":"","preguntas":0,"ultimaActividadEn":"2026-03-02T10:00:00Z"}])")));
        QCOMPARE(runSync(_rig->consultas().list(std::nullopt)).size(), 1);
        // An object with required keys missing is not skipped. The second item has only an id, so
        // the whole list fails although the first item is good.
        _rig->server.faults().answerNext(
            path, DevReply::json(nlohmann::ordered_json::parse(
                      R"([{"id":"c","pacienteId":"p","pacienteNombre":"Ana","titulo":"","preguntas":0,"ultimaActividadEn":"2026-03-02T10:00:00Z"},{"id":"d"}])")));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(_rig->consultas().list(std::nullopt)));
    }

    void getAndPreguntar()
    {
        _rig->server.clearRequests();
        // An empty conversation id asks for the latest conversation and must add no query, which
        // is checked below on the first request to this path.
        const models::ConversacionDto latest = runSync(_rig->consultas().get(AssistantRig::martin(), QString()));
        QCOMPARE(latest.pacienteNombre(), QStringLiteral("Martín Pereira"));
        // The assistant's four cited sessions and the practice's recorded ones;
        // the latest is still being indexed.
        QVERIFY(_rig->sessionsOf(AssistantRig::martin()) > 4);
        QCOMPARE(latest.totalSesiones(), _rig->sessionsOf(AssistantRig::martin()));
        QCOMPARE(latest.sesionesIndexadas(), latest.totalSesiones() - 1);
        // A patient whose sessions the assistant never cited still has them.
        const models::ConversacionDto ana = runSync(_rig->consultas().get(AssistantRig::ana(), QString()));
        QVERIFY(ana.totalSesiones() > 0);
        QCOMPARE(ana.totalSesiones(), _rig->sessionsOf(AssistantRig::ana()));
        QCOMPARE(ana.sesionesIndexadas(), ana.totalSesiones());
        QVERIFY(latest.id());
        QCOMPARE(latest.mensajes().size(), 2);
        QVERIFY(!latest.mensajes().at(1).fuentes().isEmpty());
        const QString path = "/api/app/pacientes/" + AssistantRig::martin() + "/conversacion";
        QCOMPARE(_rig->server.requestsTo(path.toLatin1()).first().rawQuery, QByteArray());
        // With an id, the same endpoint returns that conversation instead of the latest one.
        const models::ConversacionDto other =
            runSync(_rig->consultas().get(AssistantRig::martin(), QStringLiteral("c0a51e7a-0000-4000-8000-000000000002")));
        QCOMPARE(other.titulo(), QStringLiteral("Resumen antes de la supervisión"));

        // Asked without a conversation id, yet the returned message must carry one so that the
        // next question can continue there.
        const models::MensajeConsultaDto answer =
            runSync(_rig->consultas().preguntar(AssistantRig::martin(), QStringLiteral("¿Qué patrones ves?"), QString()));
        QCOMPARE(answer.estado(), 0);
        QCOMPARE(answer.rol(), 1);
        QVERIFY(!answer.conversacionId().isEmpty());
        const auto posts = _rig->server.requestsTo((path + "/preguntas").toLatin1());
        QCOMPARE(posts.size(), 1);
        // Comparing the whole body proves that an empty conversation id is left out, not sent as
        // an empty string or null.
        QCOMPARE(QString::fromStdString(posts.first().json->dump()), QStringLiteral(R"({"texto":"¿Qué patrones ves?"})"));
        runSync(_rig->consultas().preguntar(AssistantRig::martin(), QStringLiteral("Y el sueño"), answer.conversacionId()));
        // The second question is the last POST to this path, and it must carry the id returned
        // with the first answer.
        const std::string sentId =
            (*_rig->server.requestsTo((path + "/preguntas").toLatin1()).last().json)["conversacionId"].get<std::string>();
        QCOMPARE(QString::fromStdString(sentId), answer.conversacionId());

        // A patient without a conversation gets one without id.
        const models::ConversacionDto fresh = runSync(_rig->consultas().get(QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1003")));
        QVERIFY(!fresh.id());
        QVERIFY(fresh.mensajes().isEmpty());
    }

    void refusesBadIdsAndBodies()
    {
        _rig->server.clearRequests();
        // An empty id would leave a hole in the path, and dot segments are resolved away by URL
        // rules, so get and preguntar both refuse them.
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(_rig->consultas().get(id)));
            QVERIFY_THROWS_EXCEPTION(core::InvalidIdError,
                                     runSync(_rig->consultas().preguntar(id, QStringLiteral("hola"))));
        }
        // Shows that the refusal comes before anything is sent. It must stay ahead of the "a/b"
        // call, which does reach the server.
        QVERIFY(_rig->server.requests().isEmpty());
        // A slash stays inside its segment.
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(_rig->consultas().get(QStringLiteral("a/b"))));
        QVERIFY(_rig->server.requests().last().path.endsWith("/pacientes/a%2Fb/conversacion"));
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + "/conversacion/preguntas";
        // Unlike the list, a question needs a message in reply, so a null body is an error here.
        _rig->server.faults().answerNext(post, DevReply::json(nullptr));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError,
                                 runSync(_rig->consultas().preguntar(AssistantRig::martin(), QStringLiteral("hola"))));
    }

    // The stream of one answer into the consult room, in order.
    void hubEventsOfAnAnswer()
    {
        // Holding the shared pointers keeps the events alive after the signal returns; lista below
        // points into one of them.
        QList<std::shared_ptr<const NotaHubEvent>> events;
        connect(&_rig->hub(), &NotasHubService::events, this,
                [&](const std::shared_ptr<const NotaHubEvent> &e) { events.append(e); });
        // The listener is connected and the room joined before the question is asked, so the first
        // events are not missed.
        QVERIFY(runSync(_rig->hub().joinConsulta(AssistantRig::martin())));
        const models::MensajeConsultaDto answer =
            runSync(_rig->consultas().preguntar(AssistantRig::martin(), QStringLiteral("¿Qué patrones ves?")));
        // The title event marks the end of the wait. The size test comes first because last() must
        // not be called on an empty list.
        QVERIFY(testing_support::spinUntil([&] { return events.size() >= 2 && events.last()->kind() == NotaHubEventKind::consultaTitulo; }));
        QCOMPARE(events.at(0)->kind(), NotaHubEventKind::consultaEstado);
        // The cast relies on the kind check above, which leaves the test on a mismatch. The
        // matching id ties the stream to the message returned by the POST.
        QCOMPARE(static_cast<const ConsultaEstadoEvent &>(*events.at(0)).mensajeId, answer.id());
        QString text;
        const ConsultaListaEvent *lista = nullptr;
        for (const auto &e : events) {
            // Pieces are joined in order of arrival, so a lost, repeated or swapped piece makes
            // the text differ from the finished message.
            if (e->kind() == NotaHubEventKind::consultaParcial)
                text += static_cast<const ConsultaParcialEvent &>(*e).texto;
            if (e->kind() == NotaHubEventKind::consultaLista)
                lista = static_cast<const ConsultaListaEvent *>(e.get());
        }
        QVERIFY(lista);
        QCOMPARE(lista->mensaje.texto(), text);
        // The finished text keeps its inline marks, a source mark such as [F1] and a session mark
        // holding the session's id.
        QVERIFY(text.contains(QStringLiteral("[F1]")));
        QVERIFY(text.contains(QStringLiteral("{s:") + AssistantRig::session(2) + QLatin1Char('}')));
        QCOMPARE(lista->mensaje.conversacionId(), answer.conversacionId());
        QVERIFY(!lista->mensaje.fuentes().isEmpty());
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(TestConsultasApiService)
#include "test_consultas_api_service.moc"
