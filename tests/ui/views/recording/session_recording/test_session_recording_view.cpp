/*
 * Drives the recording page's widgets over a model that talks to a test rig instead of a real
 * microphone and server, and checks what each layout shows. `Screen` hosts the view in a shell
 * scope whose sidebar flag picks the compact or the desktop layout, while the model underneath
 * stays the same. A typical test builds the rig, builds the screen on it, starts the session,
 * feeds audio, drives the rig until the model reaches a state, lets the events settle and only
 * then reads the widgets. Widgets are looked up by object name in the layout now in use, so they
 * must be looked up again after a switch. Screenshots and geometry checks are taken on the same
 * live pages, in light and dark.
 */
#include "ui/views/recording/session_recording/session_recording_view.h"

#include "platform/durable_file.h"
#include "support/geometry_check.h"
#include "support/recording_rig.h"
#include "support/screenshots.h"
#include "models/recording/audio_place.h"
#include "ui/views/recording/session_recording/session_recording_compact.h"
#include "ui/views/recording/session_recording/recording_parts.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/desktop_waveform.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QTest>
#include <QVBoxLayout>

using testing_support::RecordingRig;
using testing_support::spinUntil;

namespace {

// The recording page inside a shell area with or without its sidebar.
struct Screen {
    // The sidebar flag is set before the view exists, so the view comes up in the right layout at
    // once. The rig makes the model; `rig.shown` keeps a plain pointer to it before `release()`
    // gives it up to the view, after which `rig.model` is empty. Building the screen does not
    // start the session: a test calls `start` for that.
    explicit Screen(RecordingRig &rig, SessionRecordingViewModel::Args args = {}, bool sidebar = false,
                    QSize size = QSize(420, 800))
    {
        scope = std::make_unique<DesktopShellScope>();
        scope->setHasSidebar(sidebar);
        auto *layout = new QVBoxLayout(scope.get());
        layout->setContentsMargins(0, 0, 0, 0);
        rig.make(std::move(args));
        rig.shown = rig.model.get();
        view = new SessionRecordingView(rig.model.release(), false);
        layout->addWidget(view);
        testing_support::showScreen(scope.get(), size);
    }
    // Deleting the scope deletes the view laid out inside it. Deletions put off with `deleteLater`
    // wait for an event loop, so they are flushed here by hand, while the rig they may still refer
    // to is alive. This is why the tests declare the rig before the screen: locals are destroyed
    // in reverse order.
    ~Screen()
    {
        scope.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the model through the view, so the reference is good only while `scope` lives.
    SessionRecordingViewModel &model() const { return *view->model(); }
    // Searches the current layout and not the whole view, because both layouts use some of the
    // same names, such as "recording-elapsed". Gives null when there is no layout, or when no
    // child has both that name and type `T`. A pointer got before a layout switch belongs to the
    // old layout.
    template<typename T>
    T *part(const char *name) const
    {
        QWidget *layout = view->currentLayout();
        return layout ? layout->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Runs the model's asynchronous start to its end through the rig, so the session id can be
    // read on return if the start succeeded.
    void start(RecordingRig &rig) { rig.upload.finish(model().start()); }
    // Two passes: handling the first round of events can queue more, such as a repaint or a layout
    // request after a model change, and the second round picks those up.
    void settle() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A top-level widget with no parent, so this pointer is what owns the whole tree.
    std::unique_ptr<DesktopShellScope> scope;
    // Not owned: it is a child of `scope` and dies with it.
    SessionRecordingView *view = nullptr;
};

// A manual session of a patient of the demo practice.
SessionRecordingViewModel::Args manualSession()
{
    // Only the patient is set. The mode, the booking and the file path keep their defaults, which
    // gives a microphone session.
    SessionRecordingViewModel::Args manual;
    manual.pacienteId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");
    manual.pacienteNombre = QStringLiteral("Martín Pereira");
    return manual;
}

} // namespace

// Tests that need a page build their own rig and screen, so no session state passes from one to
// the next. What they do share is process-wide: the loaded fonts, the palette and the disk fault
// hook.
class TestSessionRecordingView : public QObject
{
    Q_OBJECT

private slots:
    // Icon outlines are cached on first paint: the bundled faces come first.
    void initTestCase() { AppFonts::loadAll(); }

