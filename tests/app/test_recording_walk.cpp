#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "support/microphone_faults.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/button_look.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

using testing_support::MicrophoneFaults;
using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

// The demo therapist starts a recording from the sidebar, as she does before
// a session without a booking, and waits until the microphone is live. The
// microphone is the tests' private sound server.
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

// Counts the times a window is hidden: a window hidden and shown again may be
// left withdrawn by the window manager.
class HideCounter : public QObject
{
public:
    explicit HideCounter(QWidget *window) { window->installEventFilter(this); }
    int hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

SessionRecordingViewModel *recordingModel(RunningProgram &program)
{
    auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
    return view ? view->model() : nullptr;
}

// Requests that end a recording on the stand-in: its audio sent, its end
// told, the session deleted.
QStringList endingRequests(RunningProgram &program, const QString &sesionId)
{
    QStringList seen;
    for (const DevRequest &request : program.server().requests()) {
        const QString path = QString::fromUtf8(request.path);
        if (!path.contains(sesionId))
            continue;
        if (path.contains(QStringLiteral("/tramo/")) || path.endsWith(QStringLiteral("/finalizar-grabacion"))
            || request.method == "DELETE")
            seen.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path);
    }
    return seen;
}

QString dialogTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title ? title->text() : QString();
}

bool byKeyboard(const QString &road)
{
    return road == QStringLiteral("Esc") || road == QStringLiteral("Alt+Left");
}

// The road out a person takes: Esc, Alt+Left, or a click on a sidebar section.
bool takeRoad(PersonWalk &walk, const QString &road)
{
    if (road == QStringLiteral("Esc"))
        return walk.key(Qt::Key_Escape);
    if (road == QStringLiteral("Alt+Left"))
        return walk.key(Qt::Key_Left, Qt::AltModifier);
    return walk.click(road);
}

} // namespace

