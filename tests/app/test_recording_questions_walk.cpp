// The questions of the recording page as a therapist meets them, in the whole
// program against the stand-in, with clicks and keys; the tests' private
// sound server is the microphone. A question never stops the recording:
// what is said while it is open is kept, "Seguir" changes nothing, and the
// answer does what it said when it was asked. Every end of a recording keeps
// all of its audio, and closing the window from the mini window ends cleanly.

#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "support/microphone_faults.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using testing_support::MicrophoneFaults;
using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kRecording = QStringLiteral("/session-recording-view");
// Audio heard behind an open question before it is answered, on the sound
// server's clock: a person who lets "Seguir" wait (20 s spoken, several
// pieces of the capture), and one who discards after a few words.
constexpr qint64 kBehindSeguirMs = 20'000;
constexpr qint64 kBehindDescartarMs = 3000;

bool startRecording(RunningProgram &program, PersonWalk &walk)
{
    // The microphone runs before the recording opens it.
    if (!MicrophoneFaults::waitUntilHeard())
        return false;
    if (!walk.click(QStringLiteral("desktop-start-session")) || !walk.waitFor(QStringLiteral("start-session-patient"))
        || !walk.click(QStringLiteral("start-session-patient")) || !walk.click(QStringLiteral("start-session-confirm")))
        return false;
    // A patient without consent on record gets the reminder first.
    if (walk.waitFor([&] {
            return program.currentRoute() == kRecording || walk.find(QStringLiteral("consent-warning-confirm")) != nullptr;
        }, QStringLiteral("the recording or the consent reminder"))
        && program.currentRoute() != kRecording) {
        if (!walk.waitFor([&] {
                auto *confirm = walk.find<AppButton>(QStringLiteral("consent-warning-confirm"));
                return confirm && !confirm->looksDisabled();
            }, QStringLiteral("the consent countdown"))
            || !walk.click(QStringLiteral("consent-warning-confirm")))
            return false;
    }
    return walk.waitFor([&] {
        auto *pause = walk.find<AppButton>(QStringLiteral("recording-pause"));
        return pause && !pause->looksDisabled();
    }, QStringLiteral("a live microphone"));
}

SessionRecordingViewModel *recordingModel(RunningProgram &program)
{
    auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
    return view ? view->model() : nullptr;
}

QString dialogTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title ? title->text() : QString();
}

// The road a person takes that asks the "Minimizar" question: Esc, Alt+Left,
// a sidebar section, or the compact page's "Minimizar".
bool takeRoad(PersonWalk &walk, const QString &road)
{
    if (road == QStringLiteral("Esc"))
        return walk.key(Qt::Key_Escape);
    if (road == QStringLiteral("Alt+Left"))
        return walk.key(Qt::Key_Left, Qt::AltModifier);
    return walk.click(road);
}

QList<DevRequest> requestsOf(RunningProgram &program, const QString &sesionId, const QString &part)
{
    QList<DevRequest> seen;
    for (const DevRequest &request : program.server().requests()) {
        const QString path = QString::fromUtf8(request.path);
        if (path.contains(sesionId) && path.contains(part))
            seen.append(request);
    }
    return seen;
}

} // namespace

