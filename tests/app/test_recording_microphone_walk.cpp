#include "core/navigation_service.h"
#include "support/microphone_faults.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/recording/session_recording/recording_parts.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QLabel>
#include <QTest>

using testing_support::EventLoopWatch;
using testing_support::MicrophoneFaults;
using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

SessionRecordingViewModel *recordingModel(RunningProgram &program)
{
    auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
    return view ? view->model() : nullptr;
}

// A test session from the sidebar, as before a session without a booking,
// once the microphone is live.
bool startRecording(RunningProgram &program, PersonWalk &walk)
{
    // The microphone runs before the recording opens it.
    if (!MicrophoneFaults::waitUntilHeard())
        return false;
    if (!walk.click(QStringLiteral("desktop-start-session")) || !walk.waitFor(QStringLiteral("start-session-patient"))
        || !walk.click(QStringLiteral("start-session-patient")) || !walk.click(QStringLiteral("start-session-confirm")))
        return false;
    if (walk.waitFor([&] {
            return program.currentRoute() == QStringLiteral("/session-recording-view")
                   || walk.find(QStringLiteral("consent-warning-confirm")) != nullptr;
        }, QStringLiteral("the recording or the consent reminder"))
        && program.currentRoute() != QStringLiteral("/session-recording-view")) {
        if (!walk.waitFor([&] {
                auto *confirm = walk.find<AppButton>(QStringLiteral("consent-warning-confirm"));
                return confirm && !confirm->looksDisabled();
            }, QStringLiteral("the consent countdown"))
            || !walk.click(QStringLiteral("consent-warning-confirm")))
            return false;
    }
    return walk.waitFor(QStringLiteral("session-recording-desktop")) && walk.waitFor([&] {
        auto *pause = walk.find<AppButton>(QStringLiteral("recording-pause"));
        return pause && !pause->looksDisabled();
    }, QStringLiteral("a live microphone"));
}

QString promptTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title ? title->text() : QString();
}

} // namespace

// The microphone stops mid-session (the sound server suspends its source):
// the therapist keeps a window that answers, sees the recording stop
// counting and then the prompt that the microphone sends no audio, opened on
// "Reintentar", and after Enter with the microphone back the session records on.
class TestRecordingMicrophoneWalk : public QObject
{
    Q_OBJECT

    // Longest pause of the event loop that still counts as a window that answers.
    static constexpr qint64 kAnsweringMs = 2000;

private slots:
    void initTestCase()
    {
        QVERIFY2(MicrophoneFaults::available(), "runs with the faults sound server (ctest starts it)");
    }

    void cleanup() { QVERIFY(MicrophoneFaults::wake()); }

    void theMicrophoneStopsThePromptComesAndRecordingGoesOnAfterRetrying()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 40'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model);
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 2000; }, QStringLiteral("two seconds of audio")),
                 qPrintable(walk.why()));

        QVERIFY(MicrophoneFaults::suspend());
        EventLoopWatch watch;
        QVERIFY2(walk.waitFor([&] { return model->recordingLabel() == QStringLiteral("RECONECTANDO MICRÓFONO"); },
                              QStringLiteral("the reconnecting microphone")),
                 qPrintable(walk.why() + QStringLiteral(" label: ") + model->recordingLabel()));
        const qint64 elapsedAtStall = model->elapsedMs();
        QVERIFY2(walk.waitFor([&] { return promptTitle(walk) == QStringLiteral("El micrófono no está enviando audio"); },
                              QStringLiteral("the prompt")),
                 qPrintable(walk.why() + QStringLiteral(" label: ") + model->recordingLabel()));
        QCOMPARE(model->recordingLabel(), QStringLiteral("SIN AUDIO"));
        // It opens on "Reintentar": Enter pressed out of habit does not stop the session.
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-main"));
        // The live row behind it does not say it listens.
        QWidget *page = walk.find(QStringLiteral("session-recording-desktop"));
        auto *row = page ? page->findChild<TranscribingBubble *>(QStringLiteral("recording-transcribing-bubble")) : nullptr;
        QVERIFY(row && row->isVisible());
        // The page redraws on the model's next change, which may come after the prompt.
        QVERIFY2(walk.waitFor([&] {
            return row->text() == QStringLiteral("Minuto 1 sin audio: el micrófono no está enviando audio");
        }, QStringLiteral("the live row without audio")),
                 qPrintable(walk.why() + QStringLiteral(" row: ") + row->text()));
        QVERIFY(row->still());
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));
        // The clock stopped with the microphone: no silence was counted as session.
        QVERIFY2(model->elapsedMs() - elapsedAtStall < 1000,
                 qPrintable(QStringLiteral("%1 → %2").arg(elapsedAtStall).arg(model->elapsedMs())));

        QVERIFY(MicrophoneFaults::wake());
        // "Reintentar" once the microphone is back: the sound server delivers
        // again (on a busy machine that takes a while after the wake).
        QVERIFY2(MicrophoneFaults::waitUntilHeard(), "the sound server's microphone did not come back");
        const qint64 elapsedAtRetry = model->elapsedMs();
        QVERIFY2(walk.key(Qt::Key_Return), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= elapsedAtRetry + 2000; },
                              QStringLiteral("two more seconds of audio")),
                 qPrintable(walk.why() + QStringLiteral(" label: ") + model->recordingLabel()));
        QCOMPARE(model->recordingLabel(), QStringLiteral("TRANSCRIBIENDO"));
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-recording-view"));
    }
};

QTEST_MAIN(TestRecordingMicrophoneWalk)
#include "test_recording_microphone_walk.moc"