    // Turns the sidebar on and off in the middle of a recording. The view must swap its layout
    // around the same model: a second model would lose the capture and show a clock back at zero
    // instead of 00:03.
    void switchingLayoutsKeepsTheModel()
    {
        RecordingRig rig;
        Screen screen(rig);
        // The address is kept to be compared after the switch; equal contents would not prove that
        // it is the same object.
        SessionRecordingViewModel *model = &screen.model();
        QCOMPARE(screen.view->layout(), SessionRecordingView::Layout::compact);
        screen.start(rig);
        rig.feed(3);
        screen.scope->setHasSidebar(true);
        screen.settle();
        QCOMPARE(screen.view->layout(), SessionRecordingView::Layout::desktop);
        QCOMPARE(screen.view->model(), model);
        QCOMPARE(screen.part<TextLine>("recording-elapsed")->text(), QStringLiteral("00:03"));
        screen.scope->setHasSidebar(false);
        screen.settle();
        QCOMPARE(screen.view->layout(), SessionRecordingView::Layout::compact);
        QVERIFY(model->isCapturing());
        QCOMPARE(screen.part<TextLine>("recording-elapsed")->text(), QStringLiteral("00:03"));
    }

    // Follows the two buttons through the states of a session: no session, session without a live
    // microphone, live, paused. Finishing is allowed one step earlier than pausing.
    void buttonsFollowTheModel()
    {
        RecordingRig rig;
        Screen screen(rig);
        // Before the session exists both are disabled.
        QVERIFY(screen.part<AppButton>("recording-pause")->looksDisabled());
        QVERIFY(screen.part<AppButton>("recording-finish")->looksDisabled());
        screen.start(rig);
        QVERIFY(!screen.part<AppButton>("recording-finish")->looksDisabled());
        // The pause waits for a live microphone.
        QVERIFY(screen.part<AppButton>("recording-pause")->looksDisabled());
        // One block of 0.02 s is enough to make the microphone count as live, and too short to
        // move the clock by a second.
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        QVERIFY(spinUntil([&] { return !screen.part<AppButton>("recording-pause")->looksDisabled(); }));
        QCOMPARE(screen.part<TextLine>("recording-status")->text(), QStringLiteral("TRANSCRIBIENDO"));
        // The tap only asks for the pause, which completes asynchronously. The test therefore
        // drives the rig until the model is paused, and settles before reading the new label.
        QVERIFY(screen.part<AppButton>("recording-pause")->tap());
        QVERIFY(rig.upload.drive([&] { return screen.model().isPaused(); }));
        screen.settle();
        QCOMPARE(screen.part<AppButton>("recording-pause")->params().label, QStringLiteral("Reanudar"));
        QCOMPARE(screen.part<TextLine>("recording-status")->text(), QStringLiteral("EN PAUSA"));
    }