class TestRecordingQuestionsWalk : public QObject
{
    Q_OBJECT

private slots:
    // Each road's question with audio said behind it. The page goes on
    // saying it records (never "EN PAUSA"), and the clock goes on. "Seguir":
    // nothing happens, and the finish that follows sends every second,
    // those said behind the question too. "Descartar" (a recording of 5
    // minutes or less): the recording is thrown away with what was said
    // behind the question; nothing of it is sent.
    void aQuestionNeverStopsTheRecording_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("descartar");
        const QList<QPair<const char *, int>> roads = {{"Esc", 1280},
                                                        {"Alt+Left", 1280},
                                                        {"desktop-nav-pacientes", 1280},
                                                        {"recording-minimize", 790}};
        for (const auto &[road, width] : roads)
            for (const bool descartar : {false, true})
                QTest::addRow("%s at %d px, %s", road, width, descartar ? "Descartar" : "Seguir")
                    << QString::fromLatin1(road) << width << descartar;
    }
    void aQuestionNeverStopsTheRecording()
    {
        QFETCH(QString, road);
        QFETCH(int, width);
        QFETCH(bool, descartar);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 40'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        QPointer<SessionRecordingViewModel> model = recordingModel(program);
        QVERIFY(model && model->sesionId());
        const QString sesionId = *model->sesionId();
        if (width != 1280) {
            program.window()->resize(width, 800);
            QVERIFY2(walk.waitFor(QStringLiteral("session-recording-compact")), qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 1000; }, QStringLiteral("a second of audio")),
                 qPrintable(walk.why()));

        QVERIFY2(takeRoad(walk, road), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("Minimizar"); },
                              QStringLiteral("the Minimizar question")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        const qint64 asked = model->elapsedMs();
        const qint64 behindMs = descartar ? kBehindDescartarMs : kBehindSeguirMs;
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= asked + behindMs; },
                              QStringLiteral("audio heard behind the question")),
                 qPrintable(walk.why() + QStringLiteral(" label: ") + model->recordingLabel()));
        QVERIFY(model->isCapturing());
        QVERIFY(!model->isPaused());
        QCOMPARE(model->recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
        QCOMPARE(dialogTitle(walk), QStringLiteral("Minimizar"));

        if (descartar) {
            QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return !program.server().sessions().find(sesionId); },
                                  QStringLiteral("the discarded session")),
                     qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return program.currentRoute() != kRecording; }, QStringLiteral("the road")),
                     qPrintable(walk.why()));
            QVERIFY(requestsOf(program, sesionId, QStringLiteral("/tramo/")).isEmpty());
            QVERIFY(requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).isEmpty());
            return;
        }

        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), kRecording);
        QCOMPARE(recordingModel(program), model.data());
        const qint64 answered = model->elapsedMs();
        QVERIFY(answered >= asked + behindMs);
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= answered + 500; }, QStringLiteral("the recording going on")),
                 qPrintable(walk.why()));
        QVERIFY(requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).isEmpty());

        // Finished now: the server is told the whole length, and it has every tramo.
        QVERIFY2(walk.waitFor([&] { return model->canFinish(); }, QStringLiteral("a recording that can finish")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("recording-finish")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).isEmpty(); },
                              QStringLiteral("the finish")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        const DevRequest finish = requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).first();
        QVERIFY(finish.json);
        QVERIFY2((*finish.json)["duracionGrabadaSeg"].get<qint64>() >= answered / 1000,
                 finish.body.constData());
        const int total = (*finish.json)["totalTramos"].get<int>();
        QVERIFY(total >= 1);
        QVERIFY2(walk.waitFor([&] {
            return program.server().sessions().find(sesionId)
                   && program.server().sessions().find(sesionId)->tramos.size() == total;
        }, QStringLiteral("every tramo on the server")),
                 qPrintable(walk.why()));
        // Every second kept: the tramos follow one another from the start,
        // with no gap where the question was open, to past the answer.
        const DevSesion *sesion = program.server().sessions().find(sesionId);
        QVERIFY(sesion);
        qint64 coveredTo = 0;
        for (int index = 0; index < total; ++index) {
            QVERIFY2(sesion->tramos.contains(index), qPrintable(QStringLiteral("tramo %1 missing").arg(index)));
            const auto &tramo = sesion->tramos.value(index);
            QVERIFY2(tramo.audioInicioMs <= coveredTo + 1000,
                     qPrintable(QStringLiteral("a gap before tramo %1: %2 ms to %3 ms")
                                    .arg(index).arg(coveredTo).arg(tramo.audioInicioMs)));
            coveredTo = qMax(coveredTo, tramo.audioFinMs);
        }
        QVERIFY2(coveredTo >= answered, qPrintable(QStringLiteral("%1 ms sent of %2 ms").arg(coveredTo).arg(answered)));
    }

    // The stand-in closes the session while the window is away. Back in the
    // window, the recording ends as any finish does: the notice says so and
    // the note opens, and the audio heard since the last tramo is sent with
    // the totals by this same program, not left for its next start.
    void aCloseFoundOnTheServerSendsTheTail()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 20'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        QPointer<SessionRecordingViewModel> model = recordingModel(program);
        QVERIFY(model && model->sesionId());
        const QString sesionId = *model->sesionId();
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 3000; }, QStringLiteral("three seconds of audio")),
                 qPrintable(walk.why()));
        QCOMPARE(model->nextTramoIndex(), 0);

        auto &lifecycle = core::locator().get<core::AppLifecycle>();
        lifecycle.setState(core::AppLifecycleState::Paused);
        QVERIFY(program.server().sessions().closeAutomatically(sesionId, program.server().nowUtcMs()));
        const qint64 heard = model->elapsedMs();
        lifecycle.setState(core::AppLifecycleState::Resumed);

        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("Sesión cerrada automáticamente"); },
                              QStringLiteral("the notice of the close")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        // Behind the notice the page no longer says it records, nor offers
        // the mini window to a recording that goes on.
        QVERIFY(!model->isCapturing());
        QCOMPARE(model->recordingLabel(), QStringLiteral("FINALIZANDO"));
        QVERIFY(program.window()->findChild<QWidget *>(QStringLiteral("recording-mini-line")));
        QVERIFY(!walk.find(QStringLiteral("recording-mini-line")));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                              QStringLiteral("the note")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY2(walk.waitFor([&] { return !requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).isEmpty(); },
                              QStringLiteral("the finish with the totals")),
                 qPrintable(walk.why()));
        const DevRequest finish = requestsOf(program, sesionId, QStringLiteral("/finalizar-grabacion")).first();
        QVERIFY(finish.json);
        QVERIFY2((*finish.json)["duracionGrabadaSeg"].get<qint64>() >= heard / 1000, finish.body.constData());
        QCOMPARE((*finish.json)["totalTramos"].get<int>(), 1);
        QVERIFY2(walk.waitFor([&] {
            const DevSesion *sesion = program.server().sessions().find(sesionId);
            return sesion && sesion->tramos.contains(0) && sesion->tramos.value(0).audioFinMs >= heard;
        }, QStringLiteral("the tail on the server")),
                 qPrintable(walk.why()));
    }

    // The therapist records in the mini window and closes the program there
    // ("¿Cerrar Halvora?", "Cerrar"): the window goes, without being shown
    // again, and the program ends without a crash.
    void closingTheWindowFromTheMiniWindow()
    {
        auto program = std::make_unique<RunningProgram>();
        QVERIFY(program->signIn());
        QMainWindow *window = program->window();
        PersonWalk walk(window, 20'000);
        QVERIFY2(startRecording(*program, walk), qPrintable(walk.why()));
        QPointer<SessionRecordingViewModel> model = recordingModel(*program);
        QVERIFY(model);
        QVERIFY2(walk.click(QStringLiteral("recording-enter-mini")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("session-recording-mini")), qPrintable(walk.why()));
        QVERIFY(model->isMiniWindow());

        window->close();
        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("¿Cerrar Halvora?"); },
                              QStringLiteral("the close question")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !window->isVisible(); }, QStringLiteral("the window closed")),
                 qPrintable(walk.why()));
        // The program goes with its pages; the recording page leaves the mini
        // window on its way out and shows nothing again.
        program.reset();
    }
};

QTEST_MAIN(TestRecordingQuestionsWalk)
#include "test_recording_questions_walk.moc"
