#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include "dev_multipart.h"
#include "support/recording_rig.h"

#include <QTest>

using testing_support::RecordingRig;
using testing_support::spinUntil;

namespace {

struct SentTramo {
    qint64 inicioMs = -1;
    qint64 finMs = -1;
    QByteArray pcm; // the WAV's samples
};

// The last upload of one tramo as the stand-in received it.
std::optional<SentTramo> sentTramo(RecordingRig &rig, const QString &id, int indice)
{
    const QList<DevRequest> puts = rig.upload.putsOf(id, indice);
    if (puts.isEmpty())
        return std::nullopt;
    const std::optional<QList<DevMultipartPart>> parts = parseMultipart(puts.last());
    if (!parts)
        return std::nullopt;
    SentTramo tramo;
    for (const DevMultipartPart &part : *parts) {
        if (part.name == QLatin1String("audio"))
            tramo.pcm = part.data.mid(44);
        else if (part.name == QLatin1String("audioInicioMs"))
            tramo.inicioMs = part.data.toLongLong();
        else if (part.name == QLatin1String("audioFinMs"))
            tramo.finMs = part.data.toLongLong();
    }
    return tramo;
}

} // namespace

// How a live recording ends: every sample heard reaches the server, with the
// length it really has, and a recording too short to transcribe is not
// turned into a note.
class TestSessionRecordingEnding : public QObject
{
    Q_OBJECT

private slots:
    void everySampleIsSentAndTooShortAsks_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("tramos");
        QTest::newRow("0.3 s") << 0.3 << true << 0;
        QTest::newRow("just under a second") << 0.98 << true << 0;
        QTest::newRow("one second") << 1.0 << false << 1;
        QTest::newRow("17.3 s") << 17.3 << false << 1;
        // The fraction past the minute owes a tramo of its own.
        QTest::newRow("60.4 s") << 60.4 << false << 2;
    }
    void everySampleIsSentAndTooShortAsks()
    {
        QFETCH(double, seconds);
        QFETCH(bool, asks);
        QFETCH(int, tramos);
        RecordingRig rig;
        auto &model = rig.started();
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        const QString id = *model.sesionId();
        const QByteArray fed = testing_support::pcmOf(seconds);
        rig.feed(seconds);

        auto finishing = testing_support::start(model.finishSession());
        if (asks) {
            QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
            QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("No se grabó audio en esta sesión"));
            // "Seguir intentando": the recording goes on, nothing is sent.
            QVERIFY(rig.answer(false));
            QVERIFY(rig.upload.drive([&] { return finishing->done; }));
            QVERIFY(model.isCapturing());
            QVERIFY(!model.isFinishing());
            QVERIFY(rig.upload.folderExists(id));
            // "Descartar": the session is gone, here and on the server, and no note is asked for.
            finishing = testing_support::start(model.finishSession());
            QVERIFY(rig.answer(true));
            QVERIFY(rig.upload.drive([&] { return finishing->done; }));
            QVERIFY(!rig.upload.server.sessions().find(id));
            QVERIFY(!rig.upload.folderExists(id));
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
            QVERIFY(rig.upload.putsOf(id, 0).isEmpty());
            QVERIFY(!rig.opened.contains(QStringLiteral("/session-note-view")));
            QCOMPARE(rig.navigation.currentRoute(), QStringLiteral("/today-view"));
            return;
        }

        // What the model heard when "Finalizar" was pressed is the recording.
        QVERIFY(model.isFinishing());
        const qint64 heardBytes = model.recordedBytes();
        const qint64 heardMs = model.elapsedMs();
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 180'000));
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(rig.upload.drive([&] { return !rig.upload.finishesOf(id).isEmpty(); }, 120'000));
        const auto body = *rig.upload.finishesOf(id).first().json;
        QCOMPARE(body["totalTramos"].get<int>(), tramos);
        QCOMPARE(body["duracionGrabadaSeg"].get<int>(), int(heardMs / 1000));
        QCOMPARE(int(heardMs / 1000), int(seconds));

        // The last tramo ends where the audio ends, and holds its last sample.
        const std::optional<SentTramo> last = sentTramo(rig, id, tramos - 1);
        QVERIFY(last);
        QCOMPARE(last->finMs, heardMs);
        QCOMPARE(qint64(last->pcm.size()), heardBytes - last->inicioMs * 32);
        QVERIFY(last->pcm.endsWith(fed.right(std::min<qsizetype>(fed.size(), 32'000))));
        // The first tramo starts at the start: with one tramo, every byte heard is in it.
        const std::optional<SentTramo> first = sentTramo(rig, id, 0);
        QVERIFY(first);
        QCOMPARE(first->inicioMs, qint64(0));
        if (tramos == 1)
            QVERIFY(first->pcm.endsWith(fed));
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-note-view")});
    }

    // "Finalizar" in the first second asks about no audio; the recording goes
    // on behind the question. What it hears meanwhile is never thrown away by
    // the answer: with enough audio by then, "Descartar" finishes as
    // "Finalizar" would have; with none, it discards.
    void theNoAudioAnswerLooksAtTheAudioAgain_data()
    {
        QTest::addColumn<double>("heardMeanwhile");
        QTest::addColumn<bool>("finished");
        QTest::newRow("nothing meanwhile") << 0.0 << false;
        QTest::newRow("half a second meanwhile") << 0.5 << false;
        QTest::newRow("15 s meanwhile") << 15.0 << true;
    }
    void theNoAudioAnswerLooksAtTheAudioAgain()
    {
        QFETCH(double, heardMeanwhile);
        QFETCH(bool, finished);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("No se grabó audio en esta sesión"));
        rig.feed(heardMeanwhile);
        QVERIFY(rig.answer(true));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 180'000));
        if (finished) {
            QVERIFY(rig.upload.server.sessions().find(id));
            QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 120'000));
            QCOMPARE((*rig.upload.finishesOf(id).first().json)["duracionGrabadaSeg"].get<int>(), int(heardMeanwhile));
            QVERIFY(spinUntil([&] { return rig.opened == QStringList{QStringLiteral("/session-note-view")}; }));
        } else {
            QVERIFY(!rig.upload.server.sessions().find(id));
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
            QVERIFY(spinUntil([&] { return rig.navigation.currentRoute() == QStringLiteral("/today-view"); }));
        }
    }

    // The row of the minute being recorded never says it listens while the
    // microphone sends nothing: not while it reconnects, not behind the
    // prompt that it failed; and it stands still.
    void theLiveRowDoesNotListenToAMicrophoneThatSendsNothing()
    {
        using Wording = SessionRecordingViewModel::BubbleWording;
        RecordingRig rig;
        rig.keepMicAlive = false;
        auto &model = rig.started();
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        rig.feed(12);
        QCOMPARE(model.transcribingBubbleText(Wording::desktop),
                 QStringLiteral("Escuchando y transcribiendo el minuto 1"));
        QVERIFY(!model.transcribingBubbleStill());
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::recovering; }, 20'000));
        QCOMPARE(model.transcribingBubbleText(Wording::desktop), QStringLiteral("Minuto 1: reconectando el micrófono"));
        QVERIFY(model.transcribingBubbleStill());
        QVERIFY(rig.upload.drive([&] { return model.captureFailed() && rig.basicDialog() != nullptr; }, 60'000));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("El micrófono no está enviando audio"));
        for (const Wording wording : {Wording::compact, Wording::desktop})
            QCOMPARE(model.transcribingBubbleText(wording),
                     QStringLiteral("Minuto 1 sin audio: el micrófono no está enviando audio"));
        QVERIFY(model.transcribingBubbleStill());
        // The prompt opens on "Reintentar".
        QCOMPARE(rig.window.focusWidget() ? rig.window.focusWidget()->objectName() : QString(),
                 QStringLiteral("dialog-main"));
    }

    // The page names how the session takes place: a booking's own modality,
    // "Archivo" for a file.
    void theModalityIsTheSessions_data()
    {
        QTest::addColumn<int>("booking"); // -1: none
        QTest::addColumn<bool>("archivo");
        QTest::addColumn<QString>("modality");
        QTest::newRow("online booking") << int(models::Modality::online) << false << QStringLiteral("Online");
        QTest::newRow("booking in person") << int(models::Modality::inPerson) << false << QStringLiteral("Presencial");
        QTest::newRow("no booking") << -1 << false << QStringLiteral("Presencial");
        QTest::newRow("file") << int(models::Modality::online) << true << QStringLiteral("Archivo");
    }
    void theModalityIsTheSessions()
    {
        QFETCH(int, booking);
        QFETCH(bool, archivo);
        QFETCH(QString, modality);
        RecordingRig rig;
        SessionRecordingViewModel::Args args;
        if (booking >= 0) {
            models::ReservationDto::Fields fields;
            fields.id = QStringLiteral("r-1");
            fields.ownerName = QStringLiteral("Valentina Ruiz");
            fields.modality = models::Modality(booking);
            args.reservation = models::ReservationDto(fields);
        }
        if (archivo)
            args.modo = models::ModoSesion::archivo;
        auto &model = rig.make(args);
        QCOMPARE(model.modality(), modality);
        QVERIFY(model.desktopEyebrow().endsWith(QStringLiteral(" · ") + modality));
    }
};

QTEST_MAIN(TestSessionRecordingEnding)
#include "test_session_recording_ending.moc"
