// The recording page when something outside it fails: the back-end away or
// refusing every tramo (said apart, the minutes sent once it passes), a
// "Finalizar" while the server refuses, the bubble once the microphone stops
// with a minute still on its way, and a disk that takes nothing.

#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/views/recording/session_recording/live_transcript.h"

#include "platform/durable_file.h"
#include "support/recording_rig.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QTest>

#include <memory>

using testing_support::pcmOf;
using testing_support::RecordingRig;
using testing_support::spinUntil;

namespace {

// A disk that takes nothing more: every write of the session store under
// `root` fails as a full disk does, until the switch goes out of scope.
struct FullDisk {
    explicit FullDisk(QString root)
    {
        DurableFile::writeFaultHook() = [root](const QString &path) {
            return path.startsWith(root) ? QStringLiteral("No space left on device") : QString();
        };
    }
    ~FullDisk() { DurableFile::writeFaultHook() = {}; }
};

// What Hoy says of the same queue.
QString todayBanner(TramoUploadQueueService *queue)
{
    TodayViewModel::Services services;
    services.uploadQueue = queue;
    TodayViewModel today(services);
    return today.pendingUploadsBannerText();
}

} // namespace

class TestSessionRecordingTroubles : public QObject
{
    Q_OBJECT

private slots:
    // The back-end away and a server that refuses every tramo are two
    // troubles: each is said plainly, a given-up minute is never shown as
    // progress, and the minute goes out once the trouble has passed.
    void anOutageAndARefusingServerAreToldApart_data()
    {
        QTest::addColumn<bool>("away");
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("pausedNotice");
        QTest::addColumn<QString>("mini");
        QTest::addColumn<QString>("today");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("bubble");
        QTest::newRow("back-end away")
            << true << int(UploadTrouble::offline)
            << QStringLiteral("Sin conexión con Halvora. La grabación sigue y el audio queda guardado en esta compu: "
                              "se envía solo cuando vuelva la conexión.")
            << QStringLiteral("Sin conexión con Halvora. El audio de la sesión queda guardado en esta compu: "
                              "se envía solo cuando vuelva la conexión.")
            << QStringLiteral("Sin conexión · el audio queda en esta compu")
            << QStringLiteral("Sin conexión con Halvora. El audio de las sesiones está guardado en esta compu y se "
                              "envía solo cuando vuelva la conexión.")
            << false << QStringLiteral("Escuchando el minuto 2 · se transcribe cuando vuelva la conexión");
        QTest::newRow("server answers 500")
            << false << int(UploadTrouble::refused)
            << QStringLiteral("El servidor de Halvora no está aceptando el audio. La grabación sigue y el audio queda "
                              "guardado en esta compu: Halvora lo reintenta solo, o tocá Reintentar.")
            << QStringLiteral("El servidor de Halvora no está aceptando el audio. El audio de la sesión queda "
                              "guardado en esta compu: Halvora lo reintenta solo, o tocá Reintentar.")
            << QStringLiteral("El servidor rechaza el audio · se reintenta")
            << QStringLiteral("El servidor de Halvora no está aceptando el audio de las sesiones. Está guardado en "
                              "esta compu: Halvora lo reintenta, o abrí las sesiones pendientes y tocá Reintentar.")
            << true << QStringLiteral("Escuchando el minuto 2 · se transcribe cuando se pueda enviar");
    }
    void anOutageAndARefusingServerAreToldApart()
    {
        QFETCH(bool, away);
        QFETCH(int, trouble);
        QFETCH(QString, notice);
        QFETCH(QString, pausedNotice);
        QFETCH(QString, mini);
        QFETCH(QString, today);
        QFETCH(bool, retry);
        QFETCH(QString, bubble);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QCOMPARE(todayBanner(rig.upload.queue.get()),
                 QStringLiteral("La conexión está lenta. Las sesiones pueden tardar un rato en procesarse."));
        if (away)
            rig.upload.server.goAway();
        else
            rig.upload.server.faults().status(rig.upload.tramoPath(id, 0).toUtf8(), 500, 1000);
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        rig.feed(70.0);
        QVERIFY(rig.upload.drive([&] { return int(model.uploadTrouble()) == trouble; }, 30'000));
        QCOMPARE(model.uploadTroubleNotice(), notice);
        // Paused, the notice no longer says the recording goes on.
        rig.upload.finish(model.togglePause());
        QVERIFY(model.isPaused());
        QCOMPARE(model.uploadTroubleNotice(), pausedNotice);
        rig.upload.finish(model.togglePause());
        QVERIFY(!model.isPaused());
        QCOMPARE(model.uploadTroubleNotice(), notice);
        QCOMPARE(model.miniStatusDetail(), mini);
        // The live row does not claim to transcribe what cannot be sent.
        QCOMPARE(model.transcribingBubbleText(SessionRecordingViewModel::BubbleWording::desktop), bubble);
        QCOMPARE(todayBanner(rig.upload.queue.get()), today);
        QCOMPARE(model.canRetryUploads(), retry);
        QVERIFY(!model.showSlowConnectionBanner());
        QCOMPARE(model.liveStatusLabel(), QStringLiteral("Grabando")); // the recording itself is fine
        // Its attempts used up, the minute is failed and says so: no check mark.
        QVERIFY(rig.upload.drive([&] { return model.minutesProgress() == LiveTranscript::Progress::failed; }, 60'000));
        QCOMPARE(model.minutesSentLabel(), QStringLiteral("0 de 1 minutos enviados y transcritos · 1 sin enviar"));
        QCOMPARE(model.transcribedCount(), 0);
        QCOMPARE(int(model.uploadTrouble()), trouble);

        // The trouble passes: the minute goes out again with the next one
        // (or at once with "Reintentar").
        if (away)
            rig.upload.server.comeBack();
        else
            rig.upload.server.faults().clear();
        if (retry)
            model.retryUploads();
        else
            rig.feed(60.0);
        QVERIFY(rig.upload.drive([&] { return model.transcribedCount() == model.liveMinutes().size(); }, 120'000));
        QCOMPARE(int(model.uploadTrouble()), int(UploadTrouble::none));
        QVERIFY(model.transcribingBubbleText(SessionRecordingViewModel::BubbleWording::desktop)
                    ->startsWith(QStringLiteral("Escuchando y transcribiendo el minuto ")));
        QCOMPARE(model.minutesProgress(), LiveTranscript::Progress::allTranscribed);
        QVERIFY(model.uploadTroubleNotice().isEmpty());
        QVERIFY(model.miniStatusDetail().startsWith(QStringLiteral("Audio cifrado · ")));
        const int minutes = int(model.liveMinutes().size());
        QCOMPARE(model.minutesSentLabel(), QStringLiteral("%1 de %1 minutos enviados y transcritos").arg(minutes));
        // Minute 0 reached the server once.
        QVERIFY(rig.upload.server.requestsTo(rig.upload.tramoPath(id, 0).toUtf8()).size() >= 1);
        QVERIFY(!rig.upload.queue->items().isEmpty());
        QCOMPARE(rig.upload.queue->items().first().state, TramoQueueState::enviado);
    }

    // The bubble says "Escuchando" only of the minute the microphone hears
    // now: once "Finalizar" stops the capture, a minute still on its way to
    // the server is only being transcribed.
    void onceTheMicrophoneStopsNoMinuteIsHeard()
    {
        using Wording = SessionRecordingViewModel::BubbleWording;
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        // The first minute is refused a few times, so it is still on its way.
        rig.upload.server.faults().status(rig.upload.tramoPath(id, 0).toUtf8(), 500, 3);
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        rig.feed(65.0);
        QVERIFY(rig.upload.drive([&] { return !model.liveMinutes().isEmpty(); }, 10'000));
        QVERIFY(model.isCapturing());
        QCOMPARE(model.transcribingBubbleText(Wording::desktop),
                 QStringLiteral("Escuchando y transcribiendo el minuto 2"));
        QCOMPARE(model.transcribingBubbleText(Wording::compact), QStringLiteral("Escuchando y Transcribiendo minuto 2"));

        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return model.isFinishing() && !model.isCapturing(); }));
        QVERIFY(model.transcribingMinute().has_value());
        QCOMPARE(model.transcribingBubbleText(Wording::desktop), QStringLiteral("Transcribiendo el minuto 1"));
        QCOMPARE(model.transcribingBubbleText(Wording::compact), QStringLiteral("Transcribiendo minuto 1"));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 120'000));
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-note-view")});
    }

    // "Finalizar" against a server that refuses every tramo. Whether the
    // therapist taps "Continuar en segundo plano" or waits until "Procesando
    // audio" closes by itself (every minute tried and given up), the page never
    // sits on "Finalizando…" for as long as the server refuses: it goes to the
    // pending list, which says what is wrong (not "Procesando"), Hoy names the
    // refusal, and the minutes keep being sent.
    void finishingWhileTheServerRefusesLeavesThePage_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("Continuar en segundo plano") << true;
        QTest::newRow("waiting") << false;
    }
    void finishingWhileTheServerRefusesLeavesThePage()
    {
        QFETCH(bool, background);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        rig.upload.server.faults().status(
            QStringLiteral("/api/app/sesiones/%1/*").arg(id).toUtf8(), 500, 10'000);
        rig.feed(130.0);
        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return model.isFinishing(); }));
        QCOMPARE(model.liveStatusLabel(), QStringLiteral("Finalizando"));
        QCOMPARE(model.recordingLabel(), QStringLiteral("FINALIZANDO"));
        QVERIFY(rig.upload.drive(
            [&] { return rig.window.findChild<QWidget *>(QStringLiteral("uploading-chunks-dialog")) != nullptr; },
            30'000));
        if (background) {
            QVERIFY(rig.upload.drive([&] { return model.uploadTrouble() == UploadTrouble::refused; }, 30'000));
            // "FINALIZANDO" above, and the notice under it no longer says the
            // recording goes on.
            QVERIFY(model.isFinishing());
            QCOMPARE(model.uploadTroubleNotice(),
                     QStringLiteral("El servidor de Halvora no está aceptando el audio. El audio de la sesión queda "
                                    "guardado en esta compu: Halvora lo reintenta solo, o tocá Reintentar."));
            auto *tap = rig.window.findChild<AppButton *>(QStringLiteral("uploading-continue-background"));
            QVERIFY(tap);
            QVERIFY(rig.upload.drive([&] { return !tap->looksDisabled(); }, 30'000));
            QVERIFY(tap->tap());
        }
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 120'000));
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/pending-uploads-view")});
        QVERIFY(!model.isCapturing());
        QVERIFY(!model.isFinishing());
        QVERIFY(todayBanner(rig.upload.queue.get()).startsWith(QStringLiteral("El servidor de Halvora no está aceptando")));
        const QList<models::PendingSessionUpload> pending = rig.upload.queue->pendingSessions();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().status, models::PendingUploadStatus::error);
        // Nothing was given up for good: the minutes are still being sent.
        const qsizetype before = rig.upload.putsOf(id, 0).size();
        QVERIFY(rig.upload.drive([&] { return rig.upload.putsOf(id, 0).size() > before; }, 60'000));
    }

    // A disk that takes nothing, from the start or from the second minute on:
    // the audio stays in memory, its tramos go out from there, the page says
    // so (never a plain "GRABANDO"), "Finalizar" ends the session and says
    // how much audio was kept.
    // A minute answered "not found" while recording is a question to the
    // server. A session it still has keeps sending and finishing opens its
    // note. One deleted meanwhile says so on the page and in the live row,
    // and "Finalizar" ends: "Procesando audio" closes, the therapist reads
    // what happened, and the pending sessions follow, where its audio waits
    // to be discarded.
    void aNotFoundMinuteIsAskedAboutAndAGoneSessionsFinishEnds_data()
    {
        QTest::addColumn<double>("deletedAfter"); // seconds heard before the session goes; -1: it stays
        QTest::addColumn<double>("seconds");
        QTest::newRow("a minute answered 404, the session still there") << -1.0 << 130.0;
        QTest::newRow("deleted after its first minute was sent") << 70.0 << 130.0;
        QTest::newRow("deleted before any minute was sent") << 0.0 << 30.0;
    }
    void aNotFoundMinuteIsAskedAboutAndAGoneSessionsFinishEnds()
    {
        QFETCH(double, deletedAfter);
        QFETCH(double, seconds);
        const bool deleted = deletedAfter >= 0;
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        if (!deleted)
            rig.upload.server.faults().status(rig.upload.tramoPath(id, 0).toUtf8(), 404, 1);
        if (deletedAfter > 0) {
            rig.feed(deletedAfter);
            QVERIFY(rig.upload.drive([&] { return model.transcribedCount() >= 1; }, 60'000));
        }
        if (deleted)
            QVERIFY(rig.upload.server.sessions().remove(id));
        rig.feed(seconds - std::max(0.0, deletedAfter));
        const int minutes = int(seconds) / 60;
        if (!deleted) {
            QVERIFY(rig.upload.drive([&] { return model.transcribedCount() >= minutes; }, 120'000));
            QCOMPARE(model.uploadTrouble(), UploadTrouble::none);
            QCOMPARE(rig.upload.putsOf(id, 0).size(), 2);
        } else if (minutes > 1) {
            QVERIFY(rig.upload.drive([&] { return model.uploadTrouble() == UploadTrouble::sessionGone; }, 120'000));
            QVERIFY(model.uploadTroubleNotice().startsWith(
                QStringLiteral("Esta sesión ya no existe en el servidor de Halvora")));
            const QString row =
                model.transcribingBubbleText(SessionRecordingViewModel::BubbleWording::desktop).value_or(QString());
            QVERIFY2(row.endsWith(QStringLiteral(" · no se transcribe: la sesión ya no está en el servidor")),
                     qPrintable(row));
            QVERIFY(model.isCapturing());
        }

        auto finishing = testing_support::start(model.finishSession());
        if (!deleted) {
            QVERIFY(rig.upload.drive([&] { return finishing->done; }, 240'000));
            QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
            QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-note-view")});
            return;
        }
        // Every wait ends: the gone session is told, then the pending sessions.
        QVERIFY(rig.upload.drive([&] {
            return rig.basicDialog() && rig.dialogText("dialog-title") == QStringLiteral("La sesión ya no está en el servidor");
        }, 120'000));
        QCOMPARE(rig.dialogText("dialog-description"),
                 QStringLiteral("La sesión con Paciente de prueba ya no existe en el servidor de Halvora (se borró la "
                                "sesión o su paciente), así que no se puede procesar ni generar su nota. Su audio quedó "
                                "guardado en esta compu: lo podés descartar en las sesiones pendientes."));
        QVERIFY(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto *waiting = rig.window.findChild<QWidget *>(QStringLiteral("uploading-chunks-dialog"));
            return !waiting || !waiting->isVisible();
        }));
        QVERIFY(rig.answer(true));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 10'000));
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/pending-uploads-view")});
        QCOMPARE(rig.upload.queue->recordingsGoneFromServer().size(), 1);
        QVERIFY(rig.upload.finishesOf(id).isEmpty());
        QVERIFY(rig.upload.folderExists(id));
    }

    void aDiskThatTakesNothingKeepsTheRecordingInMemory_data()
    {
        QTest::addColumn<double>("savedSeconds");
        QTest::newRow("full from the start") << 0.0;
        QTest::newRow("full after the first minute") << 70.0;
    }
    void aDiskThatTakesNothingKeepsTheRecordingInMemory()
    {
        QFETCH(double, savedSeconds);
        RecordingRig rig;
        std::unique_ptr<FullDisk> disk;
        if (savedSeconds == 0)
            disk = std::make_unique<FullDisk>(rig.upload.rootPath);
        auto &model = rig.started();
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(model.sesionId());
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        const QString id = *model.sesionId();
        if (savedSeconds > 0) {
            rig.feed(savedSeconds);
            QVERIFY(rig.upload.drive([&] { return model.transcribedCount() == 1; }, 60'000));
            QVERIFY(!model.storeFailing());
            QCOMPARE(model.recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
            disk = std::make_unique<FullDisk>(rig.upload.rootPath);
        }
        rig.feed(150.5 - savedSeconds);
        QVERIFY(rig.upload.drive([&] { return model.storeFailing(); }, 10'000));
        QCOMPARE(model.recordingLabel(), QStringLiteral("GRABANDO EN MEMORIA"));
        QCOMPARE(model.liveStatusLabel(), QStringLiteral("Grabando en memoria"));
        QVERIFY(model.storeNotice().startsWith(QStringLiteral("No se puede guardar el audio en esta compu")));
        QCOMPARE(model.miniStatusDetail(), QStringLiteral("No se puede guardar en disco · no cierres Halvora"));
        QVERIFY(!model.error());
        // Every minute was cut and sent from memory.
        QVERIFY(rig.upload.drive([&] { return model.transcribedCount() == 2; }, 60'000));
        QCOMPARE(rig.upload.queue->items().size(), 2);

        const QString recordingNotice = model.storeNotice();
        QVERIFY(recordingNotice.contains(QStringLiteral("La grabación sigue en la memoria de Halvora")));
        rig.upload.finish(model.togglePause());
        QVERIFY(!model.storeNotice().contains(QStringLiteral("La grabación sigue")));
        QVERIFY(model.storeNotice().contains(QStringLiteral("No cierres Halvora hasta finalizar la sesión")));
        rig.upload.finish(model.togglePause());
        QCOMPARE(model.storeNotice(), recordingNotice);

        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }, 60'000));
        // Finishing: the notice says where the audio is and until when not to
        // close the program, not that the recording goes on.
        QVERIFY(model.isFinishing());
        QCOMPARE(model.recordingLabel(), QStringLiteral("FINALIZANDO"));
        QVERIFY(model.storeNotice().startsWith(QStringLiteral("No se puede guardar el audio en esta compu")));
        QVERIFY(!model.storeNotice().contains(QStringLiteral("La grabación sigue")));
        QVERIFY(model.storeNotice().contains(QStringLiteral("No cierres Halvora hasta que terminen de enviarse")));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("El audio quedó en memoria"));
        const QString onDisk = SessionRecordingViewModel::formatClock(model.diskRecordedMs());
        QCOMPARE(rig.dialogText("dialog-description"),
                 SessionRecordingViewModel::keptAudioText(150'000, model.diskRecordedMs(), true));
        QVERIFY(rig.dialogText("dialog-description").contains(QStringLiteral("02:30 de audio")));
        QCOMPARE(onDisk, savedSeconds == 0 ? QStringLiteral("00:00") : QStringLiteral("01:10"));
        QVERIFY(rig.answer(true));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 30'000));
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        // The server has every tramo and the finish with the whole length.
        for (int indice = 0; indice < 3; ++indice)
            QVERIFY2(!rig.upload.putsOf(id, indice).isEmpty(), qPrintable(QString::number(indice)));
        QVERIFY(!rig.upload.finishesOf(id).isEmpty());
        const auto body = *rig.upload.finishesOf(id).first().json;
        QCOMPARE(body["totalTramos"].get<int>(), 3);
        QCOMPARE(body["duracionGrabadaSeg"].get<int>(), 150);
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-note-view")});
    }
};

QTEST_MAIN(TestSessionRecordingTroubles)
#include "test_session_recording_troubles.moc"
