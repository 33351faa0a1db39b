// The demo practice a newcomer meets first, read the way the screens read
// it: every patient's session count, numbers, listed sessions, next number
// and what the assistant knows agree; demo notes carry their reasoning; a
// regeneration starts from its first stage; the chat follows a rescheduled
// appointment and keeps one conversation per therapist and patient.
#include "core/app_lifecycle.h"
#include "dev_chat.h"
#include "dev_server.h"
#include "dev_today_demo.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "services/notes/notas_hub_service.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The token comes by value because a coroutine copies its parameters into its own frame; a
// reference could outlive the caller's string if the body runs later.
core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

// The server as `run` starts it (its demo day and the patient's portal on),
// or as the tests start it.
std::unique_ptr<DevServer> startServer(bool asTheProgram)
{
    // Both kinds of start end listening, so a caller can use baseUrl() at once. The seeding calls
    // run before listen(), so no request is answered from a half-filled practice.
    auto server = std::make_unique<DevServer>();
    if (asTheProgram) {
        // The order matters: the portal flag is set before reset() lays the practice out, the chat
        // and the recordings are added to what reset() left, and numberSessions() runs once the
        // recordings are in, so they are there when the numbers are given.
        server->store().setPatientPortalDemo(true);
        server->store().reset();
        server->chat().seedUnreadForPatient(server->nowUtcMs());
        server->sessions().seedDemoRecordings(server->store(), QString::fromLatin1(devdemo::therapistId), server->nowUtcMs());
        server->store().numberSessions();
        seedTodayDemo(*server);
    }
    // A throw rather than QVERIFY: the macro leaves the function with a bare return, which a
    // function that returns a value cannot do.
    if (server->listen() == 0)
        throw std::runtime_error("the stand-in does not listen");
    return server;
}

