/*
 * Runs a DevServer in-process and checks its recording, session and note routes over real HTTP.
 * The usual path is to create a session, upload silent WAV tramos with their time range, close the
 * recording, then poll the note until it is finished; some tests start from sessions the server
 * already holds. Requests go through one blocking helper that hands back status, body and content
 * type. Tests also reach into the server's store and sessions directly, to find demo data or
 * change settings before a request. A new server, network client and token are made for each test,
 * in that order, since the token comes from the server.
 */
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using testing_support::spinUntil;

namespace {

// One finished answer, copied out of the reply so that it outlives it. Status stays 0 when there
// was no HTTP answer at all, so a comparison with 200 fails as it should.
struct HttpResult
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    Json json() const
    {
        // Parsing runs with exceptions off: a body that is not JSON comes back as a null value.
        // Polling code can then ask is_object() instead of catching a parse error.
        auto parsed = Json::parse(body.toStdString(), nullptr, false);
        return parsed.is_discarded() ? Json() : parsed;
    }
};

// Builds a whole WAV file in memory. One second is 16,000 samples of two bytes, hence 32,000
// bytes: 60 seconds give 1,920,000 bytes after the header.
QByteArray silentWav(int seconds)
{
    // 16 kHz mono 16-bit: a header and silence are enough for the stand-in.
    const QByteArray pcm(seconds * 32'000, '\0');
    QByteArray wav("RIFF");
    // Writes the low byte first by shifting, so the result does not depend on the machine's own
    // byte order: 16000 is 0x3E80 and becomes 80 3E 00 00.
    const auto le32 = [](quint32 v) {
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    // The RIFF size leaves out its own eight leading bytes, so it is the 36 header bytes that
    // follow plus the samples. The two short literals contain zero bytes and need their explicit
    // length of 4; without it they would be cut at the first zero.
    wav += le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + QByteArray("\x01\x00\x01\x00", 4) + le32(16000)
           + le32(32000) + QByteArray("\x02\x00\x10\x00", 4) + "data" + le32(pcm.size()) + pcm;
    return wav;
}

} // namespace

// The stand-in's recording, session and note routes as the recording loop
// uses them: live turns per tramo, a session from an appointment, the note's
// regeneration and the demo note's photo.
class TestDevRecordings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<QNetworkAccessManager> _network;
    // The complete Authorization header value, prefix included. It belongs to the current server
    // and is made again in init().
    QByteArray _bearer;

    // Sends one request and blocks until its reply has finished. HTTP errors such as 404 are
    // returned like any other answer, for the test to compare; only a reply that never finishes
    // throws. When a multipart is given, body is not sent.
    HttpResult send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                    QHttpMultiPart *multipart = nullptr, bool withToken = true)
    {
        // Addresses the server hands out are already absolute and are used as they stand; route
        // paths are resolved against the address this run listens on.
        QNetworkRequest request(path.startsWith(QLatin1String("http")) ? QUrl(path)
                                                                       : _server->baseUrl().resolved(QUrl(path)));
        if (withToken)
            request.setRawHeader("Authorization", _bearer);
        // Multipart calls pass an empty body and so skip this header. Setting it would stop Qt
        // from filling in the multipart type with its boundary, and the server could not split the
        // parts.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(multipart ? _network->sendCustomRequest(request, verb, multipart)
                                                       : _network->sendCustomRequest(request, verb, body));
        // The wait must run the event loop, because the server answers from this same process. It
        // throws rather than using QVERIFY, whose plain return does not fit a function that
        // returns a value.
        if (!spinUntil([&] { return reply->isFinished(); }))
            throw std::runtime_error("no answer from the stand-in");
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    }

    // Creates a session and returns its id. It throws on any status but 200, and get() throws if
    // the id is missing, so a test never goes on with an empty id.
    QString createSesion(const Json &body)
    {
        const HttpResult created = send("POST", QStringLiteral("/api/app/sesiones"), QByteArray::fromStdString(body.dump()));
        if (created.status != 200)
            throw std::runtime_error("session not created");
        return QString::fromStdString(created.json()["id"].get<std::string>());
    }

    // Uploads one tramo of silence covering the given range of session time. Whole seconds are
    // used for the audio: 115,000 to 185,000 ms gives 70 seconds, and a remainder under one second
    // would be dropped.
    HttpResult putTramo(const QString &sesionId, int indice, qint64 inicioMs, qint64 finMs)
    {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const QByteArray wav = silentWav(int((finMs - inicioMs) / 1000));
        // Adds a plain text field. The audio part is built by hand above the fields because it
        // also needs a file name.
        const auto field = [multipart](const char *name, const QByteArray &value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
            part.setBody(value);
            multipart->append(part);
        };
        QHttpPart audio;
        audio.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"audio\"; filename=\"tramo.wav\""));
        audio.setBody(wav);
        multipart->append(audio);
        field("audioInicioMs", QByteArray::number(inicioMs));
        field("audioFinMs", QByteArray::number(finMs));
        field("tieneVoz", "true");
        field("tramoSegundos", "60");
        // The hash covers the whole file as uploaded, header included, not just the samples, and
        // is sent as lowercase hex.
        field("sha256", QCryptographicHash::hash(wav, QCryptographicHash::Sha256).toHex());
        const HttpResult result =
            send("PUT", QStringLiteral("/api/app/sesiones/%1/tramo/%2").arg(sesionId).arg(indice), {}, multipart);
        // The multipart has no parent and is read while the upload runs, so it may go only once
        // send() has returned with the reply finished.
        delete multipart;
        return result;
    }

