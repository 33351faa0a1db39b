#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "services/notes/sesiones_api_service.h"
#include "ui/views/recording/session_recording/live_transcript.h"
#include "ui/views/recording/session_recording/recording_questions.h"
#include "ui/widgets/notes/transcript_chat.h"

#include "routing/route_arguments.h"
#include "platform/audio_module.h"
#include "support/recording_rig.h"
#include "services/session/auth_service.h"
#include "services/shell/current_route_service.h"

#include <QScopeGuard>

#include <QTest>

using testing_support::pcmOf;
using testing_support::RecordingRig;
using testing_support::spinUntil;
using testing_support::UploadRig;

namespace {

// A booking with a fixed id and owner name, so a row varies just the patient id. The owner's name
// is what the create request is expected to carry as the patient's name when a booking is given.
models::ReservationDto reservationFor(const QString &pacienteId)
{
    models::ReservationDto::Fields fields;
    fields.id = QStringLiteral("r-1");
    fields.ownerName = QStringLiteral("Ana Sosa");
    fields.pacienteId = pacienteId;
    return models::ReservationDto(fields);
}

// A constant signal of 16-bit samples, two bytes per sample: samples(1279, 16000) gives 2,558
// bytes. Being constant, its loudness does not depend on how the samples are split between calls.
QByteArray samples(int count, qint16 value)
{
    QByteArray pcm(count * 2, '\0');
    auto *data = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < count; ++i)
        data[i] = value;
    return pcm;
}

// The session's transcript as the note screen reads it.
core::Task<> fetchTranscript(SesionesApiService *sesiones, QString id, std::optional<models::TranscripcionDto> *out)
{
    // The answer is written through the out pointer just when the request succeeds, so an empty
    // optional afterwards means that no transcript was read. The service and the optional are held
    // by address and must outlive the task; the id is taken by value and lives in the coroutine.
    const models::TranscripcionDto transcript = co_await sesiones->transcripcion(id);
    *out = transcript;
}

// A server's answer for one tramo: its turns timed from the start of the
// tramo's own audio.
TramoUpload answered(int indice, qint64 tramoMs, const QList<qint64> &turnStartsMs)
{
    TramoUpload item;
    item.indice = indice;
    // The audio of a tramo overlaps its neighbours by 5 s on both sides, except that nothing
    // starts before zero. With minutes of 60,000 ms, tramo 0 covers 0 to 65,000 and tramo 1 covers
    // 55,000 to 125,000.
    item.audioInicioMs = std::max<qint64>(0, indice * tramoMs - 5000);
    item.audioFinMs = (indice + 1) * tramoMs + 5000;
    models::TramoDto::Fields tramo;
    tramo.indice = indice;
    tramo.estado = models::EstadoTramo::transcripto;
    // The tramo carries its range in whole seconds while the upload item keeps milliseconds; the
    // starts and ends used here are multiples of 1,000, so the division loses nothing.
    tramo.inicioSeg = int(item.audioInicioMs / 1000);
    tramo.finSeg = int(item.audioFinMs / 1000);
    tramo.texto = QStringLiteral("texto");
    for (const qint64 start : turnStartsMs) {
        models::TurnoDto::Fields turno;
        // The server's own numbers start at 90 on purpose: the rows expect 1, 2, 3 and so on,
        // which can then come from nowhere but the live transcript's own count.
        turno.orden = 90 + int(tramo.turnos.size());
        turno.hablante = QStringLiteral("A");
        // Kept relative to the tramo's audio, as the answer has it. The shift to the time of the
        // whole recording is what the test expects LiveTranscript to add.
        turno.inicioMs = start;
        turno.finMs = start + 1000;
        turno.texto = QStringLiteral("turno");
        tramo.turnos.append(models::TurnoDto(turno));
    }
    item.tramo = models::TramoDto(tramo);
    item.state = TramoQueueState::enviado;
    return item;
}

} // namespace

// Qt Test runs the private slots in turn; a slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row. The tests build their own rigs, so no
// server, queue or clock state passes from one to the next. A failed QVERIFY or QCOMPARE returns
// from the function it stands in, ending that row.
class TestSessionRecordingViewModel : public QObject
{
    Q_OBJECT

private slots:
    // The server and the local folder may be told different patients, hence two expected columns.
    // An empty text in either one stands for no patient at all.
    void startSendsTheRightIdsAndOpensFolderQueueAndCapture_data()
    {
        QTest::addColumn<bool>("withReservation");
        QTest::addColumn<QString>("pacienteId");
        QTest::addColumn<bool>("esPrueba");
        QTest::addColumn<QString>("serverPacienteId"); // empty: not sent
        QTest::addColumn<QString>("localPacienteId");
        QTest::newRow("neither") << false << QString() << true << QString() << QString();
        // QString() is null and leaves the argument unset, while an empty but non-null text is
        // passed on as a value. Both must end as a test session without a patient.
        QTest::newRow("empty id counts as absent") << false << QStringLiteral("") << true << QString() << QString();
        QTest::newRow("manual") << false << QStringLiteral("p-1") << false << QStringLiteral("p-1")
                                << QStringLiteral("p-1");
        // With a booking alone the request names no patient id, but the local manifest must still
        // hold the booking's patient, so that the folder can be told apart by patient.
        QTest::newRow("booking only") << true << QString() << false << QString() << QStringLiteral("p-res");
        QTest::newRow("booking and argument") << true << QStringLiteral("p-1") << false << QStringLiteral("p-1")
                                              << QStringLiteral("p-1");
    }
    void startSendsTheRightIdsAndOpensFolderQueueAndCapture()
    {
        QFETCH(bool, withReservation);
        QFETCH(QString, pacienteId);
        QFETCH(bool, esPrueba);
        QFETCH(QString, serverPacienteId);
        QFETCH(QString, localPacienteId);
        RecordingRig rig;
        SessionRecordingViewModel::Args args;
        if (withReservation)
            args.reservation = reservationFor(QStringLiteral("p-res"));
        // isNull, not isEmpty: the row with the empty id has to reach the model as an argument
        // that is present but blank.
        if (!pacienteId.isNull())
            args.pacienteId = pacienteId;
        auto &model = rig.started(args);
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(model.sesionId().has_value());
        const auto posts = rig.upload.server.requestsTo("/api/app/sesiones");
        QCOMPARE(posts.size(), 1);
        const auto &body = *posts.first().json;
        // The defaults differ for a reason. A missing esArchivo reads as true and fails the next
        // check, so that field must be sent; a missing esPrueba reads as false, so it has to be
        // present just in the rows that expect true.
        QCOMPARE(body.value("esPrueba", false), esPrueba);
        QCOMPARE(body.value("esArchivo", true), false);
        // Leaving the key out and sending null both count as not sent.
        if (serverPacienteId.isEmpty())
            QVERIFY(!body.contains("pacienteId") || body["pacienteId"].is_null());
        else
            QCOMPARE(QString::fromStdString(body["pacienteId"].get<std::string>()), serverPacienteId);
        // Without a booking the name falls back to the placeholder, even in the manual row,
        // because that row passes an id and no name.
        QCOMPARE(QString::fromStdString(body["pacienteNombre"].get<std::string>()),
                 withReservation ? QStringLiteral("Ana Sosa") : QStringLiteral("Paciente de prueba"));
        // The folder and the queue take the argument, else the booking's patient.
        QVERIFY(rig.upload.folderExists(*model.sesionId()));
        const auto manifest = testing_support::runSync(rig.upload.store->readManifest(*model.sesionId()));
        QVERIFY(manifest.has_value());
        QCOMPARE(manifest->pacienteId.value_or(QString()), localPacienteId);
        QCOMPARE(rig.upload.queue->activeSesionId(), model.sesionId());
        // Capture runs, and the privacy lock knows it.
        QVERIFY(model.isCapturing());
        QVERIFY(rig.privacy->isCaptureActive());
        QVERIFY(rig.host.methods().contains(QStringLiteral("start")));
        QVERIFY(model.startedAtMs().has_value());
    }