// The recording loop as a therapist lives it, in the whole program against
// the stand-in, with clicks and keys.
class TestRecordingWalk : public QObject
{
    Q_OBJECT

private slots:
    void finishingLandsOnTheNoteOfThatSession()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model && model->sesionId());
        const QString sesionId = *model->sesionId();
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 3000; }, QStringLiteral("three seconds of audio")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("recording-finish")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                              QStringLiteral("the note screen")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        auto *note = qobject_cast<SessionNoteView *>(program.navigation().currentPage());
        QVERIFY(note);
        QCOMPARE(note->viewModel()->sesionId(), std::optional<QString>(sesionId));
        QVERIFY(!program.navigation().pageStack().contains(QStringLiteral("/pending-uploads-view")));
    }

    void aSecondRecordingWhileOneRunsShowsTheRunningOne()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model);
        QVERIFY2(walk.click(QStringLiteral("desktop-start-session")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([] {
            return core::locator().get<core::SnackbarService>().currentMessage()
                   == QStringLiteral("Ya hay una grabación en curso. Finalizala antes de iniciar otra sesión.");
        }, QStringLiteral("the message")),
                 qPrintable(walk.why()));
        QVERIFY(walk.find(QStringLiteral("start-session-dialog")) == nullptr);
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-recording-view"));
        QCOMPARE(recordingModel(program), model);
        QVERIFY(model->isCapturing());
        // The button she clicked kept the focus: Space and Ctrl+Enter still
        // pause and finish the recording, they never press it again.
        QCOMPARE(walk.focusName(), QStringLiteral("desktop-start-session"));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return model->isPaused(); }, QStringLiteral("the pause")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName()));
        QVERIFY(walk.find(QStringLiteral("start-session-dialog")) == nullptr);
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return !model->isPaused(); }, QStringLiteral("the resume")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName()));
        // Under a second of audio asks as for none: the session has at least that.
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= SessionRecordingViewModel::kMinTranscribableMs; },
                              QStringLiteral("a second of audio")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return model->canFinish(); }, QStringLiteral("a recording that can finish")),
                 qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Return, Qt::ControlModifier));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                              QStringLiteral("the note screen")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY(walk.find(QStringLiteral("start-session-dialog")) == nullptr);
    }

    // The back-end goes away while the therapist records in the mini window;
    // "Finalizar" there brings the main window back, whole, with the dialog
    // that says the audio waits for the connection.
    void finishingFromTheMiniWindowWithTheBackEndAwayBringsTheWindowBack()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        QMainWindow *window = program.window();
        const QSize fullSize = window->size();
        PersonWalk walk(window, 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model);
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 2000; }, QStringLiteral("two seconds of audio")),
                 qPrintable(walk.why()));
        const WId nativeWindow = window->winId();
        HideCounter hidden(window);
        QVERIFY2(walk.click(QStringLiteral("recording-enter-mini")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("session-recording-mini")), qPrintable(walk.why()));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

        // Every request from now on is cut without an answer.
        program.server().faults().drop("/api/*", 100'000);
        QVERIFY2(walk.click(QStringLiteral("recording-finish")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Procesando audio")); },
                              QStringLiteral("the uploading dialog")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(!model->isMiniWindow());
        QVERIFY(walk.find(QStringLiteral("session-recording-mini")) == nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), fullSize);
        // The native window has its frame and ordinary stacking back too, and
        // it is still the same window: nothing was hidden on the way.
        QWindow *handle = window->windowHandle();
        QVERIFY(handle && handle->isVisible() && handle->isExposed());
        QVERIFY(!(handle->flags() & Qt::FramelessWindowHint));
        QVERIFY(!(handle->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!(window->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(window->winId(), nativeWindow);
        QCOMPARE(hidden.hides, 0);
        // In the background, the page of pending recordings keeps it.
        QVERIFY2(walk.click(QStringLiteral("uploading-continue-background")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/pending-uploads-view"); },
                              QStringLiteral("the pending uploads")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY(window->isVisible());
        // The back-end returns: the recording goes up and leaves nothing behind.
        program.server().faults().clear();
        QVERIFY2(walk.waitFor([&] {
            if (auto *retry = walk.find<AppButton>(QStringLiteral("pending-upload-retry")); retry && !retry->looksDisabled())
                walk.click(retry);
            return walk.find(QStringLiteral("pending-upload-name")) == nullptr;
        }, QStringLiteral("the recording sent once the back-end is back")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
    }

    // Every road out of the recording page asks what "Minimizar" asks,
    // at 1280 px and, after the window narrows, at 790 px, with the focus on
    // "Seguir": it keeps the page and the recording, and nothing reaches the
    // stand-in that ends it; "Descartar" throws the short recording away, and
    // the road goes on.
    void everyRoadOutAsksBeforeTheRecordingEnds_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("destination");
        QTest::newRow("Esc") << QStringLiteral("Esc") << 1280 << QStringLiteral("/today-view");
        QTest::newRow("Pacientes") << QStringLiteral("desktop-nav-pacientes") << 1280
                                   << QStringLiteral("/patients-view");
        QTest::newRow("Agenda") << QStringLiteral("desktop-nav-agenda") << 1280 << QStringLiteral("/agenda-view");
        QTest::newRow("Alt+Left") << QStringLiteral("Alt+Left") << 1280 << QStringLiteral("/today-view");
        QTest::newRow("Esc at 790 px") << QStringLiteral("Esc") << 790 << QStringLiteral("/today-view");
        QTest::newRow("Alt+Left at 790 px") << QStringLiteral("Alt+Left") << 790 << QStringLiteral("/today-view");
    }
    void everyRoadOutAsksBeforeTheRecordingEnds()
    {
        QFETCH(QString, road);
        QFETCH(int, width);
        QFETCH(QString, destination);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model && model->sesionId());
        const QString sesionId = *model->sesionId();
        if (width != 1280) {
            program.window()->resize(width, 800);
            QVERIFY2(walk.waitFor(QStringLiteral("session-recording-compact")), qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= 3000; }, QStringLiteral("three seconds of audio")),
                 qPrintable(walk.why()));

        QVERIFY(takeRoad(walk, road));
        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("Minimizar"); },
                              QStringLiteral("the Minimizar question")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        // It opens on "Seguir". The back key pressed again, out of
        // impatience, leaves the focus there (a button would pass Left to
        // "Descartar").
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-secondary"));
        if (byKeyboard(road))
            QVERIFY2(ButtonLook::showsRing(walk.focusWidget()), "the keyboard's focus shows no ring on Seguir");
        QVERIFY(walk.key(Qt::Key_Left, Qt::AltModifier));
        QCOMPARE(dialogTitle(walk), QStringLiteral("Minimizar"));
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-secondary"));
        // A road taken by keyboard is answered by keyboard: Enter, out of habit.
        if (byKeyboard(road))
            QVERIFY(walk.key(Qt::Key_Return));
        else
            QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-recording-view"));
        QCOMPARE(recordingModel(program), model);
        const qint64 before = model->elapsedMs();
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() > before + 500; }, QStringLiteral("the recording going on")),
                 qPrintable(walk.why()));
        QVERIFY(model->isCapturing());
        QCOMPARE(endingRequests(program, sesionId), QStringList());

        // "Descartar": the short recording goes, and so does the page, where the road leads.
        QVERIFY(takeRoad(walk, road));
        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("Minimizar"); },
                              QStringLiteral("the Minimizar question again")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == destination; }, destination),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY2(walk.waitFor([&] { return !program.server().sessions().find(sesionId); },
                              QStringLiteral("the discarded session")),
                 qPrintable(walk.why()));
        QVERIFY(program.server().requestsTo(
                    QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(sesionId).toUtf8())
                    .isEmpty());
    }

    void afterTheMiniWindowSpacePausesAgain()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model);
        QVERIFY2(walk.click(QStringLiteral("recording-enter-mini")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("session-recording-mini")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("recording-exit-mini")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("session-recording-desktop")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !model->isMiniWindow(); }, QStringLiteral("the full window")),
                 qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return model->isPaused(); }, QStringLiteral("the pause")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName()));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return !model->isPaused(); }, QStringLiteral("the resume")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName()));
    }
};

QTEST_MAIN(TestRecordingWalk)
#include "test_recording_walk.moc"