// Null and any other value that is not a string read as an empty QString, so an absent id can be
// tested with isEmpty(). This covers a null value, not a missing key: [] on a const Json requires
// the key to be there.
QString text(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Reads an instant as UTC whether or not the server wrote the final Z: "2026-12-15T14:00:00"
// becomes "2026-12-15T14:00:00Z". Without it Qt would take the text as the machine's local time
// and the result would change with the computer. A text with a numeric offset does not fit here,
// since the Z would be appended after it.
qint64 instantMs(const Json &value)
{
    QString at = text(value);
    if (!at.endsWith(QLatin1Char('Z')))
        at += QLatin1Char('Z');
    return QDateTime::fromString(at, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// A blocking client for the tests: each call signs in as the user given, waits for the answer and
// returns its JSON. It holds the server by reference, so the server must be declared before it and
// outlive it, as in each test below.
class Http
{
public:
    explicit Http(DevServer &server) : _server(server) {}

    // A null body sends neither payload nor content type, while Json::object() sends "{}"; the
    // tests use the latter for a POST without fields. An HTTP error does not throw: it shows only
    // in status, so a caller who cares about it must pass the pointer. Only a reply that never
    // finishes throws.
    Json call(const QByteArray &verb, const QString &path, const QString &userId, const Json &body = Json(),
              int *status = nullptr)
    {
        QNetworkRequest request(_server.baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Authorization", "Bearer " + testing_support::devAccessToken(_server, userId).toUtf8());
        QByteArray payload;
        if (!body.is_null()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            payload = QByteArray::fromStdString(body.dump());
        }
        // The network manager leaves the reply to its caller, so the unique_ptr frees it on each
        // way out, the throw below included.
        std::unique_ptr<QNetworkReply> reply(_network.sendCustomRequest(request, verb, payload));
        if (!spinUntil([&] { return reply->isFinished(); }))
            throw std::runtime_error("no answer from the stand-in");
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With exceptions turned off, parse gives a discarded value for an empty or non-JSON body.
        // It is turned into null here, so callers can use is_null(), size() or a loop on it; a
        // null Json loops zero times.
        const Json parsed = Json::parse(reply->readAll().toStdString(), nullptr, false);
        return parsed.is_discarded() ? Json() : parsed;
    }
    // The two shorthands fix who asks: the therapist for the staff's and the records' routes, the
    // patient for the public booking, and either of them for the chat, which each sees from their
    // own side.
    Json asLucia(const QByteArray &verb, const QString &path, const Json &body = Json(), int *status = nullptr)
    {
        return call(verb, path, QString::fromLatin1(devdemo::therapistId), body, status);
    }
    Json asMartin(const QByteArray &verb, const QString &path, const Json &body = Json(), int *status = nullptr)
    {
        return call(verb, path, QString::fromLatin1(devdemo::patientId), body, status);
    }

private:
    DevServer &_server;
    QNetworkAccessManager _network;
};

// A start a patient may ask for: the first slot the public page offers from
// tomorrow on.
qint64 freeSlot(Http &http, const DevServer &server)
{
    // The day is counted in the clinic's zone, not in UTC, where the date changes three hours
    // earlier. The search runs from 2 to 19 days ahead: with today on 15 December it asks for the
    // 17th up to 3 January.
    const QDate today = QDateTime::fromMSecsSinceEpoch(server.nowUtcMs(), QTimeZone("America/Montevideo")).date();
    for (int day = 2; day < 20; ++day) {
        // A day without slots, or an answer that is not a list, adds nothing and the search goes
        // on to the next day. A slot with no status counts as 1, so only one that says 0 is taken.
        const Json offered = http.asMartin("GET", QStringLiteral("/api/app/public-booking/time-slots?slug=lucia-fernandez&date=")
                                                    + today.addDays(day).toString(Qt::ISODate));
        for (const Json &slot : offered)
            if (slot.value("status", 1) == 0)
                return instantMs(slot["fromDate"]);
    }
    throw std::runtime_error("no free slot");
}

} // namespace

// Each test starts its own server, so what one test books, moves or regenerates never reaches
// another. Most of them ask over HTTP and compare the answers with one another or with the
// server's own store; the functions ending in _data supply the rows their namesakes run with.
class TestDevDemoPractice : public QObject
{
    Q_OBJECT

private slots:
    // One row per seeded patient, in the tests' practice and in the program's.
    void everyPatientsNumbersAgree_data()
    {
        QTest::addColumn<bool>("asTheProgram");
        QTest::addColumn<QString>("pacienteId");
        // This server only supplies the list of patients and is read straight from its store, so
        // it need not listen. The same list serves both kinds of start.
        DevServer server;
        // The name only labels the row in the test's output; the patient is found by the id, which
        // the test fetches as pacienteId.
        for (const bool program : {false, true})
            for (const DevPaciente &paciente : server.store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
                QTest::addRow("%s, %s", program ? "program" : "tests", qPrintable(paciente.nombreCompleto()))
                    << program << paciente.id;
    }

    void everyPatientsNumbersAgree()
    {
        QFETCH(bool, asTheProgram);
        QFETCH(QString, pacienteId);
        const std::unique_ptr<DevServer> server = startServer(asTheProgram);
        Http http(*server);
        const qint64 now = server->nowUtcMs();

        const Json record = http.asLucia("GET", QStringLiteral("/api/app/pacientes/") + pacienteId);
        // These three numbers tie the rest together. With 12 earlier sessions and 3 listed ones,
        // the listed sessions are numbered 13, 14 and 15, the count is 15 and the next number is
        // 16.
        const int previas = record["sesionesPrevias"].get<int>();
        const int count = record["cantidadSesiones"].get<int>();
        const int next = record["proximaSesionNumero"].get<int>();

        // The sessions the record lists come newest first (the timeline shows
        // them so); below they are walked oldest first.
        Json listed = http.asLucia("GET", QStringLiteral("/api/app/sesiones?MaxResultCount=1000&PacienteId=") + pacienteId)["items"];
        // A session whose recording never started has no start of its own, so its creation time
        // places it in the list.
        const auto startOf = [](const Json &s) {
            return instantMs(s["grabacionIniciadaEn"].is_null() ? s["creationTime"] : s["grabacionIniciadaEn"]);
        };
        // The reverse iterators copy the list back to front, so index 0 is the oldest session. The
        // numbering check, which expects previas + i + 1, and sesiones.last() as the latest
        // session both rest on this order.
        QList<Json> sesiones(listed.rbegin(), listed.rend());
        for (int i = 1; i < sesiones.size(); ++i)
            QVERIFY2(startOf(sesiones.at(i - 1)) <= startOf(sesiones.at(i)),
                     qPrintable(QStringLiteral("session %1 listed after an older one").arg(text(sesiones.at(i)["id"]))));
        // Numbered one after another from the sessions held before registering.
        for (int i = 0; i < sesiones.size(); ++i)
            QCOMPARE(sesiones.at(i)["numeroSesion"].get<int>(), previas + i + 1);
        // The count shown is every session held; the next one is one more.
        QCOMPARE(count, previas + int(sesiones.size()));
        QCOMPARE(next, count + 1);
        // With nothing listed there is no last session to name, even when the patient has sessions
        // from before registering and the count is above zero.
        if (sesiones.isEmpty()) {
            QVERIFY(record["ultimaSesionNumero"].is_null());
        } else {
            QCOMPARE(record["ultimaSesionNumero"].get<int>(), count);
            QCOMPARE(text(record["ultimaSesionId"]), text(sesiones.last()["id"]));
        }
        // The record previews at most five sessions, newest first, so their numbers go down from
        // the count: with a count of 15 and seven sessions listed they are 15, 14, 13, 12 and 11.
        const Json recientes = record["sesionesRecientes"];
        QCOMPARE(int(recientes.size()), std::min(5, int(sesiones.size())));
        for (int i = 0; i < int(recientes.size()); ++i)
            QCOMPARE(recientes[i]["numero"].get<int>(), count - i);

        // The agenda carries the same numbers: a recorded appointment its
        // session's, the next appointment not yet held the next number (one
        // under way and not recorded is that one, whatever the hour).
        const Json agenda = http.asLucia("GET", QStringLiteral("/api/app/reservation?MaxResultCount=1000"))["items"];
        // Gathers the number of each status 2 appointment of the patient and of each session
        // without an appointment. A recorded appointment and its session share one number by
        // design, so that pair must go in once only, or the duplicate check below would fail on
        // it.
        QList<int> numbers;
        // Holds the first match in the agenda's own order, so the check relies on the agenda
        // listing earlier appointments first. It stays empty when the patient has nothing ahead.
        std::optional<int> firstAhead;
        for (const Json &reservation : agenda) {
            if (text(reservation["pacienteId"]) != pacienteId || reservation["status"] != 2)
                continue;
            numbers.append(reservation["number"].get<int>());
            bool recorded = false;
            for (const Json &sesion : sesiones)
                if (text(sesion["reservationId"]) == text(reservation["id"])) {
                    recorded = true;
                    QCOMPARE(reservation["number"].get<int>(), sesion["numeroSesion"].get<int>());
                }
            // The end is compared, not the start: at 10:20 an unrecorded session from 10:00 to
            // 10:50 is still the next one. One that ended without a recording keeps its number in
            // the list but is not taken as ahead.
            if (!recorded && instantMs(reservation["endDate"]) > now && !firstAhead)
                firstAhead = reservation["number"].get<int>();
        }
        for (const Json &sesion : sesiones)
            if (text(sesion["reservationId"]).isEmpty())
                numbers.append(sesion["numeroSesion"].get<int>());
        // adjacent_find only sees equal neighbours, so the numbers must be sorted first: 13, 15,
        // 13 hides the repetition that 13, 13, 15 shows.
        std::sort(numbers.begin(), numbers.end());
        QVERIFY2(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end(), "two sessions share a number");
        if (firstAhead)
            QCOMPARE(*firstAhead, next);

        // The assistant counts the sessions the record counts and cites the
        // transcribed ones by their numbers.
        http.asLucia("POST", QStringLiteral("/dev/assistant/pace?ms=0"));
        // This is asked before any question is put, so the total does not depend on the assistant
        // having answered.
        const Json conversation = http.asLucia("GET", QStringLiteral("/api/app/pacientes/%1/conversacion").arg(pacienteId));
        QCOMPARE(conversation["totalSesiones"].get<int>(), count);
        Json question = Json::object();
        question["texto"] = "¿Qué te parece importante para la próxima sesión?";
        const Json asked =
            http.asLucia("POST", QStringLiteral("/api/app/pacientes/%1/conversacion/preguntas").arg(pacienteId), question);
        // Filled from inside the wait below and null until then, which is also the condition that
        // ends the wait.
        Json answer;
        // The answer arrives in the thread after the POST has returned, so the thread is read
        // again and again until the message with the question's id reaches estado 1. The
        // conversation id comes from the POST's answer, so the right thread is read.
        QVERIFY(spinUntil([&] {
            const Json thread = http.asLucia("GET", QStringLiteral("/api/app/pacientes/%1/conversacion?conversacionId=%2")
                                                        .arg(pacienteId, text(asked["conversacionId"])));
            for (const Json &m : thread["mensajes"])
                if (m["id"] == asked["id"] && m["estado"] == 1)
                    answer = m;
            return !answer.is_null();
        }));
        // Each comparison adds 1 or 0, so this counts the sessions whose transcription state is 3
        // or more, the same bound the cited sessions must meet below.
        int transcribed = 0;
        for (const Json &sesion : sesiones)
            transcribed += sesion["estadoTranscripcion"].get<int>() >= 3;
        const bool cites = !answer["fuentes"].empty();
        // The two comparisons work as a pair. An answer that cites needs at least one transcribed
        // session and must not open with "Todavía no tengo"; an answer that cites nothing must
        // open with it. A patient with transcribed sessions may still get that uncited opening.
        QCOMPARE(cites, transcribed > 0 && !text(answer["texto"]).startsWith(QStringLiteral("Todavía no tengo")));
        QCOMPARE(text(answer["texto"]).startsWith(QStringLiteral("Todavía no tengo")), !cites);
        for (const Json &fuente : answer["fuentes"]) {
            // The search runs over this patient's sessions only, so a source taken from anyone
            // else's is not found. The label must repeat the session's number, as in "Sesión 14".
            const auto cited = std::find_if(sesiones.cbegin(), sesiones.cend(),
                                            [&](const Json &s) { return s["id"] == fuente["sesionId"]; });
            QVERIFY2(cited != sesiones.cend(), "the answer cites a session of another patient");
            QVERIFY((*cited)["estadoTranscripcion"].get<int>() >= 3);
            QCOMPARE(fuente["numeroSesion"].get<int>(), (*cited)["numeroSesion"].get<int>());
            QCOMPARE(text(fuente["etiqueta"]), QStringLiteral("Sesión %1").arg((*cited)["numeroSesion"].get<int>()));
        }
    }

    // Every recorded session of the program's practice, the recordings still
    // to upload among them, is of a patient the list has, under the same name.
    void everySessionIsOfAPatientOfThePractice()
    {
        const std::unique_ptr<DevServer> server = startServer(true);
        Http http(*server);
        const Json listed = http.asLucia("GET", QStringLiteral("/api/app/sesiones?MaxResultCount=1000"))["items"];
        // Guards the loop: an answer without items reads as null, whose size is 0, and the checks
        // below would pass without having looked at a single session.
        QVERIFY(listed.size() > 10);
        QStringList pending;
        for (const Json &sesion : listed) {
            // Test recordings are left out before the lookup, as they are not held to having a
            // patient in the list.
            if (sesion["esPrueba"].get<bool>())
                continue;
            int status = 0;
            const Json record =
                http.asLucia("GET", QStringLiteral("/api/app/pacientes/") + text(sesion["pacienteId"]), Json(), &status);
            QVERIFY2(status == 200, qPrintable(text(sesion["pacienteNombre"]) + QStringLiteral(" is no patient of the practice")));
            QCOMPARE(text(sesion["pacienteNombre"]), text(record["nombreCompleto"]));
            // Collects the demo recordings met on the way. The count of 3 after the loop proves
            // that they are in the therapist's list and not skipped as test recordings.
            for (const char *id : DevSessions::demoRecordingIds)
                if (text(sesion["id"]) == QLatin1String(id))
                    pending.append(text(sesion["pacienteNombre"]));
        }
        QCOMPARE(pending.size(), 3);
    }

    // The recordings still to upload read as what the server holds of them:
    // the first minute, which reached it before the program stopped,
    // transcribed and consolidated at its close with tramos missing. Their
    // end is still owed (no totals), so the computer that holds the rest
    // sends it; meanwhile "Generar nota" writes a note of what there is, and
    // a recording still being transcribed has none to write yet.
    void thePendingRecordingsReadAsWhatTheServerHolds()
    {
        const std::unique_ptr<DevServer> server = startServer(true);
        Http http(*server);
        for (const char *id : DevSessions::demoRecordingIds) {
            // The session's own address, which the transcription state and the transcript extend
            // with a suffix.
            const QString path = QStringLiteral("/api/app/sesiones/") + QLatin1String(id);
            const Json sesion = http.asLucia("GET", path);
            QCOMPARE(sesion["estadoTranscripcion"].get<int>(), 4);
            QVERIFY(sesion["cerradaAutomaticamente"].get<bool>());
            QVERIFY(!sesion["grabacionFinalizadaEn"].is_null());
            // Checked next to the end time above: the session is closed, yet its total is open. A
            // total filled in at the automatic close would say that nothing more is to come.
            QVERIFY(sesion["totalTramos"].is_null());
            const Json estado = http.asLucia("GET", path + QStringLiteral("/estado-transcripcion"));
            QCOMPARE(estado["tramosListos"].get<int>(), 1);
            QVERIFY(!http.asLucia("GET", path + QStringLiteral("/transcripcion"))["turnos"].empty());

            int status = 0;
            // The empty body names no style, so the note must take the one set in the patient's
            // record, which is compared below. The answer already carries the finished note in
            // estado 3, with no wait.
            const Json nota = http.asLucia("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(QLatin1String(id)),
                                           Json::object(), &status);
            QCOMPARE(status, 200);
            QCOMPARE(nota["estado"].get<int>(), 3);
            const std::optional<DevPaciente> paciente = server->store().pacienteById(text(sesion["pacienteId"]));
            QVERIFY(paciente);
            QCOMPARE(nota["estiloNota"].get<int>(), paciente->estiloNota);
            // Reading the note back by its session must give the same id, which shows that the
            // answer was kept and not only returned.
            QCOMPARE(text(http.asLucia("GET", QStringLiteral("/api/app/nota-clinica/%1").arg(QLatin1String(id)))["id"]),
                     text(nota["id"]));
        }
        // The refusal must be a 409, a conflict with the state the session is in, and not a 404 or
        // an empty note.
        int status = 0;
        http.asLucia("POST", QStringLiteral("/api/app/nota-clinica/7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7101/regenerar"),
                     Json::object(), &status);
        QCOMPARE(status, 409);
    }

    // Each conversation the therapist has with a patient of the demo is about
    // a session of her agenda, at the time the chat names, with a patient of
    // her list, and the public page does not offer that hour as free.
    void everyChatIsAboutASessionOfTheAgenda()
    {
        const std::unique_ptr<DevServer> server = startServer(true);
        Http http(*server);
        const QTimeZone zone("America/Montevideo");
        const Json chats = http.asLucia("GET", QStringLiteral("/api/app/chat/conversations"));
        // Four at least: the three patients named below and the demo patient, whose conversation
        // the loop passes over.
        QVERIFY(chats.is_array() && chats.size() >= 4);
        QStringList seen;
        const QStringList patients{QStringLiteral("Ana Gómez"), QStringLiteral("Federico Rossi"),
                                   QStringLiteral("Carolina Méndez")};
        for (const Json &chat : chats) {
            const QString name = text(chat["counterpartName"]);
            // The demo patient's conversation follows his own next appointment.
            if (!patients.contains(name))
                continue;
            seen.append(name);
            const qint64 start = instantMs(chat["reservationStart"]);
            // The day is taken in the clinic's zone because a late session falls on the next date
            // in UTC: 22:00 on 15 December in Montevideo is 01:00Z on the 16th.
            const QDate day = QDateTime::fromMSecsSinceEpoch(start, zone).date();
            // The window is the clinic's whole day turned into UTC. For 15 December it runs from
            // 2026-12-15T03:00:00Z to 2026-12-16T03:00:00Z.
            const Json agenda = http.asLucia("GET", QStringLiteral("/api/app/staff/agenda?from=%1&to=%2")
                                                        .arg(QDateTime(day, QTime(0, 0), zone).toUTC().toString(Qt::ISODate),
                                                             QDateTime(day.addDays(1), QTime(0, 0), zone).toUTC().toString(Qt::ISODate)));
            std::optional<Json> session;
            for (const Json &item : agenda)
                if (text(item["id"]) == text(chat["reservationId"]))
                    session = item;
            QVERIFY2(session, qPrintable(name + QStringLiteral(": no session of the agenda on ") + day.toString(Qt::ISODate)));
            QCOMPARE(instantMs((*session)["startUtc"]), start);
            QCOMPARE(text((*session)["clientName"]), name);
            int status = 0;
            const Json record =
                http.asLucia("GET", QStringLiteral("/api/app/pacientes/") + text((*session)["pacienteId"]), Json(), &status);
            QVERIFY2(status == 200, qPrintable(name + QStringLiteral(" is no patient of the practice")));
            QCOMPARE(text(record["nombreCompleto"]), name);
            // The name has a space and accents, so it is percent-encoded before it goes into the
            // query. Exactly one match is asked for: a second record with the same name would fail
            // here.
            const Json listed = http.asLucia("GET", QStringLiteral("/api/app/pacientes?Filter=")
                                                        + QString::fromUtf8(QUrl::toPercentEncoding(name)))["items"];
            QVERIFY2(listed.size() == 1, qPrintable(name));
            const Json offered = http.asMartin("GET", QStringLiteral("/api/app/public-booking/time-slots?slug=lucia-fernandez&date=")
                                                          + day.toString(Qt::ISODate));
            // A free slot fails when it overlaps the session's 50 minutes. For a session at 15:00,
            // a slot from 15:30 fails; one that ends at 15:00 or starts at 15:50 only touches it
            // and passes, since both comparisons are strict.
            for (const Json &slot : offered)
                QVERIFY2(!(slot.value("status", 1) == 0 && instantMs(slot["fromDate"]) < start + 50 * 60'000
                           && start < instantMs(slot["toDate"])),
                         qPrintable(name + QStringLiteral("'s hour is offered as free")));
        }
        // The loop skips names it does not know, so this count is what catches a patient whose
        // conversation is missing, or one listed twice.
        QCOMPARE(seen.size(), patients.size());
    }

    // Every written demo note keeps its reasoning, as steps and as one text.
    // The two sessions laid out from the clock, whatever the hour the stand-in
    // starts: Valentina later today, Joaquín's first consultation an hour
    // after her or, late in the evening, tomorrow morning, never at midnight
    // and never over another patient's session.
    void theSessionsLaidOutFromNowKeepToTheClinicsDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("valentina");
        QTest::addColumn<QDateTime>("joaquin");
        const QTimeZone montevideo("America/Montevideo");
        const QDate tuesday(2026, 12, 15);
        const QDate wednesday = tuesday.addDays(1);
        const auto at = [&](QDate date, int hour, int minute) { return QDateTime(date, QTime(hour, minute), montevideo); };
        // At 10:20 half an hour's notice gives 10:50, and the next quarter hour is 11:00. Joaquín
        // follows an hour later.
        QTest::newRow("morning") << at(tuesday, 10, 20) << at(tuesday, 11, 0) << at(tuesday, 12, 0);
        // Florencia's 09:00 is taken: the next free quarter hour after it.
        QTest::newRow("before opening") << at(tuesday, 6, 0) << at(tuesday, 10, 0) << at(tuesday, 11, 0);
        // The last hour that still fits: half an hour after 21:30 is 22:00, and an hour more is
        // 23:00, the same evening.
        QTest::newRow("evening") << at(tuesday, 21, 30) << at(tuesday, 22, 0) << at(tuesday, 23, 0);
        // Fifteen minutes later the hour after Valentina would be 23:15, so Joaquín goes to 09:00
        // the next day while she stays today.
        QTest::newRow("late evening") << at(tuesday, 21, 45) << at(tuesday, 22, 15) << at(wednesday, 9, 0);
        // Valentina stays on today's date at 23:00 even though that hour has passed at 23:45. An
        // hour after her would be midnight, so Joaquín goes to the morning.
        QTest::newRow("before midnight") << at(tuesday, 23, 45) << at(tuesday, 23, 0) << at(wednesday, 9, 0);
        // At 00:10 the new date is already today, so both wait for the 09:00 opening instead of
        // following the clock into the night.
        QTest::newRow("after midnight") << at(wednesday, 0, 10) << at(wednesday, 9, 0) << at(wednesday, 10, 0);
    }

    void theSessionsLaidOutFromNowKeepToTheClinicsDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, valentina);
        QFETCH(QDateTime, joaquin);
        DevServer server;
        const qint64 nowMs = now.toMSecsSinceEpoch();
        // The clock is fixed before reset(), because the sessions are laid out from the time the
        // server reads then. No listening is needed: the test reads the store directly.
        server.setClock([nowMs] { return nowMs; });
        server.store().reset();
        const QTimeZone montevideo("America/Montevideo");
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, montevideo).date();
        QList<QDateTime> valentinaToday;
        QList<DevReservation> seeded;
        for (const DevReservation &r : server.store().reservations()) {
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(r.startUtcMs, montevideo);
            // Only today's sessions of Valentina count here, as she may have others on other days.
            // Joaquín's are taken whatever the day, since his may fall tomorrow.
            if (r.clientName == QStringLiteral("Valentina Rodríguez") && start.date() == today) {
                valentinaToday.append(start);
                seeded.append(r);
            }
            if (r.clientName == QStringLiteral("Joaquín Méndez")) {
                QCOMPARE(start, joaquin);
                // The half hour's notice is asked of Joaquín alone; Valentina's 23:00 in the row
                // just before midnight is already behind the clock.
                QVERIFY(r.startUtcMs - nowMs >= 30 * 60'000LL);
                seeded.append(r);
            }
        }
        // Comparing whole lists checks the hour and also that she has a single session today. The
        // size of 2 that follows then leaves exactly one for Joaquín.
        QCOMPARE(valentinaToday, QList<QDateTime>{valentina});
        QCOMPARE(seeded.size(), 2);
        for (const DevReservation &r : seeded) {
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(r.startUtcMs, montevideo);
            // Start and end are both read in the clinic's zone: no session begins before 09:00,
            // and none reaches midnight, since an end at 00:00 already has the next date.
            QVERIFY2(start.time() >= QTime(9, 0), qPrintable(start.toString(Qt::ISODate)));
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(r.endUtcMs(), montevideo).date(), start.date());
        }
    }

    void demoNotesCarryTheirReasoning_data()
    {
        QTest::addColumn<bool>("asTheProgram");
        QTest::newRow("tests") << false;
        QTest::newRow("program") << true;
    }

    void demoNotesCarryTheirReasoning()
    {
        QFETCH(bool, asTheProgram);
        const std::unique_ptr<DevServer> server = startServer(asTheProgram);
        Http http(*server);
        // Counts the notes that were really checked. Without the minimum at the end, a practice
        // with no written notes would pass.
        int notes = 0;
        for (const DevSesion &sesion : server->sessions().all()) {
            // Sessions with no note, or with one in estado 5, are dropped here without asking the
            // server; the estado of the answer then decides which of the others count as written.
            if (!sesion.nota || (*sesion.nota)["estado"] == 5)
                continue;
            const Json nota = http.asLucia("GET", QStringLiteral("/api/app/nota-clinica/") + sesion.id);
            if (nota["estado"] != 3 && nota["estado"] != 4)
                continue;
            ++notes;
            const QString razonamiento = text(nota["razonamiento"]);
            QVERIFY2(!razonamiento.trimmed().isEmpty(), qPrintable(sesion.id));
            QVERIFY(!nota["razonamientoPasos"].empty());
            // Only the part of a step before its first "#@" has to appear in the full text: "abc
            // #@1" is looked up as "abc". A step without that mark is looked up whole.
            for (const Json &paso : nota["razonamientoPasos"])
                QVERIFY(razonamiento.contains(text(paso["texto"]).section(QStringLiteral("#@"), 0, 0).trimmed()));
        }
        QVERIFY(notes >= 10);
    }

    // The regeneration's answer and its first stage event belong to the new
    // run: nothing of the last run's finished stages or reasoning comes back.
    void aRegenerationStartsFromItsFirstStage()
    {
        const std::unique_ptr<DevServer> server = startServer(false);
        // Set before the regeneration is asked for, so its stages follow one another within
        // milliseconds and the wait for the end stays short.
        server->sessions().notaGeneracionPasoMs = 5;
        Http http(*server);
        QString id;
        // The note must have finished its last stage, or there would be no old progress that could
        // wrongly come back. With no break in the loop, the last match is the one used.
        for (const DevSesion &sesion : server->sessions().all())
            if (sesion.nota && (*sesion.nota)["estado"] == 3 && (*sesion.nota)["etapas"]["revision"] == 2)
                id = sesion.id;
        QVERIFY(!id.isEmpty());

        // The hub is given references to both the scheduler and the lifecycle, so they are
        // declared before it and destroyed after it.
        FakeScheduler clock;
        core::AppLifecycle lifecycle;
        const QString token = testing_support::devAccessToken(*server);
        NotasHubService hub(server->baseUrl(), [token] { return tokenOf(token); }, clock, &lifecycle);
        // The shared pointers keep each event alive after the signal that brought it has returned,
        // so the whole run can be examined at the end.
        QList<std::shared_ptr<const NotaHubEvent>> events;
        connect(&hub, &NotasHubService::events, this,
                [&events](const std::shared_ptr<const NotaHubEvent> &event) { events.append(event); });
        // Joining comes before the regeneration is requested; otherwise the first stage event
        // could be sent with nobody listening, and the check on it would look at a later one.
        QVERIFY(runSync(hub.join(id)));

        const Json answer = http.asLucia("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(id), Json::object());
        QCOMPARE(answer["estado"].get<int>(), 0);
        const Json etapas = answer["etapas"];
        QCOMPARE(etapas["lectura"].get<int>(), 1);
        for (const char *later : {"correccion", "analisis", "redaccion", "revision"})
            QCOMPARE(etapas[later].get<int>(), 0);
        QVERIFY(answer["razonamientoPasos"].empty());
        QVERIFY(answer["razonamiento"].is_null());
        // The start time serves as the run's identity: each stage event received must carry this
        // same instant, so one left from the previous run would show.
        const qint64 run = instantMs(etapas["iniciadaEn"]);

        // The lista event marks the end of the run, so by then the stage events to be checked have
        // been collected.
        QVERIFY(spinUntil([&] {
            return std::any_of(events.cbegin(), events.cend(),
                               [](const auto &e) { return e->kind() == NotaHubEventKind::lista; });
        }));
        const auto first = std::find_if(events.cbegin(), events.cend(),
                                        [](const auto &e) { return e->kind() == NotaHubEventKind::etapas; });
        QVERIFY(first != events.cend());
        // The cast relies on the search above having matched kind() to etapas; the event must not
        // be read as this type without that check.
        const models::EtapasNotaDto &opening = static_cast<const NotaEtapasEvent &>(**first).etapas;
        QCOMPARE(opening.revision(), 0);
        QCOMPARE(opening.redaccion(), 0);
        QVERIFY(opening.iniciadaEn());
        QCOMPARE(opening.iniciadaEn()->toMSecsSinceEpoch(), run);
        for (const auto &event : events)
            if (event->kind() == NotaHubEventKind::etapas)
                QCOMPARE(static_cast<const NotaEtapasEvent &>(*event).etapas.iniciadaEn()->toMSecsSinceEpoch(), run);
        // The reasoning was null when the run began, so finding it here shows that the new run
        // wrote its own.
        const Json done = http.asLucia("GET", QStringLiteral("/api/app/nota-clinica/") + id);
        QVERIFY(!text(done["razonamiento"]).isEmpty());
    }

    // After a reschedule, by the patient or by the therapist, the chat's
    // appointment card reads the appointment's new day and time.
    void aRescheduleMovesTheChatsAppointment_data()
    {
        QTest::addColumn<bool>("byThePatient");
        QTest::newRow("the patient reschedules") << true;
        QTest::newRow("the therapist reschedules") << false;
    }

    void aRescheduleMovesTheChatsAppointment()
    {
        QFETCH(bool, byThePatient);
        const std::unique_ptr<DevServer> server = startServer(true);
        Http http(*server);
        const std::optional<DevChatConversation> seeded =
            server->chat().between(QString::fromLatin1(devdemo::therapistId), QString::fromLatin1(devdemo::patientId));
        QVERIFY(seeded);
        // The appointment's id is kept from before the move, and the conversation is asked for by
        // it both before and after.
        const QString reservationId = seeded->reservationId;
        const Json before = http.asMartin("GET", QStringLiteral("/api/app/chat/conversation-by-reservation/") + reservationId);
        QCOMPARE(text(before["id"]), seeded->id);

        const qint64 moved = freeSlot(http, *server);
        // If the free slot were the hour the appointment already has, a card that never moved
        // would pass the checks below.
        QVERIFY(moved != instantMs(before["reservationStart"]));
        Json body = Json::object();
        // Written from a UTC time, the text ends in Z, so the server cannot take it for the
        // clinic's local hour.
        body["newStartUtc"] = QDateTime::fromMSecsSinceEpoch(moved, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        int status = 0;
        if (byThePatient)
            http.asMartin("POST", QStringLiteral("/api/app/public-booking/reschedule-patient-reservation/") + reservationId,
                          body, &status);
        else
            http.asLucia("POST", QStringLiteral("/api/app/staff/%1/reschedule").arg(reservationId), body, &status);
        QCOMPARE(status, 200);

        const Json after = http.asMartin("GET", QStringLiteral("/api/app/chat/conversation-by-reservation/") + reservationId);
        QCOMPARE(text(after["id"]), seeded->id);
        // The card is compared with the appointment it names now, which need not carry the old id.
        // When the id is unchanged, its start must also be the very slot that was asked for.
        const std::optional<DevReservation> reservation = server->store().reservationById(text(after["reservationId"]));
        QVERIFY(reservation);
        QCOMPARE(instantMs(after["reservationStart"]), reservation->startUtcMs);
        QCOMPARE(instantMs(after["reservationEnd"]), reservation->endUtcMs());
        if (text(after["reservationId"]) == reservationId)
            QCOMPARE(instantMs(after["reservationStart"]), moved);
        // The therapist's inbox reads the same time.
        for (const Json &row : http.asLucia("GET", QStringLiteral("/api/app/chat/conversations")))
            if (row["id"] == after["id"])
                QCOMPARE(instantMs(row["reservationStart"]), reservation->startUtcMs);
    }

    // "Agendar otra sesión": the new appointment opens the conversation the
    // patient already has with the therapist, with its messages, and the
    // inbox still lists one conversation with her.
    void anotherAppointmentOpensTheSameConversation()
    {
        const std::unique_ptr<DevServer> server = startServer(true);
        Http http(*server);
        const std::optional<DevChatConversation> seeded =
            server->chat().between(QString::fromLatin1(devdemo::therapistId), QString::fromLatin1(devdemo::patientId));
        QVERIFY(seeded);
        // Counted before the booking, so the thread read afterwards can be shown to hold the
        // earlier messages.
        const int messages = int(server->chat().messagesOf(seeded->id).size());
        QVERIFY(messages > 0);

        Json request = Json::object();
        request["slug"] = "lucia-fernandez";
        request["nombre"] = "Martín";
        request["apellido"] = "Pereira";
        request["modality"] = 0;
        // freeSlot gives an hour the public page offers, so a refusal of this request would not be
        // due to a taken hour.
        request["startUtc"] =
            QDateTime::fromMSecsSinceEpoch(freeSlot(http, *server), QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        request["respuestas"] = Json::array();
        int status = 0;
        const Json booked = http.asMartin("POST", QStringLiteral("/api/app/public-booking/request"), request, &status);
        QCOMPARE(status, 200);

        const Json opened =
            http.asMartin("GET", QStringLiteral("/api/app/chat/conversation-by-reservation/") + text(booked["reservationId"]));
        QCOMPARE(text(opened["id"]), seeded->id);
        const Json thread = http.asMartin("GET", QStringLiteral("/api/app/chat/%1/messages?limit=30").arg(seeded->id));
        // The request asks for 30 messages at most, so a conversation of 45 would return 30 and
        // one of 12 all of them.
        QCOMPARE(int(thread.size()), std::min(30, messages));
        // The thread runs oldest to newest, so its last message is the one the inbox previews.
        QCOMPARE(text(opened["lastMessagePreview"]), text(thread.back()["text"]));

        // Both inboxes are counted, as a second conversation could show on one side only. Each
        // matching row adds 1.
        int withLucia = 0;
        for (const Json &row : http.asMartin("GET", QStringLiteral("/api/app/chat/conversations")))
            withLucia += row["counterpartUserId"] == devdemo::therapistId;
        QCOMPARE(withLucia, 1);
        int withMartin = 0;
        for (const Json &row : http.asLucia("GET", QStringLiteral("/api/app/chat/conversations")))
            withMartin += row["counterpartUserId"] == devdemo::patientId;
        QCOMPARE(withMartin, 1);

        // Accepted, the request joins Martín's record: no second record of him.
        http.asLucia("POST", QStringLiteral("/api/app/staff/%1/accept").arg(text(booked["reservationId"])), Json::object(),
                     &status);
        QCOMPARE(status, 200);
        // Records are counted by the user's id and not by the name, so a second one would be found
        // even if the accepted request had spelled his name differently.
        int records = 0;
        for (const DevPaciente &paciente : server->store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
            records += paciente.userId == QLatin1String(devdemo::patientId);
        QCOMPARE(records, 1);
    }
};

// Starts a QCoreApplication without a GUI, which is enough for the network and the events the
// tests wait on. The .moc include after it is needed because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestDevDemoPractice)
#include "test_dev_demo_practice.moc"
