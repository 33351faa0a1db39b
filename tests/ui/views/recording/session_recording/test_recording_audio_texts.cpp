// Every text of a recording that says where its audio is or how much of it
// was sent, each in the situation that makes it: the finish of a recording
// whose audio is on this computer, partly or only in memory (a full disk)
// with the server out of reach; the minutes of a file processed at once in
// ten-minute tramos; "Procesando audio" over the page behind it; Hoy's banner
// and the sign-out question over the same recording; the pending card of the
// same recording; the page's privacy line; and the microphone prompt's advice.

#include "models/recording/audio_place.h"
#include "platform/durable_file.h"
#include "services/session/sign_out_flow.h"
#include "support/geometry_check.h"
#include "support/recording_rig.h"
#include "ui/views/patients/patient_detail/patient_timeline.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"
#include "ui/views/recording/session_recording/live_transcript.h"
#include "ui/views/recording/session_recording/recording_questions.h"
#include "ui/views/recording/session_recording/session_recording_compact.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QTest>

#include <memory>

using testing_support::pcmOf;
using testing_support::RecordingRig;
using testing_support::spinUntil;
using testing_support::UploadRig;

namespace {

// Every write of the session store under `root` fails as a full disk does,
// until the switch goes out of scope.
struct FullDisk {
    explicit FullDisk(QString root)
    {
        DurableFile::writeFaultHook() = [root](const QString &path) {
            return path.startsWith(root) ? QStringLiteral("No space left on device") : QString();
        };
    }
    ~FullDisk() { DurableFile::writeFaultHook() = {}; }
};

QString textOf(QWidget *root, const char *name)
{
    auto *line = root->findChild<TextLine *>(QString::fromLatin1(name));
    return line ? line->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// A tramo of a file processed at once: ten minutes (the last one what is
// left of the file), sent when `sent`.
TramoUpload tenMinuteTramo(int indice, qint64 fileMs, bool sent)
{
    const TramoWindow window = TramoPlan::window(indice, TramoPlan::kImmediateNominalMs, fileMs);
    TramoUpload item;
    item.indice = indice;
    item.audioInicioMs = window.audioInicioMs;
    item.audioFinMs = window.audioFinMs;
    item.tramoSegundos = 600;
    item.state = sent ? TramoQueueState::enviado : TramoQueueState::pendiente;
    if (sent) {
        models::TramoDto::Fields tramo;
        tramo.indice = indice;
        tramo.estado = models::EstadoTramo::transcripto;
        tramo.inicioSeg = int(window.audioInicioMs / 1000);
        tramo.finSeg = int(window.audioFinMs / 1000);
        item.tramo = models::TramoDto(tramo);
    }
    return item;
}

} // namespace

class TestRecordingAudioTexts : public QObject
{
    Q_OBJECT

private slots:
    // "Finalizar" with the server out of reach: "Procesando audio" says where
    // the minutes still to send wait. On this computer when the disk took
    // them; only in Halvora's memory (do not close it) when it took none or
    // stopped taking them mid-recording.
    void theFinishSaysWhereTheAudioIs_data()
    {
        QTest::addColumn<double>("savedSeconds"); // heard before the disk fills; -1: it never does
        QTest::addColumn<int>("place");
        QTest::newRow("on this computer") << -1.0 << int(AudioPlace::disk);
        QTest::newRow("the disk full from the start") << 0.0 << int(AudioPlace::memory);
        QTest::newRow("the disk full after the first minute") << 70.0 << int(AudioPlace::partlyMemory);
    }
    void theFinishSaysWhereTheAudioIs()
    {
        QFETCH(double, savedSeconds);
        QFETCH(int, place);
        RecordingRig rig;
        std::unique_ptr<FullDisk> disk;
        if (savedSeconds == 0)
            disk = std::make_unique<FullDisk>(rig.upload.rootPath);
        auto &model = rig.started();
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        const QString id = *model.sesionId();
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        // No connection: nothing of the recording reaches the server.
        rig.upload.server.goAway();
        if (savedSeconds > 0) {
            rig.feed(savedSeconds);
            QVERIFY(rig.upload.drive([&] { return rig.upload.queue->items().size() == 1; }, 10'000));
            disk = std::make_unique<FullDisk>(rig.upload.rootPath);
        }
        rig.feed(130.0 - std::max(0.0, savedSeconds));
        QVERIFY(rig.upload.drive([&] { return model.storeFailing() == (savedSeconds >= 0); }, 10'000));

        auto finishing = testing_support::start(model.finishSession());
        QWidget *dialog = nullptr;
        QVERIFY(rig.upload.drive([&] {
            dialog = rig.window.findChild<QWidget *>(QStringLiteral("uploading-chunks-dialog"));
            return dialog && rig.upload.queue->isOffline();
        }, 60'000));
        QCOMPARE(rig.upload.queue->missingCount(), 3);
        QCOMPARE(UploadingChunksDialogModel::unsentAudioPlace(rig.upload.queue->items()), AudioPlace(place));
        QVERIFY(spinUntil([&] { return dialog->findChild<QWidget *>(QStringLiteral("uploading-offline-warning"))->isVisible(); }));
        const QString description = textOf(dialog, "uploading-description");
        const QString offline = textOf(dialog, "uploading-offline-text");
        QCOMPARE(description, AudioPlaceTexts::finishDescription(AudioPlace(place)));
        QCOMPARE(offline, AudioPlaceTexts::offlineText(AudioPlace(place)));
        // Said once, and true: on this computer only when all of it is there.
        for (const QString &text : {description, offline}) {
            QVERIFY2(!text.contains(QStringLiteral("teléfono")), qPrintable(text));
            QCOMPARE(text.contains(QStringLiteral("memoria de Halvora")), place != int(AudioPlace::disk));
            QCOMPARE(text.contains(QStringLiteral("no cierres Halvora")), place != int(AudioPlace::disk));
            QCOMPARE(text.contains(QStringLiteral("esta compu")), place != int(AudioPlace::memory));
            QCOMPARE(text.contains(QStringLiteral("ya está guardado en esta compu")), place == int(AudioPlace::disk));
        }
        // Hoy and the sign-out question say the same of the same audio: on
        // this computer only when all of it is there; what the disk did not
        // take is lost if Halvora closes (the session-gone question reads the
        // same count).
        QCOMPARE(rig.upload.queue->heldOnlyInMemory(id) > 0, place != int(AudioPlace::disk));
        TodayViewModel::Services services;
        services.uploadQueue = rig.upload.queue.get();
        TodayViewModel today(services);
        const QString signOut = SignOutFlow::questionTextFor(*rig.upload.queue, false);
        for (const QString &text : {today.pendingUploadsBannerText(), signOut}) {
            QVERIFY2(!text.isEmpty(), qPrintable(text));
            QCOMPARE(text.contains(QStringLiteral("solo en la memoria de Halvora y se pierde si cerrás Halvora")),
                     place != int(AudioPlace::disk));
            QCOMPARE(text.contains(QStringLiteral("guardad")), place == int(AudioPlace::disk));
        }
        QVERIFY(today.pendingUploadsBannerText().startsWith(QStringLiteral("Sin conexión con Halvora.")));
        // The pending card of the same recording, whatever its state says.
        const QList<models::PendingSessionUpload> pending = rig.upload.queue->pendingSessions();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().audioPlace, AudioPlace(place));
        const QString cardHint = PendingUploadCardVm::from(pending.first()).hint.value_or(QString());
        QCOMPARE(cardHint.contains(QStringLiteral("solo en la memoria de Halvora")), place != int(AudioPlace::disk));
        QCOMPARE(cardHint.contains(QStringLiteral("no cierres Halvora")), place != int(AudioPlace::disk));
        QVERIFY(signOut.startsWith(QStringLiteral("Hay una grabación que todavía no terminó de enviarse.")));

        // The minutes it counts are the page's.
        auto *bar = dialog->findChild<UploadProgressBar *>(QStringLiteral("uploading-progress"));
        QCOMPARE(bar->params().label, QStringLiteral("0 de 3 minutos procesados"));
        QVERIFY(model.minutesSentLabel().startsWith(QStringLiteral("0 de 3 minutos")));

        // The connection comes back: every minute reaches the server once.
        rig.upload.server.comeBack();
        rig.upload.queue->wakeUploads();
        // "El audio quedó en memoria" after a full disk, answered as read.
        for (int told = 0; !finishing->done && told < 3; ++told) {
            QVERIFY(rig.upload.drive([&] { return finishing->done || rig.basicDialog(); }, 240'000));
            if (!finishing->done)
                QVERIFY(rig.answer(true));
        }
        QVERIFY(finishing->done);
        for (int indice = 0; indice < 3; ++indice)
            QCOMPARE(rig.upload.putsOf(id, indice).size(), 1);
        QCOMPARE(rig.upload.finishesOf(id).size(), 1);
    }

    // A file processed at once is cut in ten-minute tramos: a two-hour file
    // is 120 minutes, not 12, and its last tramo counts what is left.
    void aFileProcessedAtOnceCountsItsMinutes_data()
    {
        QTest::addColumn<qint64>("fileMs");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("mini");
        QTest::newRow("two hours, all sent") << qint64(7'200'000) << 12
                                             << QStringLiteral("120 de 120 minutos enviados y transcritos")
                                             << QStringLiteral("Audio cifrado · 120 de 120 min enviados");
        QTest::newRow("two hours, four tramos sent") << qint64(7'200'000) << 4
                                                     << QStringLiteral("40 de 120 minutos enviados y transcritos")
                                                     << QStringLiteral("Audio cifrado · 40 de 120 min enviados");
        QTest::newRow("two hours five and a half, all sent")
            << qint64(7'530'000) << 13 << QStringLiteral("126 de 126 minutos enviados y transcritos")
            << QStringLiteral("Audio cifrado · 126 de 126 min enviados");
        QTest::newRow("eight minutes") << qint64(480'000) << 1
                                       << QStringLiteral("8 de 8 minutos enviados y transcritos")
                                       << QStringLiteral("Audio cifrado · 8 de 8 min enviados");
    }
    void aFileProcessedAtOnceCountsItsMinutes()
    {
        QFETCH(qint64, fileMs);
        QFETCH(int, sent);
        QFETCH(QString, label);
        QFETCH(QString, mini);
        const std::vector<int> planned = TramoPlan::remainingIndices(0, fileMs, TramoPlan::kImmediateNominalMs);
        LiveTranscript transcript;
        transcript.addPlanned(planned, TramoPlan::kImmediateNominalMs, fileMs);
        // Before any tramo is queued the whole file already counts its own
        // minutes, its last tramo only what is left.
        const QString total = label.section(QLatin1Char(' '), 1, 3);
        QVERIFY2(transcript.minutesSentLabel().startsWith(QStringLiteral("0 ") + total),
                 qPrintable(transcript.minutesSentLabel()));
        QList<TramoUpload> items;
        for (int indice : planned) {
            transcript.markQueued(indice, TramoPlan::kImmediateNominalMs);
            items.append(tenMinuteTramo(indice, fileMs, indice < sent));
        }
        transcript.applyAnswers(items);
        QCOMPARE(transcript.minutesSentLabel(), label);
        QCOMPARE(transcript.miniStatusDetail(false), mini);
        QCOMPARE(transcript.rows().size(), qsizetype(planned.size()));
    }

    // "Procesando audio" stands over the recording page and its pending card
    // follows: the three count the same minutes of the same recording, in
    // minutes of audio (ten to a tramo of a file processed at once).
    void theDialogThePageAndTheCardCountTheSameMinutes()
    {
        UploadRig rig;
        const qint64 fileMs = 7'200'000;
        const QString id = rig.newSesion();
        rig.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana María López"));
        // The last two tramos are on their way when the recording ends.
        rig.server.faults().hold(rig.tramoPath(id, 10).toUtf8(), 1);
        LiveTranscript page;
        const std::vector<int> planned = TramoPlan::remainingIndices(0, fileMs, TramoPlan::kImmediateNominalMs);
        page.addPlanned(planned, TramoPlan::kImmediateNominalMs, fileMs);
        for (int indice : planned) {
            TramoUpload tramo = tenMinuteTramo(indice, fileMs, false);
            tramo.audio = testing_support::wavOf(pcmOf(1.0));
            rig.queue->enqueue(tramo);
            page.markQueued(indice, TramoPlan::kImmediateNominalMs);
            if (indice < 10)
                QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }, 10'000));
            else if (indice == 10)
                QVERIFY(rig.drive([&] { return rig.server.heldCount() == 1; }, 10'000));
        }
        QCOMPARE(rig.queue->missingCount(), 2);
        page.applyAnswers(rig.queue->items());

        auto *model = new UploadingChunksDialogModel(rig.queue->missingCount(), [](const core::DialogResponse &) {},
                                                     *rig.queue, nullptr, rig.clock);
        core::DialogRequest request;
        request.data = QVariant::fromValue(UploadingChunksDialogData{rig.queue->missingCount()});
        UploadingChunksDialog dialog(request, [](const core::DialogResponse &) {}, model);
        QVERIFY(!model->isClosed());
        auto *bar = dialog.findChild<UploadProgressBar *>(QStringLiteral("uploading-progress"));
        QCOMPARE(bar->params().label, QStringLiteral("100 de 120 minutos procesados"));
        QCOMPARE(page.minutesSentLabel(), QStringLiteral("100 de 120 minutos enviados y transcritos"));
        QCOMPARE(model->minutesBarValue().value_or(-1), 100.0 / 120.0);
        const PendingUploadCardVm card = PendingUploadCardVm::from(*rig.queue->pendingForSesion(id));
        QCOMPARE(card.progressLabel, QStringLiteral("100 de 120 minutos procesados"));
        QCOMPARE(card.progress.value_or(-1), 100.0 / 120.0);
        // The patient record's row of the same session.
        const models::TimelineItem row =
            patient_timeline::withUpload(patient_timeline::pendingSessionItem(id), rig.queue->pendingForSesion(id));
        QVERIFY2(row.body.contains(QStringLiteral("(100 de 120 minutos)")), qPrintable(row.body));
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    // The privacy lines of the recording page say where the audio is; the
    // desktop program speaks of this computer, in its own voice.
    void thePrivacyLineSaysWhereTheAudioIs_data()
    {
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("compact");
        QTest::newRow("on this computer")
            << true << QStringLiteral("El audio se cifra en esta compu y se borra apenas se transcribe.")
            << QStringLiteral("El audio se cifra en esta compu y se borra apenas se transcribe. Podés bloquear la "
                              "pantalla.");
        QTest::newRow("the disk takes nothing")
            << false << QStringLiteral("El audio queda solo en la memoria de Halvora y se borra apenas se transcribe.")
            << QStringLiteral("El audio queda solo en la memoria de Halvora y se borra apenas se transcribe. Podés "
                              "bloquear la pantalla.");
    }
    void thePrivacyLineSaysWhereTheAudioIs()
    {
        QFETCH(bool, onDisk);
        QFETCH(QString, desktop);
        QFETCH(QString, compact);
        QCOMPARE(AudioPlaceTexts::privacyLine(onDisk), desktop);
        QCOMPARE(SessionRecordingCompact::privacyText(onDisk), compact);
        RecordingRig rig;
        std::unique_ptr<FullDisk> disk;
        if (!onDisk)
            disk = std::make_unique<FullDisk>(rig.upload.rootPath);
        SessionRecordingViewModel &model = rig.started();
        QVERIFY(rig.host.sendBlock(pcmOf(0.02)));
        rig.feed(65.0);
        QVERIFY(rig.upload.drive([&] { return model.storeFailing() == !onDisk && !model.liveMinutes().isEmpty(); },
                                 10'000));
        SessionRecordingCompact page(&model);
        page.refresh();
        QCOMPARE(textOf(&page, "recording-privacy"), compact);
    }

    // With no microphone at all, closing other programs cannot help: the
    // prompt says what can.
    void theMicrophonePromptAdvisesForItsCause_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("description");
        QTest::newRow("a microphone another program holds")
            << true << QStringLiteral("Cerrá otras apps que usen el micrófono y reintentá.");
        QTest::newRow("no microphone at all")
            << false << QStringLiteral("No se encontró ningún micrófono en esta compu. Conectá uno (o unos auriculares "
                                       "con micrófono) y reintentá.");
    }
    void theMicrophonePromptAdvisesForItsCause()
    {
        QFETCH(bool, found);
        QFETCH(QString, description);
        const core::DialogRequest request = RecordingQuestions::captureFailed(found);
        QCOMPARE(request.title, QStringLiteral("El micrófono no está enviando audio"));
        QCOMPARE(request.description, description);
        QCOMPARE(request.mainButtonTitle, QStringLiteral("Reintentar"));
        QCOMPARE(request.secondaryButtonTitle, QStringLiteral("Minimizar"));
    }
};

QTEST_MAIN(TestRecordingAudioTexts)
#include "test_recording_audio_texts.moc"