    // The session's create whose answer never came may have made the
    // record: the sessions made since are looked at, and the one that is this
    // recording's is taken, so the recording starts on it and no second one
    // is made. Not found (or not readable), the page says that it is not
    // known; refused at once, the plain failure, and nothing is looked for.
    void aSessionCreateWithNoAnswerIsLookedForAndNeverMadeTwice_data()
    {
        // The fault names what happens to the create request. The tail "list 500" adds a second
        // fault, on the request that looks for the session afterwards.
        QTest::addColumn<QString>("fault");
        QTest::newRow("done, answered after the time-out") << "delay";
        QTest::newRow("done, answered after the time-out, the sessions unreadable") << "delay, list 500";
        QTest::newRow("received, never done nor answered") << "hold";
        QTest::newRow("received, the connection closed before the answer") << "drop";
        QTest::newRow("refused at once") << "500";
    }
    void aSessionCreateWithNoAnswerIsLookedForAndNeverMadeTwice()
    {
        QFETCH(QString, fault);
        RecordingRig rig;
        const QByteArray path = "/api/app/sesiones";
        const QString paciente = QStringLiteral("p-sin-respuesta");
        // Counts the records the server really holds for this patient, whatever the client was
        // told. Together with the POST count it separates a create that was done but not answered
        // from one that was not done.
        const auto made = [&] {
            int count = 0;
            for (const DevSesion &sesion : rig.upload.server.sessions().all())
                count += sesion.pacienteId == paciente ? 1 : 0;
            return count;
        };
        // Creating a session and listing sessions share one path, so requests are told apart by
        // method: a POST is the create and a GET is the look for it.
        const auto sent = [&](const QByteArray &method) {
            int count = 0;
            for (const auto &request : rig.upload.server.requestsTo(path))
                count += request.method == method ? 1 : 0;
            return count;
        };
        if (fault.startsWith(QLatin1String("delay")))
            rig.upload.server.faults().delay(path, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            rig.upload.server.faults().hold(path);
        else if (fault == QLatin1String("drop"))
            rig.upload.server.faults().drop(path);
        else
            rig.upload.server.faults().status(path, 500);
        SessionRecordingViewModel::Args args;
        args.pacienteId = paciente;
        args.pacienteNombre = QStringLiteral("Rocío Núñez");
        SessionRecordingViewModel &model = rig.make(args);
        // Started without waiting, since the create hangs in several rows and the test has to move
        // the clock while it is pending.
        auto started = testing_support::start(model.start());
        // The create must have reached the server before the next fault is armed or the clock is
        // moved; otherwise the fault meant for the look would hit the create.
        QVERIFY(spinUntil([&] { return sent("POST") == 1; }));
        // The look shares the create's path: armed once the create is in.
        if (fault == QLatin1String("delay, list 500"))
            rig.upload.server.faults().status(path, 500);
        // Past the client's wait for the answer (moved at once: a request the
        // stand-in delays counts as on the wire, and the drive below would
        // wait for it in real time before every virtual second).
        if (fault.startsWith(QLatin1String("delay")) || fault == QLatin1String("hold"))
            rig.upload.clock.advance(61'000);
        QVERIFY(rig.upload.drive([&] { return started->done; }));
        QCOMPARE(sent("POST"), 1);
        // Just the delayed rows leave a record, as the server does the work at once and holds back
        // the answer. One and not two shows that the client did not repeat the create.
        QCOMPARE(made(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        // One look after an unanswered create, whatever it finds. A plain 500 is an answer, so
        // there is nothing to look for.
        QCOMPARE(sent("GET"), fault == QLatin1String("500") ? 0 : 1);
        if (fault == QLatin1String("delay")) {
            // Found: the recording runs on the record the create made.
            QVERIFY(!model.error());
            // The server gave this record its id, and the client did not receive it in the answer
            // to the create; a match means the model took it from the look.
            QCOMPARE(model.sesionId(), std::optional<QString>(rig.upload.server.sessions().all().last().id));
            QVERIFY(model.isCapturing());
            return;
        }
        // The remaining rows share one end: an error text, no session id and no capture. That
        // includes the row where the record exists but the list could not be read.
        QVERIFY(model.error().has_value());
        QVERIFY(!model.sesionId());
        QVERIFY(!model.isCapturing());
        if (fault == QLatin1String("500")) {
            QVERIFY2(!model.error()->contains(QStringLiteral("no sabemos")), qPrintable(*model.error()));
        } else {
            // The text joins two parts: a cause, which tells a cut connection from a time-out, and
            // a shared ending which says the outcome is unknown and asks to check before trying
            // again.
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("Se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("El servidor no respondió a tiempo");
            QCOMPARE(*model.error(), cause + QStringLiteral(" y no sabemos si se hizo el cambio. Revisá si ya está "
                                                            "antes de intentar de nuevo."));
        }
    }

    // Four separate failures, each in its own block with its own rig, so that the lock, the
    // requests and the capture host start untouched. They run from a refusal by the server to
    // problems found before the server is asked.
    void startFailuresShowTheirTextsAndReleaseTheLock()
    {
        {
            RecordingRig rig;
            rig.upload.server.faults().status("/api/app/sesiones", 500);
            auto &model = rig.started();
            QVERIFY(model.error().has_value());
            // The status number may not stand bare in front of the user: either the text has no
            // 500 in it or it opens as a sentence beginning with "No".
            QVERIFY2(!model.error()->contains(QLatin1String("500")) || model.error()->startsWith(QLatin1String("No")),
                     qPrintable(*model.error()));
            QVERIFY(!model.isCapturing());
            QVERIFY(!rig.privacy->isCaptureActive());
            QVERIFY(!model.sesionId());
            QVERIFY(model.canFinish()); // finishing stays possible
        }
        {
            RecordingRig rig;
            SessionRecordingViewModel::Args args;
            // File mode without a path. The check comes before the create, so no empty session is
            // left on the server, as the request list shows.
            args.modo = models::ModoSesion::archivo;
            auto &model = rig.started(args);
            QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("No hay un archivo WAV.")));
            QVERIFY(rig.upload.server.requestsTo("/api/app/sesiones").isEmpty());
        }
        {
            RecordingRig rig;
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("roto.wav"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file exists and opens, so the failure comes from its content: it lacks the
            // RIFF/WAVE header that the reader looks for.
            file.write("esto no es un wav");
            file.close();
            SessionRecordingViewModel::Args args;
            args.modo = models::ModoSesion::archivo;
            args.wavPath = path;
            auto &model = rig.started(args);
            // The reader's own Spanish text, not a library message.
            QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("Solo se aceptan archivos WAV (RIFF/WAVE).")));
            QVERIFY(!rig.privacy->isCaptureActive());
        }
        {
            // A program whose audio module is missing says so before any
            // session exists on the server.
            RecordingRig rig;
            QTemporaryDir withoutModule;
            // Points the module at an empty folder, so that require() fails. The capture service
            // calls it through checkAudio.
            AudioModule module(withoutModule.path());
            AudioCaptureService::Collaborators c;
            c.hostChannel = &rig.host;
            c.scheduler = &rig.upload.clock;
            c.clock = &rig.upload.clock;
            c.recordError = [](const QString &, const QString &) {};
            c.checkAudio = [&module] { module.require(); };
            // The capture service is replaced before the model is started, so that start() meets
            // the failing check. The checks below show the order this relies on: the module is
            // asked for first, and neither a create request nor a host start follows.
            rig.capture = std::make_unique<AudioCaptureService>(std::move(c));
            auto &model = rig.started();
            QCOMPARE(model.error(), std::optional<QString>(QStringLiteral(
                                        "No se pudo abrir el micrófono: falta el módulo de audio de Halvora. "
                                        "Reinstalá el programa.")));
            QVERIFY(rig.upload.server.requestsTo("/api/app/sesiones").isEmpty());
            QVERIFY(!rig.host.methods().contains(QStringLiteral("start")));
            QVERIFY(!model.isCapturing());
            QVERIFY(!rig.privacy->isCaptureActive());
        }
    }

    void piecesMeterAndPause()
    {
        RecordingRig rig;
        auto &model = rig.started();
        QVERIFY(!rig.privacy->hasIdleTimer()); // no idle lock while recording
        const QList<double> initial = model.levels();
        QCOMPARE(initial.size(), 28);
        // One byte: nothing.
        model.onPcm(QByteArray(1, '\x7f'));
        QCOMPARE(model.levels(), initial);
        QCOMPARE(model.recordedBytes(), 1);
        // 1,279 samples push nothing; the 1,280th pushes one value.
        SessionRecordingViewModel fresh({}, rig.services());
        fresh.onPcm(samples(1279, 16000));
        QCOMPARE(fresh.levels(), initial);
        fresh.onPcm(samples(1, 16000));
        QCOMPARE(fresh.levels().size(), 28);
        // 16,000 of 32,768 is about 0.49 of full scale, well above the sixth at which visualLevel
        // reaches 1.0. The list keeps its 28 values: the new one enters at the end, and the front
        // still shows the idle floor of 0.06.
        QCOMPARE(fresh.levels().last(), 1.0);
        QCOMPARE(fresh.levels().first(), 0.06);
        fresh.dispose();

        // Elapsed follows recorded bytes; a pause drops what still arrives.
        rig.feed(2.0);
        // The single byte sent earlier counts too: 64,001 bytes at 32,000 a second give 2,000 ms
        // in whole-number division.
        QCOMPARE(model.elapsedMs(), (1 + 64'000) * 1000 / 32'000);
        rig.upload.finish(model.togglePause());
        QVERIFY(model.isPaused());
        QCOMPARE(model.recordingLabel(), QStringLiteral("EN PAUSA"));
        const qint64 before = model.elapsedMs();
        // Two minutes arriving during the pause must leave the elapsed time as it was, so time
        // follows the bytes accepted and not the clock.
        rig.feed(120.0);
        QCOMPARE(model.elapsedMs(), before);
        QVERIFY(rig.privacy->isCaptureActive()); // paused is still a recording
    }

    // Each turn of the live transcript reads the number and the time the
    // note's transcript gives it: turns count from 1, and a tramo's turns from
    // where its audio starts (5 s before its minute, for the overlap).
    void liveTurnNumbersAndTimes_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<qint64>("tramoMs");
        QTest::addColumn<QList<qint64>>("startsInTramo");
        QTest::addColumn<QList<int>>("ordenes");
        QTest::addColumn<QStringList>("clocks");
        // The expected clock is the start of the tramo's audio plus the turn's own start. In tramo
        // 0 the audio starts at zero, so both agree.
        QTest::newRow("first minute") << 0 << qint64(60'000) << QList<qint64>{0, 30'000}
                                      << QList<int>{1, 2} << QStringList{"00:00", "00:30"};
        // Tramo 1 starts at 60,000 - 5,000 = 55,000 ms, so turns at 0, 5,000 and 64,000 read
        // 00:55, 01:00 and 01:59. Their numbers go on from the two turns of the first minute.
        QTest::newRow("second minute, after the first") << 1 << qint64(60'000) << QList<qint64>{0, 5'000, 64'000}
                                                        << QList<int>{3, 4, 5} << QStringList{"00:55", "01:00", "01:59"};
        // The minutes in between are not queued, yet the numbers go on at 3: the count follows the
        // turns present and not the index. The time does follow the index: 9 x 60,000 - 5,000 is
        // 08:55.
        QTest::newRow("tenth minute") << 9 << qint64(60'000) << QList<qint64>{0, 35'000}
                                      << QList<int>{3, 4} << QStringList{"08:55", "09:30"};
        // Tramos of ten minutes keep the same 5 s overlap: 600,000 - 5,000 is 09:55, and 125 s
        // later it is 12:00.
        QTest::newRow("second tramo of a file at once") << 1 << qint64(600'000) << QList<qint64>{0, 125'000}
                                                        << QList<int>{3, 4} << QStringList{"09:55", "12:00"};
    }
    void liveTurnNumbersAndTimes()
    {
        QFETCH(int, indice);
        QFETCH(qint64, tramoMs);
        QFETCH(QList<qint64>, startsInTramo);
        QFETCH(QList<int>, ordenes);
        QFETCH(QStringList, clocks);
        LiveTranscript transcript;
        // The first minute, with two turns, comes before the row under test.
        transcript.markQueued(0, tramoMs);
        if (indice != 0)
            transcript.markQueued(indice, tramoMs);
        QList<TramoUpload> answers{answered(0, tramoMs, {0, 30'000})};
        if (indice != 0)
            answers.append(answered(indice, tramoMs, startsInTramo));
        QVERIFY(transcript.applyAnswers(answers));
        const QList<models::TurnoDto> turnos = transcript.turnos(tramoMs);
        // Drops the two turns of the first minute, which stand ahead in the list, so that the
        // index matches the row's expected values.
        const QList<models::TurnoDto> shown = indice == 0 ? turnos : turnos.mid(2);
        QCOMPARE(shown.size(), ordenes.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].orden(), ordenes[i]);
            QCOMPARE(TranscriptChat::clock(shown[i].inicioMs()), clocks[i]);
            // Both ends must shift by the same amount; moving just the start would change the
            // length of one second.
            QCOMPARE(shown[i].finMs() - shown[i].inicioMs(), qint64(1000));
        }
    }

    // Recorded against the stand-in: once the tramos are transcribed, the
    // live transcript and the session's transcript (what the note and the
    // quote picker show) list the same turns with the same numbers, times
    // and texts.
    void liveTranscriptMatchesTheNoteTranscript_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<int>("tramos");
        QTest::addColumn<QString>("file");
        // 130 s hold two full minutes and the 5 s of overlap after the second (125 s), and 250 s
        // do the same for four. The file of 620 s gives one tramo of ten minutes and one with the
        // remaining 20 s.
        QTest::newRow("two minutes live") << 130 << false << 2 << QString();
        QTest::newRow("four minutes live") << 250 << false << 4 << QString();
        QTest::newRow("a file processed at once") << 620 << true << 2 << QStringLiteral("sesion grabada.wav");
        // The file's name is opened as the file system holds it, accents and all.
        QTest::newRow("a file named with accents processed at once")
            << 620 << true << 2 << QStringLiteral("prueba sesión – Ñuñoa.wav");
    }
    void liveTranscriptMatchesTheNoteTranscript()
    {
        QFETCH(int, seconds);
        QFETCH(bool, immediate);
        QFETCH(int, tramos);
        QFETCH(QString, file);
        RecordingRig rig;
        SessionRecordingViewModel::Args args;
        if (immediate) {
            args.modo = models::ModoSesion::archivo;
            args.wavPath = rig.wavFile(seconds, file);
            args.procesarInmediato = true;
        }
        auto &model = rig.started(args);
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        // In file mode the audio comes from the WAV, so feeding the host is for the live rows.
        if (!immediate)
            rig.feed(seconds);
        QVERIFY(rig.upload.drive([&] { return model.transcribedCount() >= tramos; }, 240'000));
        QCOMPARE(model.liveMinutes().size(), tramos);
        QVERIFY(model.sesionId());
        SesionesApiService sesiones(*rig.upload.api);
        std::optional<models::TranscripcionDto> transcript;
        QVERIFY(rig.upload.finish(fetchTranscript(&sesiones, *model.sesionId(), &transcript)));
        QVERIFY(transcript);
        const QList<models::TurnoDto> live = model.liveTurnos();
        const QList<models::TurnoDto> note = transcript->turnos();
        // Asks for at least two turns per tramo, so that numbering across tramos is really
        // exercised and two empty lists cannot pass as equal.
        QVERIFY(note.size() >= 2 * tramos);
        QCOMPARE(live.size(), note.size());
        QCOMPARE(live.first().orden(), 1);
        for (qsizetype i = 0; i < live.size(); ++i) {
            QCOMPARE(live[i].orden(), note[i].orden());
            QCOMPARE(TranscriptChat::clock(live[i].inicioMs()), TranscriptChat::clock(note[i].inicioMs()));
            // Stricter than the clock comparison above it, which would hide differences of less
            // than a second.
            QCOMPARE(live[i].inicioMs(), note[i].inicioMs());
            QCOMPARE(live[i].texto(), note[i].texto());
        }
    }

    void windowsAreQueuedInOrderAndTheLiveBufferStaysSmall()
    {
        RecordingRig rig;
        auto &model = rig.started();
        qint64 largest = 0;
        for (int second = 0; second < 200; ++second) {
            // Fed one second at a time so that the buffer can be measured between blocks; one feed
            // of 200 s would show just its final size.
            rig.feed(1.0);
            largest = std::max(largest, model.liveBufferBytes());
        }
        QVERIFY(rig.upload.drive([&] { return rig.upload.queue->items().size() >= 3; }));
        // The limit is 71 s of audio at 32,000 bytes a second, 2,272,000 bytes: about one minute
        // with its overlaps, however long the recording runs.
        QVERIFY2(largest <= 71 * 32'000, qPrintable(QString::number(largest)));
        QList<int> indices;
        for (const TramoUpload &item : rig.upload.queue->items())
            indices << item.indice;
        // The queue must hold the windows in the order they closed, without gaps. 200 s cover the
        // first three minutes and their overlap, while the fourth minute is still open.
        QCOMPARE(indices.mid(0, 3), (QList<int>{0, 1, 2}));
        QCOMPARE(model.liveMinutes().first().rango, QStringLiteral("00:00-01:00"));
        // The stand-in transcribes: rows turn done and turns appear.
        QVERIFY(rig.upload.drive([&] { return model.transcribedCount() >= 3; }, 120'000));
        QVERIFY(!model.liveTurnos().isEmpty());
        QCOMPARE(model.minutesSentLabel(), QStringLiteral("3 de 3 minutos enviados y transcritos"));
    }

    // "Finalizar" lands on the note of that session, unless another session
    // still has audio to process: then the pending list opens.
    void finishReportsTheTotalsAndOpensTheNote_data()
    {
        QTest::addColumn<bool>("anotherPending");
        QTest::addColumn<QString>("screen");
        QTest::newRow("nothing else pending") << false << QStringLiteral("/session-note-view");
        QTest::newRow("another session pending") << true << QStringLiteral("/pending-uploads-view");
    }
    void finishReportsTheTotalsAndOpensTheNote()
    {
        QFETCH(bool, anotherPending);
        QFETCH(QString, screen);
        RecordingRig rig;
        if (anotherPending) {
            // An earlier recording whose finish the server keeps failing (a
            // session it no longer has would be told apart, not left pending).
            rig.upload.server.faults().status("/api/app/sesiones/0f0e0d0c-0000-4000-8000-000000000001/*", 503, 1000);
            // Puts a finished session of another patient into the queue before the recording
            // starts. Its finish keeps failing, so it is still pending when this recording ends,
            // which is what sends the user to the list.
            testing_support::runSync(rig.upload.queue->markSessionFinalized(
                QStringLiteral("0f0e0d0c-0000-4000-8000-000000000001"), 1, 60, false, QStringLiteral("p-ana"),
                QStringLiteral("Ana María López")));
            QVERIFY(rig.upload.drive([&] { return rig.upload.queue->pendingSessions().size() == 1; }));
        }
        auto &model = rig.started();
        // 150.98 s make two full minutes and a remainder, hence three tramos. The duration is cut
        // to whole seconds and not rounded, so the server is told 150.
        rig.feed(150.98);
        rig.upload.finish(model.finishSession(), 180'000);
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(rig.upload.drive([&] { return !rig.upload.finishesOf(*model.sesionId()).isEmpty(); }, 120'000));
        const auto body = *rig.upload.finishesOf(*model.sesionId()).first().json;
        QCOMPARE(body["totalTramos"].get<int>(), 3);
        QCOMPARE(body["duracionGrabadaSeg"].get<int>(), 150);
        QVERIFY(!model.isCapturing());
        QVERIFY(!rig.privacy->isCaptureActive());
        QVERIFY(rig.privacy->hasIdleTimer()); // the idle lock is back
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        // Compares the whole list, so a second page opened after the first would fail as well.
        QCOMPARE(rig.opened, QStringList{screen});
        if (!anotherPending) {
            const auto arguments = rig.openedArguments.first().value<SessionNoteViewArguments>();
            QCOMPARE(arguments.sesionId(), model.sesionId());
        }
    }

    void finishWithoutAudioOffersToDiscard()
    {
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        // finishSession() does not end until its dialog is answered, so it runs in the background
        // while the test reads the dialog and answers it.
        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("No se grabó audio en esta sesión"));
        QCOMPARE(rig.buttonText("dialog-secondary"), QStringLiteral("Seguir intentando"));
        QVERIFY(rig.answer(true));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }));
        // Discarding removes both copies, the record on the server and the local folder; one left
        // behind would turn up later as a session without audio.
        QVERIFY(!rig.upload.server.sessions().find(id));
        QVERIFY(!rig.upload.folderExists(id));
        QCOMPARE(rig.navigation.currentRoute(), QStringLiteral("/today-view"));
    }

    void minimizeAtTheLimitSaysItDiscards_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("discards");
        // The limit belongs to the discarding side: exactly 300 s are still thrown away, and 20 ms
        // more are enough to keep the session. The dialog has to say which of the two will happen
        // before the user confirms.
        QTest::newRow("300 s") << 300.0 << RecordingQuestions::discardText() << QStringLiteral("Descartar")
                               << true;
        QTest::newRow("300.02 s") << 300.02 << QStringLiteral("Se detiene la grabación.") << QStringLiteral("Detener")
                                  << false;
    }
    void minimizeAtTheLimitSaysItDiscards()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QFETCH(QString, confirm);
        QFETCH(bool, discards);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        rig.feed(seconds);
        auto minimizing = testing_support::start(model.minimize());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("Minimizar"));
        QCOMPARE(rig.dialogText("dialog-description"), text);
        QCOMPARE(rig.buttonText("dialog-main"), confirm);
        QCOMPARE(rig.buttonText("dialog-secondary"), QStringLiteral("Seguir"));
        QVERIFY(rig.answer(true));
        // The longer row uploads what is left before it ends, so it gets up to four virtual
        // minutes.
        QVERIFY(rig.upload.drive([&] { return minimizing->done; }, 240'000));
        if (discards) {
            QVERIFY(!rig.upload.server.sessions().find(id));
            QVERIFY(!rig.upload.folderExists(id));
            QCOMPARE(rig.navigation.currentRoute(), QStringLiteral("/today-view"));
        } else {
            // Past the limit the session stays on the server and a page opens, instead of going
            // back to the day's list.
            QVERIFY(rig.upload.server.sessions().find(id));
            QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        }
    }

    void keepingOnAfterMinimizeChangesNothing()
    {
        RecordingRig rig;
        auto &model = rig.started();
        rig.feed(3);
        auto minimizing = testing_support::start(model.minimize());
        QVERIFY(rig.answer(false));
        QVERIFY(rig.upload.drive([&] { return minimizing->done; }));
        QVERIFY(model.isCapturing());
        QVERIFY(rig.upload.server.sessions().find(*model.sesionId()));
    }

    void ninetyMinutesEndTheRecording()
    {
        // Without audio, or too little to transcribe: discarded and left, no
        // note asked for. (Paused, so the host sends nothing; pauses count
        // towards the limit.)
        for (const double seconds : {0.0, 0.3}) {
            RecordingRig rig;
            auto &model = rig.started();
            const QString id = *model.sesionId();
            rig.feed(seconds);
            rig.upload.finish(model.togglePause());
            // Stops one second short of 5,400,000 ms to show that the limit does not come early;
            // the next second closes the recording.
            rig.upload.clock.advance(90 * 60'000 - 1000);
            QVERIFY(!model.autoClosed());
            rig.upload.clock.advance(1000);
            QVERIFY(model.autoClosed());
            QVERIFY(rig.upload.drive([&] { return !rig.upload.server.sessions().find(id); }));
            QVERIFY(spinUntil([&] { return rig.navigation.currentRoute() == QStringLiteral("/today-view"); }));
            // A discarded session must not be finished as well, since that would ask for a note on
            // audio that is hardly there.
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
        }
        {
            // With audio: finished, the notice shown, then the note.
            RecordingRig rig;
            auto &model = rig.started();
            rig.feed(2);
            rig.upload.finish(model.togglePause());
            rig.upload.clock.advance(90 * 60'000);
            QVERIFY(model.autoClosed());
            QVERIFY(rig.upload.drive([&] {
                return rig.basicDialog() && rig.dialogText("dialog-title") == QStringLiteral("Sesión cerrada automáticamente");
            }, 240'000));
            QVERIFY(rig.dialogText("dialog-description").contains(QStringLiteral(" se cerró a los 90 minutos ")));
            QVERIFY(rig.answer(true));
            QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
            const auto body = *rig.upload.finishesOf(*model.sesionId()).first().json;
            // The duration sent is the 2 s of recorded audio, although 90 minutes went by on the
            // clock.
            QCOMPARE(body["duracionGrabadaSeg"].get<int>(), 2);
        }
    }

    void aServerCloseFoundOnResumeIsCheckedOnce()
    {
        RecordingRig rig;
        auto &model = rig.started();
        rig.feed(1);
        const QString id = *model.sesionId();
        // The server closes the session by itself while the client goes on recording; the model
        // can find out when the window comes back.
        QVERIFY(rig.upload.server.sessions().closeAutomatically(id, rig.upload.clock.nowUtcMs()));
        // Two quick returns to the window: one fetch, one notice.
        rig.lifecycle.setState(core::AppLifecycleState::Paused);
        rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        // The first check is still running when the second return arrives, so this is the
        // overlapping case and not two checks one after the other.
        QVERIFY(model.resumeCheckRunning());
        rig.lifecycle.setState(core::AppLifecycleState::Paused);
        rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("Sesión cerrada automáticamente"));
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        // The condition is false on purpose: it lets the event loop run for 50 ms, so that a late
        // second fetch or a second page would show up in the counts below.
        spinUntil([] { return false; }, 50);
        const QString sessionPath = QStringLiteral("/api/app/sesiones/") + id;
        int gets = 0;
        for (const auto &request : rig.upload.server.requestsTo(sessionPath.toUtf8()))
            gets += request.method == "GET";
        QCOMPARE(gets, 1);
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-note-view")});
        QVERIFY(!rig.privacy->isCaptureActive());
        // Once the notice is answered, the server records it as seen.
        QVERIFY(rig.upload.server.sessions().find(id)->avisoCierreVisto);
    }

    void theCloseRequestAsksOnlyWhileSomethingCouldBeLost()
    {
        RecordingRig rig;
        // Made but not started. With nothing to lose, the answer comes back true without a dialog,
        // which is why it can be awaited directly.
        auto &model = rig.make();
        QVERIFY(testing_support::runSync(model.confirmClose())); // nothing captured, nothing pending
        rig.upload.finish(model.start());
        auto asking = testing_support::start(model.confirmClose());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("¿Cerrar Halvora?"));
        QVERIFY(rig.answer(false));
        QVERIFY(spinUntil([&] { return asking->done; }));
        // Declining the dialog has to reach the caller as false, so that the window stays open.
        QCOMPARE(*asking->value, false);
    }

    void disposingStopsCaptureAndReleasesTheLock()
    {
        RecordingRig rig;
        auto &model = rig.started();
        QVERIFY(rig.privacy->isCaptureActive());
        QVERIFY(!rig.privacy->hasIdleTimer());
        model.dispose();
        // Stopping goes on after dispose() returns, so the event loop gets 20 ms and the clock
        // then runs what is due, before the lock and the host are read.
        spinUntil([] { return false; }, 20);
        rig.upload.clock.runDue();
        QVERIFY(!rig.privacy->isCaptureActive());
        QVERIFY(rig.privacy->hasIdleTimer());
        QVERIFY(rig.host.methods().contains(QStringLiteral("stop")));
    }

    // Every road out of the page (Esc, a section, a link) asks what
    // "Minimizar" asks before anything ends: "Seguir" keeps the page and the
    // recording, nothing is sent or finished; "Detener" ends it as Minimizar
    // does (discarded up to 5 minutes, finished past them) and leaves the
    // navigation to the road, which goes on.
    void aRoadOutAsksMinimizarFirst_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("ending");
        QTest::newRow("Seguir") << 95.0 << false << QStringLiteral("goes on");
        QTest::newRow("Detener, 95 s") << 95.0 << true << QStringLiteral("discarded");
        QTest::newRow("Detener, 301 s") << 301.0 << true << QStringLiteral("finished");
    }
    void aRoadOutAsksMinimizarFirst()
    {
        QFETCH(double, seconds);
        QFETCH(bool, stop);
        QFETCH(QString, ending);
        RecordingRig rig;
        CurrentRouteService routes;
        routes.observe(rig.navigation);
        auto services = rig.services();
        services.routes = &routes;
        // Built by hand, because the services must carry the route service before the model
        // exists. Through it the model can put its question when confirmLeave() is called.
        rig.model = std::make_unique<SessionRecordingViewModel>(SessionRecordingViewModel::Args{}, services);
        auto &model = *rig.model;
        rig.upload.finish(model.start());
        const QString id = *model.sesionId();
        rig.feed(seconds);

        auto leaving = testing_support::start(routes.confirmLeave());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("Minimizar"));
        QVERIFY(rig.answer(stop));
        QVERIFY(rig.upload.drive([&] { return leaving->done; }, 240'000));
        // The value tells the road whether it may go on: true after "Detener", false after
        // "Seguir".
        QCOMPARE(*leaving->value, stop);
        // The road navigates, never the recording behind it.
        QCOMPARE(rig.navigation.currentRoute(), QStringLiteral("/session-recording-view"));
        QVERIFY(rig.opened.isEmpty());
        if (ending == QStringLiteral("goes on")) {
            QVERIFY(model.isCapturing());
            QVERIFY(!model.recordingEnded());
            // Lets five virtual seconds pass with a condition that is not met, so that a finish
            // sent late would be seen.
            rig.upload.drive([] { return false; }, 5'000);
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
            QVERIFY(rig.upload.server.sessions().find(id));
            return;
        }
        QVERIFY(!model.isCapturing());
        QVERIFY(model.recordingEnded());
        if (ending == QStringLiteral("discarded")) {
            QVERIFY(!rig.upload.server.sessions().find(id));
            // Discarding and finishing exclude each other: after 95 s the record is gone and no
            // finish was sent, while after 301 s exactly one finish arrives.
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
        } else {
            QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 120'000));
        }
        // Once ended, nothing is asked again: the road goes.
        auto again = testing_support::start(routes.confirmLeave());
        QVERIFY(spinUntil([&] { return again->done; }));
        QVERIFY(*again->value);
        QVERIFY(rig.basicDialog() == nullptr);
    }

    // The page goes by itself, with no end run before it (the session's end
    // and the window's "Cerrar" end the recording first): capture stops, and
    // the session is not finished behind her back; what was recorded stays
    // for recovery.
    void disposingMidRecordingFinishesNothing()
    {
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        rig.feed(95.0);
        // Waits until the first minute is on the server, so that the session has real content when
        // the page goes away.
        QVERIFY(rig.upload.drive([&] { return rig.upload.putsOf(id, 0).size() == 1; }, 30'000));
        model.dispose();
        // A whole virtual minute with the queue still alive: time enough for a finish to go out,
        // if dispose() had asked for one.
        rig.upload.drive([] { return false; }, 60'000);
        QVERIFY(rig.upload.finishesOf(id).isEmpty());
        QVERIFY(rig.upload.server.sessions().find(id));
        QVERIFY(rig.upload.folderExists(id));
        // The host stops on its own time after dispose(), so this is waited for and not read at
        // once.
        QVERIFY(rig.upload.drive([&] { return !rig.host.capturing(); }, 5'000));
    }

    // At 2:05 the service no longer accepts the session (its refresh token is
    // refused): capture stops at once, nothing is sent while nobody is signed
    // in, and when the same therapist signs in again every second recorded
    // reaches the server once, in tramos, and the recording is finished.
    void theSessionEndingStopsTheRecordingAndKeepsEverySecond()
    {
        RecordingRig rig;
        UploadRig &u = rig.upload;
        FakeSecureStore tokens{&u.clock};
        QStringList shown;
        AuthService::Dependencies deps;
        deps.api = u.api.get();
        deps.storage = &tokens;
        deps.scheduler = &u.clock;
        deps.clock = &u.clock;
        // Collects the pages that the auth service asks to show. The arrival of the sign-in page
        // is how the test learns that the session has ended.
        deps.clearStackAndShow = [&](const QString &path) { shown.append(path); };
        AuthService auth(deps);
        const auto signIn = [&] {
            u.finish(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail),
                                            QString::fromLatin1(devdemo::password)));
        };
        signIn();
        // The queue's account now comes from the auth service. It is set before reopen(), and the
        // queue in place after that is the one told to follow the sign-ins and sign-outs.
        u.account = [&] { return auth.activeAccount(); };
        u.reopen();
        u.queue->followSessionsOf(auth);
        // The rig is declared before the auth service and would outlive it. This guard is declared
        // after both, so it runs first and takes down the model, then the queue, then the store,
        // while the auth service they were tied to still exists.
        const auto cleanUp = qScopeGuard([&] {
            rig.model.reset();
            u.queue.reset();
            u.store.reset();
        });
        auto services = rig.services();
        services.auth = &auth;
        rig.model = std::make_unique<SessionRecordingViewModel>(SessionRecordingViewModel::Args{}, services);
        auto &model = *rig.model;
        u.finish(model.start());
        const QString id = *model.sesionId();
        rig.feed(65.0);
        // Tramo 0 must be up and the queue at rest before the tokens are revoked, so that the
        // refusal falls on tramo 1 and not on an upload half done.
        QVERIFY(u.drive([&] { return u.putsOf(id, 0).size() == 1 && !u.queue->isUploading(); }, 30'000));

        // Both kinds are revoked: with the access tokens alone, a refresh would bring the client
        // back and the session would not end.
        u.server.revokeAccessTokens();
        u.server.revokeRefreshTokens();
        rig.feed(60.0);
        // Tramo 1 closes at 2:00; its upload is refused, and so is the refresh.
        QVERIFY(u.drive([&] { return shown.contains(QStringLiteral("/login-view")); }, 30'000));
        QCOMPARE(auth.lastSessionEnd()->reason, AuthService::SessionEnd::refused);
        QVERIFY(!model.isCapturing());
        QVERIFY(u.drive([&] { return !rig.host.capturing(); }, 5'000));
        // 65 s and 60 s were fed, so 125 s or 4,000,000 bytes must be counted: the end of the
        // session cuts nothing that had already arrived.
        QCOMPARE(model.recordedBytes(), qint64(125) * 32'000);
        // The sign-in page replaces the recording page.
        model.dispose();
        // Empties the request log, so that the silence while signed out can be checked and the
        // later counts cover just what is sent after the new sign-in.
        u.server.clearRequests();
        u.drive([] { return false; }, 60'000);
        QVERIFY(u.server.requests().isEmpty());
        QVERIFY(u.queue->pendingSessions().isEmpty());
        // Nothing is listed as pending while nobody is signed in, but the recording is still kept
        // under the user who made it.
        QCOMPARE(u.queue->keptCountFor(auth.lastSessionEnd()->userId), 1);

        signIn();
        QVERIFY(u.drive([&] { return u.finishesOf(id).size() == 1 && !u.folderExists(id); }, 60'000));
        // None, because tramo 0 had arrived before the session ended and must not be sent twice;
        // the log was emptied since. Tramo 1 and the 5 s of tramo 2 go up once each.
        QCOMPARE(u.putsOf(id, 0).size(), 0);
        QCOMPARE(u.putsOf(id, 1).size(), 1);
        QCOMPARE(u.putsOf(id, 2).size(), 1);
        const std::optional<nlohmann::ordered_json> finish = u.finishesOf(id).first().json;
        QVERIFY(finish);
        QCOMPARE(finish->value("totalTramos", 0), 3);
        QCOMPARE(finish->value("duracionGrabadaSeg", 0), 125);
        const DevSesion *held = u.server.sessions().find(id);
        QVERIFY(held);
        QCOMPARE(held->tramos.size(), 3);
        // The last tramo ends where the audio does, at 125,000 ms, and not at the end of its
        // minute plus the overlap.
        QCOMPARE(held->tramos.last().audioFinMs, 125'000);
    }

    // Reads the labels at several stages: file mode, a file processed at once, a live session not
    // yet started, and one that is recording. One rig serves them in turn, and each model's checks
    // are finished before the next model is made.
    void labelsAndDerivedMembers()
    {
        RecordingRig rig;
        SessionRecordingViewModel::Args file;
        file.modo = models::ModoSesion::archivo;
        file.wavPath = QStringLiteral("C:\\Grabaciones\\sesion ana.wav");
        auto &fileModel = rig.make(file);
        QCOMPARE(fileModel.recordingLabel(), QStringLiteral("REPRODUCIENDO"));
        // Just the last part of a path with backslashes is shown, without its folders.
        QCOMPARE(fileModel.fileLabel(), QStringLiteral("sesion ana.wav"));
        QCOMPARE(fileModel.modality(), QStringLiteral("Archivo"));
        QVERIFY(!fileModel.supportsSystemAudioCapture());
        QVERIFY(fileModel.showCaptureSkeleton());
        QVERIFY(!fileModel.audioProgress());
        QCOMPARE(fileModel.desktopEyebrow(), QStringLiteral("Sesión de prueba · Archivo"));
        file.procesarInmediato = true;
        auto &immediate = rig.make(file);
        QCOMPARE(immediate.liveStatusLabel(), QStringLiteral("Procesando"));
        // A file processed at once has no playback to hold, so there is nothing to pause.
        QVERIFY(!immediate.canTogglePause());

        SessionRecordingViewModel::Args manual;
        manual.pacienteId = QStringLiteral("p-1");
        manual.pacienteNombre = QStringLiteral("Martín Pereira");
        auto &live = rig.make(manual);
        QCOMPARE(live.patientName(), QStringLiteral("Martín Pereira"));
        QCOMPARE(live.desktopEyebrow(), QStringLiteral("Sesión manual · Presencial"));
        QVERIFY(!live.canFinish()); // neither a session nor an error yet
        QVERIFY(!live.canTogglePause());
        QCOMPARE(live.captureModeLabel(), QStringLiteral("Micrófono + audio de videollamada"));
        // System audio starts switched on, so a single toggle leaves the microphone alone.
        live.toggleCaptureSystemAudio();
        QCOMPARE(live.captureModeLabel(), QStringLiteral("Solo micrófono"));
        QCOMPARE(live.miniStatusDetail(), QStringLiteral("Audio cifrado · 0 de 0 min enviados"));

        auto &recording = rig.started(manual);
        // The session is open and capture has been asked for, but no audio has come yet. The label
        // changes with the first block from the host, here 20 ms long, and not with start().
        QCOMPARE(recording.recordingLabel(), QStringLiteral("INICIANDO MICRÓFONO"));
        QVERIFY(recording.showCaptureSkeleton());
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        QVERIFY(spinUntil([&] { return recording.micWentLive(); }));
        QCOMPARE(recording.recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
        QCOMPARE(recording.liveStatusLabel(), QStringLiteral("Grabando"));
        QVERIFY(!recording.showCaptureSkeleton());
        QVERIFY(recording.canTogglePause());
        // The session number may or may not be known at this point, so the expected text is built
        // from what the model reports.
        const QString kind = recording.numeroSesion()
                                 ? QStringLiteral("Sesión ") + QString::number(*recording.numeroSesion())
                                 : QStringLiteral("Sesión manual");
        QCOMPARE(recording.desktopEyebrow(), kind + QStringLiteral(" · Presencial"));
    }

    void formatClockAndVisualLevel()
    {
        // Hours appear just when there are some, and without a leading zero: 3,723 s are 1 h, 2
        // min and 3 s, shown as 1:02:03, while one second short of the hour is still 59:59.
        const QList<QPair<qint64, QString>> clocks{{5'000, "00:05"},
                                                   {59 * 60'000 + 59'000, "59:59"},
                                                   {3'723'000, "1:02:03"},
                                                   {0, "00:00"},
                                                   {10 * 3'600'000, "10:00:00"}};
        for (const auto &[ms, text] : clocks)
            QCOMPARE(SessionRecordingViewModel::formatClock(ms), text);
        QCOMPARE(SessionRecordingViewModel::visualLevel(0), 0.06);
        QCOMPARE(SessionRecordingViewModel::visualLevel(1.0 / 6.0), 1.0);
        QCOMPARE(SessionRecordingViewModel::visualLevel(2), 1.0);
        // Between the floor of 0.06 and the ceiling, the level is multiplied by 6 and raised to
        // 0.55: 0.05 becomes 0.3 and then about 0.52, so quiet speech still moves the meter. The
        // ceiling is reached at one sixth.
        QVERIFY(qAbs(SessionRecordingViewModel::visualLevel(0.05) - std::pow(0.3, 0.55)) < 1e-9);
        QCOMPARE(SessionRecordingViewModel::rangeLabel(2, 60'000), QStringLiteral("02:00-03:00"));
        QCOMPARE(SessionRecordingViewModel::rangeLabel(1, 600'000), QStringLiteral("10:00-20:00"));
        // Unlike formatClock, a range goes on counting minutes past the hour: tramo 100 starts at
        // 100:00 and not at 1:40:00.
        QCOMPARE(SessionRecordingViewModel::rangeLabel(100, 60'000), QStringLiteral("100:00-101:00"));
    }
};

// Supplies main() and runs the class. Q_OBJECT stands in a .cpp file, so the generated .moc has to
// be included after the class; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestSessionRecordingViewModel)
#include "test_session_recording_view_model.moc"