private slots:
    // Qt Test calls this before each test and each data row, so a changed setting or patient does
    // not stay in the server object for the next one. The server must listen before its address
    // can be used; if listen() returns 0 the test itself is not run.
    void init()
    {
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _network = std::make_unique<QNetworkAccessManager>();
        _bearer = "Bearer " + testing_support::devAccessToken(*_server).toUtf8();
    }
    void cleanup()
    {
        // The client goes first, so that none of its connections outlive the server they talk to.
        _network.reset();
        _server.reset();
    }

    // A transcription service hears one tramo at a time: the live answer's
    // turns count from the tramo's own start, while the session's transcript
    // counts in session time.
    void liveTurnsCountFromTheirTramo()
    {
        Json body = Json::object();
        body["pacienteNombre"] = "Paciente de prueba";
        body["esPrueba"] = true;
        const QString id = createSesion(body);
        // This is the session's only tramo, yet it has index 2 and starts at 115 s. The offset in
        // the transcript can therefore come only from what was sent with it, not from adding up
        // earlier tramos.
        const HttpResult tramo = putTramo(id, 2, 115'000, 185'000);
        QCOMPARE(tramo.status, 200);
        const Json turnos = tramo.json()["tramo"]["turnos"];
        QVERIFY(turnos.size() >= 2);
        QCOMPARE(turnos.front()["inicioMs"].get<qint64>(), qint64(0));
        for (const Json &turno : turnos) {
            QVERIFY(turno["inicioMs"].get<qint64>() < turno["finMs"].get<qint64>());
            // The tramo lasts 185,000 - 115,000 = 70,000 ms. A turn given in session time would
            // end above that limit.
            QVERIFY(turno["finMs"].get<qint64>() <= 70'000);
        }
        const HttpResult transcript = send("GET", QStringLiteral("/api/app/sesiones/%1/transcripcion").arg(id));
        const Json sessionTurnos = transcript.json()["turnos"];
        // Both views must hold the same number of turns before their ends are compared. A local
        // start of 0 becomes 115,000 here, and the last turn must end exactly where the tramo
        // does.
        QCOMPARE(int(sessionTurnos.size()), int(turnos.size()));
        QCOMPARE(sessionTurnos.front()["inicioMs"].get<qint64>(), qint64(115'000));
        QCOMPARE(sessionTurnos.back()["finMs"].get<qint64>(), qint64(185'000));
    }

    // Tramo after tramo the conversation goes on where it stopped, and each
    // line is said by the same person however the tramos cut it: the session's
    // turns alternate between therapist and patient, none repeated.
    void liveTurnsKeepTheirSpeakersAcrossTramos()
    {
        Json body = Json::object();
        body["pacienteNombre"] = "Paciente de prueba";
        body["esPrueba"] = true;
        const QString id = createSesion(body);
        // Neighbouring tramos share five seconds: 0 to 60,000, then 55,000 to 115,000, then
        // 110,000 to 170,000. A turn transcribed twice in the shared part would break the
        // alternation checked below.
        for (int indice = 0; indice < 4; ++indice)
            QCOMPARE(putTramo(id, indice, indice * 55'000, indice * 55'000 + 60'000).status, 200);
        const Json turnos = send("GET", QStringLiteral("/api/app/sesiones/%1/transcripcion").arg(id)).json()["turnos"];
        QVERIFY(turnos.size() >= 8);
        QStringList seen;
        // The failure message counts from one: i = 3 compares the third and fourth turns and names
        // them 3 and 4.
        for (std::size_t i = 0; i < turnos.size(); ++i) {
            const Json &turno = turnos[i];
            QCOMPARE(turno["hablante"].get<std::string>(), std::string(turno["rol"].get<int>() == 1 ? "A" : "B"));
            if (i > 0)
                QVERIFY2(turno["rol"] != turnos[i - 1]["rol"],
                         qPrintable(QStringLiteral("turns %1 and %2 have one speaker").arg(i).arg(i + 1)));
            const QString text = QString::fromStdString(turno["texto"].get<std::string>());
            // Only the first eight texts must differ, and the size check above makes sure there
            // are that many. Later turns may repeat a line.
            if (i < 8) {
                QVERIFY2(!seen.contains(text), qPrintable(text));
                seen.append(text);
            }
        }
        // The first line is the therapist's.
        QCOMPARE(turnos.front()["rol"].get<int>(), 1);
    }

    // The live lines a recording shows speak of its patient as he or she
    // is: the patient's answer in the first minute is "más tranquilo" for a
    // man, "más tranquila" for a woman, and as heard for a session of nobody.
    void liveLinesTakeThePatientsGender_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("said");
        QTest::newRow("a man") << QStringLiteral("Martín Pereira") << QStringLiteral("Estuve más tranquilo");
        QTest::newRow("a woman") << QStringLiteral("Ana Sosa") << QStringLiteral("Estuve más tranquila");
        // The empty name marks the row with no patient: the test then sends a general name and
        // leaves out pacienteId.
        QTest::newRow("nobody of the practice") << QString() << QStringLiteral("Estuve más tranquila");
    }
    void liveLinesTakeThePatientsGender()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, said);
        Json body = Json::object();
        body["pacienteNombre"] = nombre.isEmpty() ? "Paciente de prueba" : nombre.toStdString();
        for (const DevPaciente &paciente :
             _server->store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
            if (!nombre.isEmpty() && paciente.nombreCompleto() == nombre)
                body["pacienteId"] = paciente.id.toStdString();
        // Guards the lookup above. If the demo patients were renamed, no id would be found and the
        // row would quietly test a session without a patient.
        QCOMPARE(body.contains("pacienteId"), !nombre.isEmpty());
        const QString id = createSesion(body);
        const HttpResult tramo = putTramo(id, 0, 0, 65'000);
        QCOMPARE(tramo.status, 200);
        QStringList lines;
        // The answer is kept in a variable because the loop walks a reference inside it; looping
        // straight over tramo.json() would leave that reference pointing into a destroyed
        // temporary.
        const Json answer = tramo.json();
        for (const Json &turno : answer["tramo"]["turnos"])
            lines.append(QString::fromStdString(turno["texto"].get<std::string>()));
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(said), qPrintable(lines.join(QLatin1Char('\n'))));
        // The session's transcript says the same.
        const Json transcript = send("GET", QStringLiteral("/api/app/sesiones/%1/transcripcion").arg(id)).json();
        QVERIFY(QString::fromStdString(transcript["textoCompleto"].get<std::string>()).contains(said));
    }

    // Only the reservation is sent (as the recording screen does for a booked
    // session): the session belongs to the appointment's patient.
    void aSessionFromAnAppointmentBelongsToItsPatient()
    {
        // Holds a copy of the first reservation that has a patient, so it stays usable after the
        // loop.
        std::optional<DevReservation> booked;
        for (const DevReservation &reservation : _server->store().reservations())
            if (!reservation.pacienteId.isEmpty()) {
                booked = reservation;
                break;
            }
        QVERIFY(booked.has_value());
        // No pacienteId is sent. The one read back from the session must therefore have been found
        // by the server itself.
        Json body = Json::object();
        body["reservationId"] = booked->id.toStdString();
        body["pacienteNombre"] = booked->clientName.toStdString();
        body["esPrueba"] = false;
        const QString id = createSesion(body);
        const Json sesion = send("GET", QStringLiteral("/api/app/sesiones/") + id).json();
        QCOMPARE(QString::fromStdString(sesion["pacienteId"].get<std::string>()), booked->pacienteId);
        QVERIFY(sesion["numeroSesion"].is_number_integer());

        // Its note is written with the patient's template.
        DevPaciente paciente = *_server->store().pacienteById(booked->pacienteId);
        // The template is set on a copy and written back after the session exists but before the
        // recording is closed, so the note has to pick it up later than the session's creation.
        paciente.plantillaNotaId = QStringLiteral("plantilla-propia-1");
        paciente.plantillaNombre = QStringLiteral("Plantilla propia");
        QVERIFY(_server->store().updatePaciente(paciente));
        // Must be set before the recording is closed, which is what starts the note; the low value
        // keeps the generation short enough for the polling below.
        _server->sessions().notaGeneracionPasoMs = 1;
        QCOMPARE(putTramo(id, 0, 0, 30'000).status, 200);
        Json totals = Json::object();
        totals["totalTramos"] = 1;
        totals["duracionGrabadaSeg"] = 30;
        QCOMPARE(send("POST", QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id),
                      QByteArray::fromStdString(totals.dump())).status, 200);
        Json nota;
        // Each pass reads the note afresh. Estado 3 alone is not enough, as suggestions can still
        // be pending then. The is_object() test comes first so that a null answer ends the pass
        // instead of making get<bool>() throw.
        QVERIFY(spinUntil([&] {
            nota = send("GET", QStringLiteral("/api/app/nota-clinica/") + id).json();
            return nota.is_object() && nota["estado"] == 3 && !nota["sugerenciasPendientes"].get<bool>();
        }));
        // Compared as JSON values, so a null or a number fails the check instead of throwing on
        // conversion.
        QVERIFY(nota["plantillaNotaId"] == Json("plantilla-propia-1"));
        QVERIFY(nota["plantillaNombre"] == Json("Plantilla propia"));
    }

    // A short recording's note, written and then written again, cites only
    // turns its own transcript has, and cites some: nothing of the demo's
    // fifty-minute session.
    void aNoteCitesOnlyTheTurnsOfItsRecording_data()
    {
        QTest::addColumn<int>("tramos");
        QTest::newRow("one minute") << 1;
        QTest::newRow("two minutes") << 2;
        QTest::newRow("five minutes") << 5;
    }

    void aNoteCitesOnlyTheTurnsOfItsRecording()
    {
        QFETCH(int, tramos);
        _server->sessions().notaGeneracionPasoMs = 1;
        Json body = Json::object();
        body["pacienteNombre"] = "Paciente de la prueba";
        body["esPrueba"] = false;
        const QString id = createSesion(body);
        // Each tramo but the last runs five seconds into the next. Two tramos cover 0 to 65,000
        // and 60,000 to 120,000, so the recording still ends at tramos * 60 seconds, the total
        // sent below.
        for (int i = 0; i < tramos; ++i)
            QCOMPARE(putTramo(id, i, i * 60'000LL, (i + 1) * 60'000LL + (i + 1 < tramos ? 5'000 : 0)).status, 200);
        Json totals = Json::object();
        totals["totalTramos"] = tramos;
        totals["duracionGrabadaSeg"] = tramos * 60;
        QCOMPARE(send("POST", QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id),
                      QByteArray::fromStdString(totals.dump())).status, 200);
        const Json transcript = send("GET", QStringLiteral("/api/app/sesiones/%1/transcripcion").arg(id)).json();
        // The turn numbers a note may cite, taken from the transcript once the recording is
        // closed.
        QSet<int> turns;
        for (const Json &turno : transcript["turnos"])
            turns.insert(turno["orden"].get<int>());
        QVERIFY(!turns.isEmpty());

        // Collects the turn numbers from both forms a note uses: references inside text and
        // numeric fields. The note is const, so reading adds no missing key: the sections named
        // here must be present. A new section that cites turns has to be added here, or its
        // citations go unchecked.
        const auto citedIn = [](const Json &nota) {
            QList<int> cited;
            // Captures the list inside the brackets: "(ver 3, 12)" yields "3, 12", which is split
            // at the comma and trimmed to 3 and 12.
            static const QRegularExpression ver(QStringLiteral("\\(ver ([0-9, ]+)\\)"));
            const auto inText = [&](const Json &value) {
                // Text fields that are null or of another type cite nothing and are passed over.
                if (!value.is_string())
                    return;
                auto matches = ver.globalMatch(QString::fromStdString(value.get<std::string>()));
                while (matches.hasNext())
                    for (const QString &n : matches.next().captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                        cited.append(n.trimmed().toInt());
            };
            const Json &contenido = nota["contenido"];
            for (const Json &seccion : contenido["secciones"])
                inText(seccion["cuerpo"]);
            for (const Json &h : contenido["hipotesisClinicas"]) {
                inText(h["evidencia"]);
                for (const Json &t : h["turnos"])
                    cited.append(t.get<int>());
            }
            for (const Json &r : contenido["indicadoresRiesgo"])
                cited.append(r["turnoOrden"].get<int>());
            for (const Json &n : contenido["notasTerapeuta"])
                for (const Json &t : n["turnos"])
                    cited.append(t.get<int>());
            for (const Json &e : contenido["evitacionesYContradicciones"])
                inText(e);
            for (const Json &s : nota["sugerencias"])
                for (const Json &t : s["turnos"])
                    cited.append(t.get<int>());
            for (const Json &c : nota["correcciones"])
                cited.append(c["turnoOrden"].get<int>());
            return cited;
        };
        // Waits for the finished note and returns null if it does not come in time, so the
        // caller's is_object() check fails with the name of the run.
        const auto written = [&] {
            Json nota;
            const bool done = spinUntil([&] {
                nota = send("GET", QStringLiteral("/api/app/nota-clinica/") + id).json();
                return nota.is_object() && nota["estado"] == 3 && !nota["sugerenciasPendientes"].get<bool>();
            });
            return done ? nota : Json();
        };
        // The second round relies on the regenerar call taking the note out of estado 3 before it
        // answers. Otherwise written() would return the first note again and the round would prove
        // nothing.
        for (const char *run : {"written", "regenerated"}) {
            if (QByteArray(run) == "regenerated")
                QCOMPARE(send("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(id), "{}").status, 200);
            const Json nota = written();
            QVERIFY2(nota.is_object(), run);
            const QList<int> cited = citedIn(nota);
            // Without this, a note with no citations would pass the loop below untested.
            QVERIFY2(!cited.isEmpty(), run);
            for (const int turn : cited)
                QVERIFY2(turns.contains(turn), qPrintable(QStringLiteral("%1: turn %2 of %3").arg(QLatin1String(run)).arg(turn).arg(turns.size())));
            // The reasoning counts the turns it read.
            const QString first = QString::fromStdString(nota["razonamientoPasos"][0]["texto"].get<std::string>());
            // With 12 turns in the transcript the first step must contain "12 turnos".
            QVERIFY2(first.contains(QStringLiteral("%1 turnos").arg(turns.size())), qPrintable(first));
        }
    }

    // "Regenerar" plays a fresh generation to its end: a draft of the next
    // version with the style asked for and its own reasoning steps.
    void regeneratingPlaysAFreshGenerationToTheEnd()
    {
        _server->sessions().notaGeneracionPasoMs = 1;
        QString id;
        int version = 0;
        // Looks for a finished note of the demo therapist. The nota test guards the dereference
        // after it. There is no break, so the last match wins, and id and version are always set
        // from the same session.
        for (const DevSesion &sesion : _server->sessions().all())
            if (sesion.terapeutaId == QLatin1String(devdemo::therapistId) && sesion.nota
                && (*sesion.nota)["estado"] == 3) {
                id = sesion.id;
                version = (*sesion.nota)["numeroVersion"].get<int>();
            }
        QVERIFY(!id.isEmpty());
        Json asked = Json::object();
        asked["estiloNota"] = 2;
        const HttpResult started = send("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(id),
                                        QByteArray::fromStdString(asked.dump()));
        QCOMPARE(started.status, 200);
        // Estado is already 0 in the answer, so the wait for 3 below cannot be met by the old
        // version.
        QVERIFY(started.json()["estado"] == Json(0));
        Json nota;
        QVERIFY(spinUntil([&] {
            nota = send("GET", QStringLiteral("/api/app/nota-clinica/") + id).json();
            return nota["estado"] == 3 && !nota["sugerenciasPendientes"].get<bool>();
        }));
        QCOMPARE(nota["numeroVersion"].get<int>(), version + 1);
        QVERIFY(nota["estiloNota"] == Json(2));
        // Exactly seven: steps left over from the earlier generation would raise the count.
        QCOMPARE(int(nota["razonamientoPasos"].size()), 7);
        QVERIFY(nota["contenido"].is_object());
        QVERIFY(nota["etapas"]["revision"] == Json(2));
        // A second regeneration right away ends as one run, not two mixed.
        QCOMPARE(send("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(id), "{}").status, 200);
        // Sent as soon as the first call has answered, without waiting for its note. The first run
        // must give way, or both would write their steps into one note.
        QCOMPARE(send("POST", QStringLiteral("/api/app/nota-clinica/%1/regenerar").arg(id), "{}").status, 200);
        QVERIFY(spinUntil([&] {
            nota = send("GET", QStringLiteral("/api/app/nota-clinica/") + id).json();
            return nota["estado"] == 3 && !nota["sugerenciasPendientes"].get<bool>();
        }));
        // Each accepted call takes a version number, even one overtaken by the next. Starting from
        // version 1, the first regeneration gives 2 and these two end at 4.
        QCOMPARE(nota["numeroVersion"].get<int>(), version + 3);
        QCOMPARE(int(nota["razonamientoPasos"].size()), 7);
    }

    // The demo note's photo is a real image behind a fresh address.
    void theDemoNotePhotoServesAnImage()
    {
        // The demo note is recognised by having exactly one image, not by a fixed session id.
        QString id;
        for (const DevSesion &sesion : _server->sessions().all())
            if (sesion.terapeutaId == QLatin1String(devdemo::therapistId) && sesion.nota
                && (*sesion.nota)["imagenes"].size() == 1)
                id = sesion.id;
        QVERIFY(!id.isEmpty());
        const HttpResult address = send("GET", QStringLiteral("/api/app/nota-clinica/%1/imagen-url/img-demo-1").arg(id));
        QCOMPARE(address.status, 200);
        const QString url = QString::fromStdString(address.json()["url"].get<std::string>());
        QVERIFY(url.startsWith(QLatin1String("http")));
        // Sent without the token: the address has to work by itself, as it would for a plain image
        // loader.
        const HttpResult photo = send("GET", url, {}, nullptr, false);
        QCOMPARE(photo.status, 200);
        QCOMPARE(photo.contentType, QByteArray("image/png"));
        const QImage image = QImage::fromData(photo.body);
        QVERIFY(!image.isNull());
        // Fixes the size before two pixels are read: (120, 28) and (10, 10) both lie inside 160 by
        // 100. A blank picture of the right size would still fail the colour check.
        QCOMPARE(image.size(), QSize(160, 100));
        QVERIFY(image.pixelColor(120, 28) != image.pixelColor(10, 10)); // more than one colour
        // The note itself, as read, carries a working address of its photo.
        const Json nota = send("GET", QStringLiteral("/api/app/nota-clinica/%1").arg(id)).json();
        // This address need not equal the one fetched above; it only has to serve a readable image
        // without the token.
        const QString inNote = QString::fromStdString(nota["imagenes"][0]["url"].get<std::string>());
        QVERIFY(inNote.startsWith(QLatin1String("http")));
        QVERIFY(!QImage::fromData(send("GET", inNote, {}, nullptr, false).body).isNull());
        // Another therapist's session does not get it.
        const HttpResult other =
            send("GET", QStringLiteral("/api/app/nota-clinica/no-existe/imagen-url/img-demo-1"));
        // The image id is the one that gave 200 above, so it is the session part of the path that
        // leads to the 404.
        QCOMPARE(other.status, 404);
    }
};

// Supplies main() with the application object that the network client and its event loop need. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDevRecordings)
#include "test_dev_recordings.moc"