    // The keys must obey the same conditions as the buttons, so they are pressed both before the
    // session starts, when nothing may happen, and while it is live.
    void desktopShortcutsUseTheGuardedActions()
    {
        RecordingRig rig;
        Screen screen(rig, {}, true, QSize(1280, 860));
        QCOMPARE(screen.view->layout(), SessionRecordingView::Layout::desktop);
        auto *desktop = screen.view->desktop();
        desktop->setFocus();
        // Nothing started: Space and Ctrl+Enter do nothing.
        QTest::keyClick(desktop, Qt::Key_Space);
        QTest::keyClick(desktop, Qt::Key_Return, Qt::ControlModifier);
        screen.settle();
        QVERIFY(!screen.model().isPaused());
        QVERIFY(!screen.model().isFinishing());
        screen.start(rig);
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        QVERIFY(spinUntil([&] { return screen.model().canTogglePause(); }));
        desktop->setFocus();
        QTest::keyClick(desktop, Qt::Key_Space);
        QVERIFY(spinUntil([&] { return screen.model().isPaused(); }));
        QTest::keyClick(desktop, Qt::Key_Space);
        QVERIFY(spinUntil([&] { return !screen.model().isPaused(); }));
        // Ctrl+keypad Enter finishes (a recording long enough to transcribe), and the note follows.
        rig.feed(2);
        // Qt tells the two keys apart: `Key_Return` is the main one, pressed above, and
        // `Key_Enter` is the keypad's. The keypad key also carries `KeypadModifier`, so a handler
        // that compared the modifiers for exact equality with Ctrl would miss it.
        QTest::keyClick(desktop, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        // Either sign will do: a quick finish may already have opened the next page by the time
        // the condition is first looked at.
        QVERIFY(spinUntil([&] { return screen.model().isFinishing() || !rig.opened.isEmpty(); }));
        QVERIFY(rig.upload.drive([&] { return !rig.opened.isEmpty(); }, 120'000));
    }

    // The session is not started here, so the file path is only a placeholder in the arguments.
    // The pause button and the Space hint have to be hidden on the strength of the arguments
    // alone.
    void immediateProcessingHasNoPause()
    {
        RecordingRig rig;
        SessionRecordingViewModel::Args args;
        args.modo = models::ModoSesion::archivo;
        args.procesarInmediato = true;
        args.wavPath = QStringLiteral("/no/existe.wav");
        Screen screen(rig, args, true, QSize(1280, 860));
        QVERIFY(!screen.part<AppButton>("recording-pause")->isVisible());
        QVERIFY(!screen.part<QWidget>("recording-hint-space")->isVisible());
        auto *desktop = screen.view->desktop();
        desktop->setFocus();
        QTest::keyClick(desktop, Qt::Key_Space);
        screen.settle();
        QVERIFY(!screen.model().isPaused());
    }

    void columnsSideBySideFrom804()
    {
        RecordingRig rig;
        Screen screen(rig, {}, true, QSize(1280, 860));
        DesktopColumns *columns = screen.view->desktop()->columns();
        // The width is passed as a number, so both sides of the limit are tried without resizing
        // the window: 804 is the first width with two columns, 803 still stacks them.
        QVERIFY(columns->sideBySideAt(804));
        QVERIFY(!columns->sideBySideAt(803));
    }

    void desktopWaveformHeightsAndColours()
    {
        // Of 28 levels the first is silence and the other 27 are full scale, so bar 0 shows the
        // minimum height of 5 and bar 27 the maximum of 64.
        QList<double> levels;
        for (int i = 0; i < 28; ++i)
            levels << (i == 0 ? 0.0 : 1.0);
        DesktopWaveform wave({levels, false, 64, 5, 5, 4, std::nullopt, 1.0});
        QCOMPARE(wave.barHeight(0), 5.0);
        QCOMPARE(wave.barHeight(27), 64.0);
        const QColor record = AppPalette::current().record;
        int faded = 0;
        int full = 0;
        for (int i = 0; i < 28; ++i) {
            const QColor c = wave.barColor(i);
            // `rgb()` leaves the alpha out, so this proves that a faded bar has the same hue as a
            // full one and differs only in opacity.
            QCOMPARE(c.rgb(), record.rgb());
            (c.alpha() == 255 ? full : faded)++;
        }
        // The two counts add up to the 28 bars: 4 opaque and 24 faded.
        QCOMPARE(full, 4);
        QCOMPARE(faded, 24);
        // Starts from the current parameters and changes one flag, so the difference in colour can
        // come only from the pause. Paused, old and recent bars alike take the muted colour.
        DesktopWaveform::Params paused = wave.params();
        paused.paused = true;
        wave.setParams(paused);
        for (int i = 0; i < 28; ++i)
            QCOMPARE(wave.barColor(i), AppPalette::current().textMuted);
    }

    void transcribingDots()
    {
        // The arguments are the dot and the phase of the cycle. The expected values fit a delay of
        // 0.2 per dot: dot 0 peaks at 0.5 and dot 1 at 0.7, while dot 2 at 0.4 is where dot 0 is
        // at 0.0, at the lowest opacity of 0.25.
        QCOMPARE(TranscribingBubble::dotOpacity(0, 0.0), 0.25);
        QCOMPARE(TranscribingBubble::dotOpacity(0, 0.5), 1.0);
        QCOMPARE(TranscribingBubble::dotOpacity(1, 0.7), 1.0);
        QCOMPARE(TranscribingBubble::dotOpacity(2, 0.4), 0.25);
    }

    // Three minutes into a recording the live transcript shows the first
    // minutes' turns at their place in the session: never later than the
    // clock, and each minute's turns within its own minute and overlap.
    void liveTranscriptAtMinuteThreeStaysBehindTheClock_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void liveTranscriptAtMinuteThreeStaysBehindTheClock()
    {
        QFETCH(bool, dark);
        // Declared before the screen, so the widgets are built with this theme in place and are
        // gone before it is. Its name goes into the screenshot's file name, which keeps the light
        // and dark runs from overwriting each other.
        testing_support::ScreenTheme theme(dark);
        const SessionRecordingViewModel::Args manual = manualSession();
        RecordingRig rig;
        Screen screen(rig, manual, true, QSize(1280, 860));
        screen.start(rig);
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        // 185 s are three whole minutes and five seconds: enough for three transcribed minutes,
        // with the clock at 03:05.
        for (int i = 0; i < 185; ++i)
            rig.feed(1.0);
        QVERIFY(rig.upload.drive([&] { return screen.model().transcribedCount() >= 3; }, 60'000));
        screen.settle();
        QCOMPARE(screen.part<TextLine>("recording-elapsed")->text(), QStringLiteral("03:05"));
        // These turns are in session time, so they can be compared directly with the clock.
        const QList<models::TurnoDto> turnos = screen.model().liveTurnos();
        QVERIFY(turnos.size() >= 4);
        for (const models::TurnoDto &turno : turnos) {
            QVERIFY2(turno.inicioMs() <= screen.model().elapsedMs(),
                     qPrintable(QStringLiteral("%1 > %2").arg(turno.inicioMs()).arg(screen.model().elapsedMs())));
            QVERIFY(turno.inicioMs() <= turno.finMs());
        }
        // Here the times count from the start of the row's own minute. The limit of 70'000 ms is
        // the minute's 60 s plus 10 s of overlap; in session time, a turn of the third minute
        // would start at about 120'000 and fail.
        for (const LiveMinute &row : screen.model().liveMinutes())
            for (const models::TurnoDto &turno : row.turnos)
                QVERIFY2(turno.inicioMs() >= 0 && turno.finMs() <= 70'000, qPrintable(QString::number(turno.finMs())));
        QVERIFY_GEOMETRY(screen.view);
        QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop-minute-3-" + theme.name())
                     .isEmpty());
    }

    // On a computer whose keyring cannot keep the audio key, the page says
    // before anything is lost that audio left on disk at the end of the run
    // cannot be recovered; with a keyring it says nothing of the kind.
    void withoutAKeyringThePageSaysWhatACrashWouldCost_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("dark");
        QTest::newRow("keyring") << true << false;
        QTest::newRow("no keyring, light") << false << false;
        QTest::newRow("no keyring, dark") << false << true;
    }
    void withoutAKeyringThePageSaysWhatACrashWouldCost()
    {
        QFETCH(bool, keyring);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        RecordingRig rig;
        // Set before the model is made, so the key cannot be read at any point of this session.
        rig.upload.keys.failReads = !keyring;
        SessionRecordingViewModel::Args manual;
        manual.pacienteNombre = QStringLiteral("Martín Pereira");
        Screen screen(rig, manual);
        screen.start(rig);
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        rig.feed(2.0);
        QVERIFY(rig.upload.drive([&] { return screen.model().elapsedMs() >= 2'000; }, 10'000));
        screen.settle();
        // The model gives the notice as an optional: empty with a keyring, filled without one.
        QCOMPARE(screen.model().audioKeyNotice().has_value(), !keyring);
        // The same recording is shown in both layouts. Each has its own notice widget, so the
        // lookup is inside the loop.
        for (const bool sidebar : {false, true}) {
            screen.scope->setHasSidebar(sidebar);
            screen.scope->resize(sidebar ? QSize(1280, 860) : QSize(420, 800));
            screen.settle();
            auto *notice = screen.part<TextLine>("recording-key-notice");
            QVERIFY(notice);
            QCOMPARE(notice->isVisible(), !keyring);
            // The text is there even while the notice is hidden; visibility alone tells the two
            // cases apart.
            QCOMPARE(notice->text(), SessionRecordingViewModel::audioKeyNoticeText());
            // It follows the privacy paragraph, never sits inside it.
            if (!keyring) {
                // Both sides are mapped to the scope's coordinates, since the words may be nested
                // at different depths and their own `y()` values could not be compared.
                const int noticeTop = notice->mapTo(screen.scope.get(), QPoint(0, 0)).y();
                QWidget *privacy = notice->parentWidget();
                // Looks at each visible widget beside or below the notice's parent that paints
                // some text. Its bottom edge may touch the notice's top but not pass it; hidden
                // widgets and those without words are left out.
                for (QWidget *words : privacy->findChildren<QWidget *>())
                    if (words != notice && words->isVisibleTo(privacy) && !PaintedText::of(words).trimmed().isEmpty())
                        QVERIFY2(words->mapTo(screen.scope.get(), QPoint(0, words->height())).y() <= noticeTop,
                                 qPrintable(PaintedText::of(words)));
            }
            QVERIFY_GEOMETRY(screen.view);
            if (!keyring)
                QVERIFY(!testing_support::saveScreenshot(
                             screen.scope.get(), QStringLiteral("recording-%1-no-keyring-%2")
                                                     .arg(sidebar ? "desktop" : "compact", theme.name()))
                             .isEmpty());
        }
    }

    // What the page and its mini window say when the audio cannot reach the
    // server, or the disk will not take it: compact, desktop and mini, light and dark.
    void troublesAreSaidOnEveryLayout_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("dark");
        // Three troubles in two themes give six rows, named like "away-light" or "disk-dark".
        for (const char *trouble : {"away", "refused", "disk"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1-light").arg(QLatin1String(trouble))))
                << QString::fromLatin1(trouble) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1-dark").arg(QLatin1String(trouble))))
                << QString::fromLatin1(trouble) << true;
        }
    }
    // Takes one troubled recording through the compact page, the desktop page and the mini window
    // in turn. The widgets are compared with the model's own texts; the exact wording for an
    // outage and a refusing server is pinned in the view model's tests.
    void troublesAreSaidOnEveryLayout()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QString suffix = QStringLiteral("-") + trouble + QStringLiteral("-") + theme.name();
        const SessionRecordingViewModel::Args manual = manualSession();
        RecordingRig rig;
        Screen screen(rig, manual);
        screen.start(rig);
        const QString id = *screen.model().sesionId();
        QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
        const QString root = rig.upload.rootPath;
        // The trouble begins only after the start and the first block, so the session exists on
        // the server and has its id. The refusal needs that id: its pattern covers the requests
        // under this one session.
        if (trouble == QLatin1String("away"))
            rig.upload.server.goAway();
        else if (trouble == QLatin1String("refused"))
            rig.upload.server.faults().status(QStringLiteral("/api/app/sesiones/%1/*").arg(id).toUtf8(), 500, 1000);
        else
            DurableFile::writeFaultHook() = [root](const QString &path) {
                // Only paths under the rig's own folder get an error; writes elsewhere, such as
                // the screenshots, go through.
                return path.startsWith(root) ? QStringLiteral("No space left on device") : QString();
            };
        // The hook is shared by the whole process, and a failed check returns from the test at
        // once, so a destructor clears it on every way out. Being declared after the screen and
        // the rig, it runs before them, and the page is torn down with the disk working again.
        struct Restore {
            ~Restore() { DurableFile::writeFaultHook() = {}; }
        } restore;
        // 130 s make two whole minutes and the start of a third. With the disk full both must
        // still be transcribed, sent from memory; with the server away or refusing, the wait is
        // for a minute to use up its attempts.
        for (int i = 0; i < 130; ++i)
            rig.feed(1.0);
        if (trouble == QLatin1String("disk"))
            QVERIFY(rig.upload.drive([&] { return screen.model().transcribedCount() == 2; }, 60'000));
        else
            QVERIFY(rig.upload.drive(
                [&] { return screen.model().minutesProgress() == LiveTranscript::Progress::failed; }, 60'000));
        screen.settle();
        // Both notices exist in the layout whatever the trouble; which one is visible says what is
        // wrong.
        auto *upload = screen.part<RecordingNotice>("recording-upload-notice");
        auto *store = screen.part<RecordingNotice>("recording-store-notice");
        QVERIFY(upload && store);
        QCOMPARE(upload->isVisible(), trouble != QLatin1String("disk"));
        QCOMPARE(upload->text(), screen.model().uploadTroubleNotice());
        QCOMPARE(store->isVisible(), trouble == QLatin1String("disk"));
        QCOMPARE(screen.part<TextLine>("recording-minutes-sent")->text(), screen.model().minutesSentLabel());
        // The privacy line says where the audio is: in memory while the disk takes nothing.
        QCOMPARE(screen.part<TextLine>("recording-privacy")->text(),
                 SessionRecordingCompact::privacyText(trouble != QLatin1String("disk")));
        if (trouble == QLatin1String("disk")) {
            QCOMPARE(screen.part<TextLine>("recording-status")->text(), QStringLiteral("GRABANDO EN MEMORIA"));
            // A full disk does not hold back the upload, so the mark shows the minutes as
            // transcribed while the status warns about the memory.
            QCOMPARE(screen.part<MinutesMark>("recording-minutes-mark")->progress(),
                     LiveTranscript::Progress::allTranscribed);
        } else {
            QCOMPARE(screen.part<MinutesMark>("recording-minutes-mark")->progress(), LiveTranscript::Progress::failed);
            auto *retry = screen.part<AppButton>("recording-upload-notice-retry");
            // A refusal can be retried by hand. With the connection gone a retry would achieve
            // nothing, so the button is hidden and the audio goes out when the server is back.
            QCOMPARE(retry->isVisible(), trouble == QLatin1String("refused"));
        }
        QVERIFY_GEOMETRY(screen.view);
        QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-compact" + suffix).isEmpty());
        screen.scope->setHasSidebar(true);
        screen.scope->resize(1280, 860);
        screen.settle();
        // From here on `part` searches the desktop layout, where the privacy line goes by another
        // name: "recording-privacy-text" instead of "recording-privacy".
        QVERIFY(screen.part<RecordingNotice>(trouble == QLatin1String("disk") ? "recording-store-notice"
                                                                              : "recording-upload-notice")
                    ->isVisible());
        QCOMPARE(screen.part<TextLine>("recording-privacy-text")->text(),
                 AudioPlaceTexts::privacyLine(trouble != QLatin1String("disk")));
        QVERIFY_GEOMETRY(screen.view);
        QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop" + suffix).isEmpty());

        // A window without a parent, so nothing else deletes it. It is given the model that the
        // view owns, and so has to go before the screen does.
        auto *mini = new SessionRecordingMini(&screen.model());
        mini->resize(392, 216);
        mini->show();
        screen.settle();
        auto *detail = mini->findChild<TextLine *>(QStringLiteral("recording-mini-detail"));
        QCOMPARE(detail->text(), screen.model().miniStatusDetail());
        // "Audio cifrado" opens the detail line when all is well, so it must not stand there
        // during a trouble.
        QVERIFY(!detail->text().startsWith(QStringLiteral("Audio cifrado")));
        QVERIFY(!testing_support::saveScreenshot(mini, "recording-mini" + suffix).isEmpty());
        delete mini;
        if (trouble == QLatin1String("away"))
            rig.upload.server.comeBack();
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Walks through the states worth a picture, and checks the texts that go with them. Each block
    // has its own rig and screen in its own scope, so one session is torn down before the next
    // begins.
    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QString suffix = QStringLiteral("-") + theme.name();
        const SessionRecordingViewModel::Args manual = manualSession();
        {
            RecordingRig rig;
            Screen screen(rig, manual);
            screen.start(rig);
            QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
            // 130 s put the recording ten seconds into its third minute, which is why the rows
            // below speak of minute 3.
            for (int i = 0; i < 130; ++i)
                rig.feed(1.0);
            QVERIFY(rig.upload.drive([&] { return screen.model().transcribedCount() >= 1; }, 60'000));
            screen.settle();
            QVERIFY_GEOMETRY(screen.view);
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-compact-mic" + suffix).isEmpty());
            auto *bubble = screen.part<TranscribingBubble>("recording-transcribing-bubble");
            QVERIFY(bubble && bubble->isVisible());
            QCOMPARE(bubble->text(), QStringLiteral("Escuchando y Transcribiendo minuto 3"));
            QVERIFY(bubble->animating());
            // Paused, the page says the microphone is not recording: the
            // minute's row stops saying it listens (its dots stop, its bar
            // holds), and the Space hint says what Space does now.
            rig.upload.finish(screen.model().togglePause());
            screen.settle();
            QCOMPARE(screen.part<TextLine>("recording-status")->text(), QStringLiteral("EN PAUSA"));
            QVERIFY(bubble->isVisible());
            QCOMPARE(bubble->text(), QStringLiteral("Minuto 3 en pausa: el micrófono no está grabando"));
            QVERIFY(bubble->still());
            QVERIFY(!bubble->animating());
            // Kept to compare with the desktop row further down: both widgets show the same paused
            // model, so the bar must stand at exactly the same place after the switch.
            const double held = bubble->progress();
            QVERIFY(held > 0.0 && held < 1.0);
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-compact-paused" + suffix).isEmpty());
            screen.scope->setHasSidebar(true);
            screen.scope->resize(1280, 860);
            screen.settle();
            // The desktop layout has its own row under the same name; `bubble` belongs to the
            // compact one and is not used again.
            auto *row = screen.part<TranscribingBubble>("recording-transcribing-bubble");
            auto *hint = screen.part<KeyHint>("recording-hint-space");
            QVERIFY(row && row->isVisible() && hint);
            QCOMPARE(row->text(), QStringLiteral("Minuto 3 en pausa: el micrófono no está grabando"));
            QCOMPARE(row->progress(), held);
            QCOMPARE(hint->params().label, QStringLiteral("reanudar"));
            QVERIFY_GEOMETRY(screen.view);
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop-paused" + suffix).isEmpty());
            // Resumed: listening again, and Space pauses.
            rig.upload.finish(screen.model().togglePause());
            screen.settle();
            // Same widgets as before the resume: the row and the hint must update in place when
            // the model changes.
            QCOMPARE(row->text(), QStringLiteral("Escuchando y transcribiendo el minuto 3"));
            QVERIFY(!row->still());
            QCOMPARE(hint->params().label, QStringLiteral("pausar"));
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop-side" + suffix).isEmpty());
            screen.scope->resize(900, 900);
            screen.settle();
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop-stacked" + suffix).isEmpty());
        }
        {
            // A file played as if live, then the same file processed at once.
            for (const bool immediate : {false, true}) {
                RecordingRig rig;
                SessionRecordingViewModel::Args file;
                file.modo = models::ModoSesion::archivo;
                // A file of 95 s leaves room to take the picture at 70 s, past the first minute
                // and before the end.
                file.wavPath = rig.wavFile(95);
                file.procesarInmediato = immediate;
                file.pacienteNombre = QStringLiteral("Ana Sosa");
                Screen screen(rig, file);
                screen.start(rig);
                QVERIFY2(!screen.model().error(), qPrintable(screen.model().error().value_or(QString())));
                rig.upload.drive([&] { return screen.model().elapsedMs() >= 70'000; }, 75'000);
                screen.settle();
                QVERIFY_GEOMETRY(screen.view);
                const QString name = immediate ? QStringLiteral("recording-compact-immediate")
                                               : QStringLiteral("recording-compact-file");
                QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), name + suffix).isEmpty());
            }
        }
        {
            // The microphone stopped sending: "SIN AUDIO" (the prompt opens over the window).
            RecordingRig rig;
            // The rig is told not to keep the microphone alive. Moving the clock 20 s on after the
            // last audio then looks like a microphone gone silent, and the model reports the
            // capture as failed.
            rig.keepMicAlive = false;
            Screen screen(rig, manual);
            screen.start(rig);
            rig.feed(12);
            rig.upload.clock.advance(20'000);
            QVERIFY(spinUntil([&] { return screen.model().captureFailed(); }));
            screen.settle();
            QCOMPARE(screen.part<TextLine>("recording-status")->text(), QStringLiteral("SIN AUDIO"));
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-compact-failed" + suffix).isEmpty());
            QVERIFY(rig.basicDialog() != nullptr);
            QCOMPARE(rig.dialogText("dialog-title"), QStringLiteral("El micrófono no está enviando audio"));
            // The prompt belongs to the rig's window and not to the page's scope, so the picture
            // is of that window.
            QVERIFY(!testing_support::saveScreenshot(&rig.window, "recording-failed-prompt" + suffix).isEmpty());
        }
        {
            // An online booking: the page says "Online", and behind the
            // microphone prompt the minute's row does not say it listens.
            RecordingRig rig;
            rig.keepMicAlive = false;
            models::ReservationDto::Fields fields;
            fields.id = QStringLiteral("r-online");
            fields.ownerName = QStringLiteral("Valentina Ruiz");
            fields.modality = models::Modality::online;
            SessionRecordingViewModel::Args online;
            // The name and the modality come from the booking alone; no patient field is set in
            // the arguments.
            online.reservation = models::ReservationDto(fields);
            Screen screen(rig, online);
            screen.start(rig);
            QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
            // The microphone has to be live first, so that what follows is the loss of a working
            // one and not a start that got no audio.
            QVERIFY(rig.upload.drive([&] { return screen.model().health() == CaptureHealth::live; }));
            rig.feed(12);
            screen.settle();
            QCOMPARE(screen.part<StatusChip>("recording-modality")->params().label, QStringLiteral("Online"));
            QVERIFY_GEOMETRY(screen.view);
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-compact-online" + suffix).isEmpty());
            screen.scope->setHasSidebar(true);
            screen.scope->resize(1280, 860);
            screen.settle();
            QVERIFY(screen.part<TextLine>("recording-eyebrow")->text().endsWith(QStringLiteral(" · Online")));
            // Nothing more is fed after the 12 s, so driving the rig on is enough to bring the
            // failure. Both conditions are awaited, because the row is to be checked with the
            // prompt already open.
            QVERIFY(rig.upload.drive([&] { return screen.model().captureFailed() && rig.basicDialog(); }, 60'000));
            screen.settle();
            auto *row = screen.part<TranscribingBubble>("recording-transcribing-bubble");
            QVERIFY(row && row->isVisible());
            QCOMPARE(row->text(), QStringLiteral("Minuto 1 sin audio: el micrófono no está enviando audio"));
            QVERIFY(row->still());
            QVERIFY(!row->animating());
            QVERIFY_GEOMETRY(screen.view);
            QVERIFY(!testing_support::saveScreenshot(screen.scope.get(), "recording-desktop-online-failed" + suffix)
                         .isEmpty());
        }
        {
            RecordingRig rig;
            Screen screen(rig, {}, false, QSize(392, 216));
            // Made before the session starts but shown only after 65 s, so it has to pick up the
            // state from the model. The picture is taken five seconds into the second minute.
            auto *mini = new SessionRecordingMini(&screen.model());
            mini->resize(392, 216);
            screen.start(rig);
            QVERIFY(rig.host.sendBlock(testing_support::pcmOf(0.02)));
            for (int i = 0; i < 65; ++i)
                rig.feed(1.0);
            mini->show();
            screen.settle();
            QVERIFY(!testing_support::saveScreenshot(mini, "recording-mini" + suffix).isEmpty());
            delete mini;
        }
    }
};

// Supplies a `main` with the application object and runs the private slots as tests, once per row
// where a matching `_data` slot exists. The include below it is needed because a class with
// `Q_OBJECT` is defined in a .cpp file, so its generated code must be compiled here.
QTEST_MAIN(TestSessionRecordingView)
#include "test_session_recording_view.moc"
