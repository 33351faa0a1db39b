#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include "dev_multipart.h"
#include "fakes/fake_secure_store.h"
#include "services/session/auth_service.h"
#include "support/moved_wall_clock.h"
#include "support/recording_rig.h"
#include "ui/views/session/login/login_view_model.h"

#include <QScopeGuard>
#include <QTest>

using testing_support::MovedWallClock;
using testing_support::RecordingRig;
using testing_support::UploadRig;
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

    // "Finalizar" in the first second asks about no audio. The capture runs
    // behind the question (the page never says it paused): "Seguir
    // intentando" changes nothing and every second heard meanwhile is kept;
    // "Descartar" throws the recording away, with what arrived behind it.
    void theNoAudioAnswerIsCarriedOutAsGiven_data()
    {
        QTest::addColumn<double>("arrivingBehind");
        QTest::addColumn<bool>("descartar");
        QTest::newRow("nothing behind it, Descartar") << 0.0 << true;
        QTest::newRow("half a second behind it, Descartar") << 0.5 << true;
        QTest::newRow("17 s behind it, Descartar") << 17.0 << true;
        QTest::newRow("nothing behind it, Seguir intentando") << 0.0 << false;
        QTest::newRow("20 s behind it, Seguir intentando") << 20.0 << false;
    }
    void theNoAudioAnswerIsCarriedOutAsGiven()
    {
        QFETCH(double, arrivingBehind);
        QFETCH(bool, descartar);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        rig.feed(0.3);
        const qint64 asked = model.recordedBytes();
        auto finishing = testing_support::start(model.finishSession());
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("No se grabó audio en esta sesión"));
        // The patient goes on talking, and the recording hears it.
        QVERIFY(!rig.host.paused());
        rig.feed(arrivingBehind);
        QCOMPARE(model.recordedBytes(), asked + testing_support::pcmOf(arrivingBehind).size());
        QCOMPARE(model.recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
        QVERIFY(rig.answer(descartar));
        QVERIFY(rig.upload.drive([&] { return finishing->done; }, 180'000));
        if (descartar) {
            QVERIFY(rig.upload.drive([&] { return !rig.upload.server.sessions().find(id); }));
            QVERIFY(!rig.upload.folderExists(id));
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
            QVERIFY(rig.upload.putsOf(id, 0).isEmpty());
            QVERIFY(spinUntil([&] { return rig.navigation.currentRoute() == QStringLiteral("/today-view"); }));
            QVERIFY(!rig.opened.contains(QStringLiteral("/session-note-view")));
            return;
        }
        QVERIFY(model.isCapturing());
        QVERIFY(!model.isFinishing());
        QVERIFY(!rig.host.paused());
        QVERIFY(rig.upload.server.sessions().find(id));
        const qint64 kept = model.recordedBytes();
        QCOMPARE(kept, asked + testing_support::pcmOf(arrivingBehind).size());
        rig.feed(2.0);
        QCOMPARE(model.recordedBytes(), kept + testing_support::pcmOf(2.0).size());
    }

    // The "Minimizar" question, asked by the button and by every road out of
    // the page, says what stopping does (throw away 5 minutes or less, finish
    // a longer one). The capture runs behind it and the answer does what its
    // button said when it was asked: "Seguir" keeps every second, also those
    // heard behind it; "Descartar" throws away the recording with what was
    // heard behind it, even past the 5-minute line; "Detener" finishes with
    // all of it.
    void theMinimizeAnswerIsCarriedOutAsGiven_data()
    {
        QTest::addColumn<bool>("roadOut");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer"); // 0 Seguir, 1 the main button
        QTest::newRow("Minimizar at 4:55, Descartar") << false << 295.0 << QStringLiteral("Descartar") << 1;
        QTest::newRow("a road out at 4:55, Descartar") << true << 295.0 << QStringLiteral("Descartar") << 1;
        QTest::newRow("Minimizar at 5:02, Detener") << false << 302.0 << QStringLiteral("Detener") << 1;
        QTest::newRow("a road out at 5:02, Detener") << true << 302.0 << QStringLiteral("Detener") << 1;
        QTest::newRow("Minimizar at 0:40, Seguir") << false << 40.0 << QStringLiteral("Descartar") << 0;
        QTest::newRow("a road out at 0:40, Seguir") << true << 40.0 << QStringLiteral("Descartar") << 0;
        QTest::newRow("Minimizar at 5:02, Seguir") << false << 302.0 << QStringLiteral("Detener") << 0;
    }
    void theMinimizeAnswerIsCarriedOutAsGiven()
    {
        QFETCH(bool, roadOut);
        QFETCH(double, seconds);
        QFETCH(QString, button);
        QFETCH(int, answer);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        rig.feed(seconds);
        const qint64 asked = model.elapsedMs();
        const auto leaving = roadOut ? testing_support::start(model.confirmLeaving()) : nullptr;
        const auto minimizing = roadOut ? nullptr : testing_support::start(model.minimize());
        const auto stopped = [&] { return leaving ? leaving->done : minimizing->done; };
        QVERIFY(rig.upload.drive([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("Minimizar"));
        QCOMPARE(rig.buttonText("dialog-main"), button);
        // Twenty seconds behind the question are heard, and the page says it records.
        rig.feed(20.0);
        QCOMPARE(model.elapsedMs(), asked + 20'000);
        QVERIFY(!rig.host.paused());
        QCOMPARE(model.recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
        QVERIFY(rig.answer(answer == 1));
        QVERIFY(rig.upload.drive(stopped, 240'000));
        if (answer == 0) {
            if (leaving)
                QVERIFY(!leaving->value.value_or(true));
            QVERIFY(model.isCapturing());
            QVERIFY(!model.recordingEnded());
            QCOMPARE(model.elapsedMs(), asked + 20'000);
            rig.feed(1.0);
            QCOMPARE(model.elapsedMs(), asked + 21'000);
            // Finished now, every second reaches the server.
            auto finishing = testing_support::start(model.finishSession());
            QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 240'000));
            QCOMPARE((*rig.upload.finishesOf(id).first().json)["duracionGrabadaSeg"].get<int>(),
                     int((asked + 21'000) / 1000));
            return;
        }
        if (button == QStringLiteral("Descartar")) {
            QVERIFY(rig.upload.drive([&] { return !rig.upload.server.sessions().find(id); }));
            QVERIFY(rig.upload.finishesOf(id).isEmpty());
            QVERIFY(!rig.upload.folderExists(id));
            return;
        }
        QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 240'000));
        QCOMPARE((*rig.upload.finishesOf(id).first().json)["duracionGrabadaSeg"].get<int>(),
                 int((asked + 20'000) / 1000));
    }

    // When a recording ends by any road, the questions it opened go with it:
    // none stays over the next page with answers that act on nothing, and
    // the notice of the automatic close is the only dialog on screen.
    void aQuestionLeavesWithItsRecording_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("end");
        for (const char *question : {"Minimizar", "a road out", "the microphone failed"})
            for (const char *end : {"90 minutes", "closed on the server"})
                QTest::addRow("%s, %s", question, end) << QString::fromUtf8(question) << QString::fromUtf8(end);
    }
    void aQuestionLeavesWithItsRecording()
    {
        QFETCH(QString, question);
        QFETCH(QString, end);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        rig.feed(330.0);
        std::function<bool()> answered = [] { return true; };
        QString title = QStringLiteral("Minimizar");
        if (question == QStringLiteral("Minimizar")) {
            answered = [asking = testing_support::start(model.minimize())] { return asking->done; };
        } else if (question == QStringLiteral("a road out")) {
            // The road stays: the recording's own end takes the page on.
            answered = [asking = testing_support::start(model.confirmLeaving())] {
                return asking->done && !asking->value.value_or(true);
            };
        } else {
            rig.keepMicAlive = false;
            title = QStringLiteral("El micrófono no está enviando audio");
        }
        QVERIFY(rig.upload.drive([&] { return rig.dialogText("dialog-title") == title; }, 60'000));
        if (end == QStringLiteral("90 minutes")) {
            rig.upload.clock.advance(90 * 60'000);
        } else {
            QVERIFY(rig.upload.server.sessions().closeAutomatically(id, rig.upload.server.nowUtcMs()));
            rig.lifecycle.setState(core::AppLifecycleState::Paused);
            rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        }
        // The question went; the one dialog left is the notice of the close.
        QVERIFY(rig.upload.drive([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return rig.window.findChildren<QWidget *>(QStringLiteral("dialog-basic-content")).size() == 1
                   && rig.dialogText("dialog-title") == QStringLiteral("Sesión cerrada automáticamente");
        }, 240'000));
        QVERIFY(model.recordingEnded());
        QVERIFY(!model.isCapturing());
        QVERIFY(spinUntil(answered));
        QVERIFY(rig.answer(true));
        // Every second heard reached the queue with the totals, and the server.
        QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 240'000));
        const auto body = *rig.upload.finishesOf(id).first().json;
        QVERIFY(body["duracionGrabadaSeg"].get<int>() >= 330);
        QCOMPARE(body["totalTramos"].get<int>(), 6);
        for (int indice = 0; indice < 6; ++indice)
            QVERIFY2(rig.upload.drive([&] { return !rig.upload.putsOf(id, indice).isEmpty(); }, 240'000),
                     qPrintable(QString::number(indice)));
        QVERIFY(spinUntil([&] { return rig.opened.contains(QStringLiteral("/session-note-view")); }));
    }

    // Questions stacked on one another: the microphone fails while "No se
    // grabó audio" is open, and its prompt comes on top. Its "Minimizar" asks
    // the "Minimizar" question first, which never stops the recording by
    // itself: "Seguir" keeps it recording; "Descartar" ends it, and every
    // question it opened goes with it.
    void stackedQuestionsFollowTheirRecording_data()
    {
        QTest::addColumn<bool>("descartar");
        QTest::newRow("Seguir") << false;
        QTest::newRow("Descartar") << true;
    }
    void stackedQuestionsFollowTheirRecording()
    {
        QFETCH(bool, descartar);
        RecordingRig rig;
        auto &model = rig.started();
        const QString id = *model.sesionId();
        QVERIFY(rig.upload.drive([&] { return model.health() == CaptureHealth::live; }));
        rig.feed(0.3);
        const auto finishing = testing_support::start(model.finishSession());
        const auto topTitle = [&] {
            const QList<QLabel *> titles = rig.window.findChildren<QLabel *>(QStringLiteral("dialog-title"));
            return titles.isEmpty() ? QString() : titles.last()->text();
        };
        const auto openDialogs = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return rig.window.findChildren<QWidget *>(QStringLiteral("dialog-basic-content")).size();
        };
        const auto clickTop = [&](const QString &name) {
            rig.window.findChildren<QPushButton *>(name).last()->click();
        };
        QVERIFY(rig.upload.drive([&] { return topTitle() == QStringLiteral("No se grabó audio en esta sesión"); }));
        rig.keepMicAlive = false;
        QVERIFY(rig.upload.drive([&] { return topTitle() == QStringLiteral("El micrófono no está enviando audio"); },
                                 60'000));
        QCOMPARE(openDialogs(), 2);
        clickTop(QStringLiteral("dialog-secondary")); // "Minimizar"
        QVERIFY(rig.upload.drive([&] { return topTitle() == QStringLiteral("Minimizar"); }));
        QVERIFY(model.isCapturing());
        QVERIFY(!model.recordingEnded());
        if (!descartar) {
            clickTop(QStringLiteral("dialog-secondary")); // "Seguir"
            QVERIFY(rig.upload.drive([&] { return topTitle() != QStringLiteral("Minimizar"); }));
            QVERIFY(model.isCapturing());
            QVERIFY(!model.recordingEnded());
            // The question below is still open, waiting for its own answer.
            QVERIFY(!finishing->done);
            QVERIFY(rig.upload.server.sessions().find(id));
            QVERIFY(rig.upload.folderExists(id));
            return;
        }
        QCOMPARE(rig.window.findChildren<QPushButton *>(QStringLiteral("dialog-main")).last()->text(),
                 QStringLiteral("Descartar"));
        clickTop(QStringLiteral("dialog-main"));
        QVERIFY(rig.upload.drive([&] { return model.recordingEnded() && finishing->done; }, 60'000));
        QVERIFY(rig.upload.drive([&] { return openDialogs() == 0; }));
        QVERIFY(rig.upload.drive([&] { return !rig.upload.server.sessions().find(id); }));
        QVERIFY(rig.upload.putsOf(id, 0).isEmpty());
    }

    // The 90-minute end counts time since capture began on the steady clock:
    // the computer's clock set forward or back mid-recording neither ends a
    // short recording nor keeps a long one going.
    void theNinetyMinutesAreCountedOnTheSteadyClock_data()
    {
        QTest::addColumn<qint64>("wallJumpMs");
        QTest::newRow("the clock unchanged") << qint64(0);
        QTest::newRow("the clock set two hours forward") << qint64(2 * 3600'000);
        QTest::newRow("the clock set ninety minutes forward") << qint64(90 * 60'000);
        QTest::newRow("the clock set two hours back") << qint64(-2 * 3600'000);
    }
    void theNinetyMinutesAreCountedOnTheSteadyClock()
    {
        QFETCH(qint64, wallJumpMs);
        RecordingRig rig;
        MovedWallClock computerClock(rig.upload.clock);
        SessionRecordingViewModel::Services services = rig.services();
        services.clock = &computerClock;
        rig.model = std::make_unique<SessionRecordingViewModel>(SessionRecordingViewModel::Args{}, services);
        auto &model = *rig.model;
        rig.upload.finish(model.start());
        const QString id = *model.sesionId();
        rig.feed(2);
        // Paused, so the host sends nothing; pauses count towards the limit.
        rig.upload.finish(model.togglePause());
        const qint64 began = rig.upload.clock.monotonicMs();
        rig.upload.clock.advance(3 * 60'000);
        computerClock.move(wallJumpMs);
        rig.upload.clock.advance(5000);
        QVERIFY(!model.autoClosed());
        QVERIFY(model.isCapturing());
        QVERIFY(!model.isFinishing());
        QVERIFY(rig.basicDialog() == nullptr);
        rig.upload.clock.advance(90 * 60'000 - (rig.upload.clock.monotonicMs() - began) - 1000);
        QVERIFY(!model.autoClosed());
        rig.upload.clock.advance(1000);
        QVERIFY(model.autoClosed());
        QVERIFY(rig.upload.drive([&] { return rig.upload.finishesOf(id).size() == 1; }, 240'000));
        QCOMPARE((*rig.upload.finishesOf(id).first().json)["duracionGrabadaSeg"].get<int>(), 2);
    }

    // The session's end (the lock's "Cerrar sesión") and the window's close
    // end a live recording as every other end does: the tail heard since the
    // last tramo is cut at once, into the folder or, with the disk full, from
    // memory, and it is sent or listed before any restart. Every tramo
    // reaches the server once, the last one holding the last sample heard.
    void theSessionsEndAndTheWindowsCloseKeepTheTail_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("diskFull");
        for (const bool signOut : {true, false})
            for (const bool full : {false, true})
                QTest::addRow("%s, %s", signOut ? "the session ends" : "the window closes",
                              full ? "the disk full" : "on disk")
                    << signOut << full;
    }
    void theSessionsEndAndTheWindowsCloseKeepTheTail()
    {
        QFETCH(bool, signOut);
        QFETCH(bool, diskFull);
        RecordingRig rig;
        UploadRig &u = rig.upload;
        FakeSecureStore tokens{&u.clock};
        AuthService::Dependencies deps;
        deps.api = u.api.get();
        deps.storage = &tokens;
        deps.scheduler = &u.clock;
        deps.clock = &u.clock;
        deps.clearStackAndShow = [](const QString &) {};
        AuthService auth(deps);
        const auto signIn = [&] {
            u.finish(auth.loginWithPassword(QString::fromLatin1(devdemo::therapistEmail),
                                            QString::fromLatin1(devdemo::password)));
        };
        signIn();
        u.account = [&] { return auth.activeAccount(); };
        u.reopen();
        u.queue->followSessionsOf(auth);
        const auto cleanUp = qScopeGuard([&] {
            rig.model.reset();
            u.queue.reset();
            u.store.reset();
        });
        auto services = rig.services();
        services.auth = &auth;
        rig.model = std::make_unique<SessionRecordingViewModel>(SessionRecordingViewModel::Args{}, services);
        auto *model = rig.model.get();
        u.finish(model->start());
        const QString id = *model->sesionId();
        rig.feed(65.0);
        QVERIFY(u.drive([&] { return u.putsOf(id, 0).size() == 1 && !u.queue->isUploading(); }, 30'000));
        if (diskFull)
            u.fillTheDisk();
        // The tail: 30 s after the first tramo's window, not yet cut.
        rig.feed(30.0);
        QCOMPARE(model->storeFailing(), diskFull);

        // On disk, the program would quit before the tail reaches the server:
        // here the server refuses it until the next start.
        const bool onDiskOnly = !signOut && !diskFull;
        if (onDiskOnly)
            u.server.faults().status(u.tramoPath(id, 1).toUtf8(), 503, 1000);
        if (signOut) {
            u.finish(auth.logout());
            QVERIFY(model->recordingEnded());
            QVERIFY(!model->isCapturing());
        } else {
            // With the disk full the tail lives in memory: the window waits
            // for it and the page says so.
            if (diskFull)
                u.server.faults().delay(u.tramoPath(id, 1).toUtf8(), 5'000);
            auto closing = testing_support::start(model->confirmClose());
            QVERIFY(rig.answer(true));
            if (diskFull) {
                QVERIFY(u.drive([&] { return closing->done || model->storeNotice().contains(QStringLiteral("se cierra cuando termine")); },
                                60'000));
                QVERIFY(!closing->done);
                QVERIFY(model->storeNotice().contains(QStringLiteral("en 20 segundos como mucho")));
            }
            QVERIFY(u.drive([&] { return closing->done; }, 60'000));
            QVERIFY(closing->value.value_or(false));
            QVERIFY(model->recordingEnded());
        }
        const qint64 heardBytes = model->recordedBytes();
        const qint64 heardMs = model->elapsedMs();
        const int heardSeconds = int(heardMs / 1000);
        QCOMPARE(heardSeconds, 95);
        // The page goes: the sign-in page replaces it, or the program quits.
        rig.model.reset();
        model = nullptr;
        if (!signOut) {
            u.queue.reset();
            u.drive([] { return false; }, 1'000);
        }

        // Before any restart the tail is on its way: listed in the folder
        // with the totals, sent, or held for the account that recorded it.
        if (!diskFull) {
            const std::optional<SessionAudioManifest> manifest = testing_support::runSync(u.store->readManifest(id));
            QVERIFY(manifest);
            QCOMPARE(manifest->totalTramos, std::optional<int>(2));
            QCOMPARE(manifest->duracionGrabadaSeg, std::optional<int>(heardSeconds));
            QCOMPARE(manifest->chunks.size(), 2);
        } else if (!signOut) {
            QCOMPARE(u.putsOf(id, 1).size(), 1);
        } else {
            QCOMPARE(u.queue->heldOnlyInMemory(id), 1);
        }
        // Attempts the server refused before the restart.
        const qsizetype refused = onDiskOnly ? u.putsOf(id, 1).size() : 0;
        u.server.faults().clear();

        if (signOut) {
            const QString owner = auth.lastSessionEnd()->userId;
            QCOMPARE(u.queue->keptCountFor(owner), 1);
            // The sign-in page's notice says where that audio is.
            QCOMPARE(u.queue->keptInMemoryCountFor(owner), diskFull ? 1 : 0);
            const QString notice = LoginViewModel::sessionEndedNoticeText(
                auth.lastSessionEnd()->email, u.queue->keptCountFor(owner), u.queue->keptInMemoryCountFor(owner));
            QCOMPARE(notice.contains(QStringLiteral("guardada y cifrada en esta computadora")), !diskFull);
            QCOMPARE(notice.contains(QStringLiteral("solo en la memoria de Halvora")), diskFull);
            u.server.clearRequests();
            u.drive([] { return false; }, 30'000);
            QVERIFY(u.server.requests().isEmpty());
            signIn();
        } else {
            // Another start on the same folder, the disk writable again.
            u.freeTheDisk();
            u.reopen();
            u.queue->followSessionsOf(auth);
            u.finish(u.queue->recoverPendingSessions());
        }
        QVERIFY(u.drive([&] { return u.finishesOf(id).size() == 1 && !u.queue->isUploading(); }, 120'000));
        u.drive([] { return false; }, 30'000);
        QCOMPARE(u.finishesOf(id).size(), 1);
        QCOMPARE(u.putsOf(id, 0).size(), signOut ? 0 : 1);
        QCOMPARE(u.putsOf(id, 1).size(), refused + 1);
        QCOMPARE(u.putsOf(id, 2).size(), 0);
        const nlohmann::ordered_json finish = *u.finishesOf(id).first().json;
        QCOMPARE(finish["totalTramos"].get<int>(), 2);
        QCOMPARE(finish["duracionGrabadaSeg"].get<int>(), heardSeconds);
        const std::optional<SentTramo> last = sentTramo(rig, id, 1);
        QVERIFY(last);
        QCOMPARE(last->finMs, heardMs);
        QCOMPARE(qint64(last->pcm.size()), heardBytes - last->inicioMs * 32);
        QVERIFY(last->pcm.contains(testing_support::pcmOf(30.0).right(32'000)));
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
