// The home screen offscreen, driven by object name: both layouts at every
// screen size and theme, the two columns' threshold, the error, the manual
// start with Ctrl+R and the compact day's unfolding.
#include "dev_reply.h"
#include "routing/route_arguments.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_state_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/session_launch_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "fakes/fake_secure_store.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "support/upload_rig.h"
#include "support/geometry_check.h"
#include "support/today_rig.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/today/today/today_desktop_layout.h"
#include "ui/views/today/today/today_view.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/today/today_banner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <QWindow>
#include <QVBoxLayout>

using testing_support::spinUntil;
using testing_support::TodayRig;

namespace {

// The home page inside a shell area, with or without its sidebar.
struct TodayScreen {
    // The rig comes up first, then the launch service, then `prepare`, and the view last. Faults
    // and services that `prepare` puts into the locator are therefore in place before TodayView
    // exists; a service swapped in later could miss a view that has already looked it up.
    explicit TodayScreen(qint64 nowUtcMs = TodayRig::kWednesdayMorningMs, std::function<void(TodayRig &)> prepare = {})
        : rig(nowUtcMs)
    {
        // Built on the rig's own dialogs and navigation, so that whatever a start opens can be
        // watched through `rig.app`.
        core::locator().replace<SessionLaunchService>(new SessionLaunchService(
            int(DialogType::startSession), *rig.app.dialogs, *rig.app.navigation));
        if (prepare)
            prepare(rig);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the layout makes `root` its parent, which deletes
        // it. `view` is a plain pointer into that tree.
        view = new TodayView;
        layout->addWidget(view);
    }

    // The predicate is never true, so this runs events until the timeout of 30 ends. The
    // destructor body runs before the members go, so late answers and deferred deletions still
    // meet a living rig and view.
    ~TodayScreen() { spinUntil([] { return false; }, 30); }

    // The sidebar is settled before the window shows, so the first layout already has its real
    // width. 840 is the same limit at which everySize expects the desktop layout: 1280 gets a
    // sidebar, 800 and 420 do not.
    void open(QSize size)
    {
        root.setHasSidebar(size.width() >= 840);
        testing_support::showScreen(&root, size);
    }

    // Waits until the view model is neither loading its content nor busy with anything else. It
    // says that work has ended, not that it went well: a day that failed to load gives true as
    // well. On a timeout it gives false, hence the QVERIFY around its calls.
    bool loaded()
    {
        return spinUntil([this] {
            TodayViewModel *vm = view->viewModel();
            return !vm->busy(TodayViewModel::contentKey()) && !vm->anyBusy();
        });
    }

    // Looks only inside the layout the host shows now, and passes over widgets hidden within it. A
    // null result thus means "not on show", which the tests use to prove absence. A layout may
    // rebuild its widgets, so look them up again rather than keep a pointer across a reload.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        QWidget *current = view->host()->currentView();
        for (T *widget : current->findChildren<T *>(name))
            if (widget->isVisibleTo(current))
                return widget;
        return nullptr;
    }

    // Declared before `root` so that it is destroyed after it: the widgets go first, while the
    // services they use still exist.
    TodayRig rig;
    DesktopShellScope root;
    TodayView *view = nullptr;
};

// A conversation of the chat store with `unread` messages not yet read.
core::Json conversation(const char *id, int unread)
{
    // The other ids derive from `id`: "c-1" gives the reservation "r-c-1" and the user "u-c-1".
    // Calls with different ids therefore describe separate conversations, whose unread counts add
    // up.
    core::Json c = core::Json::object();
    c["id"] = id;
    c["reservationId"] = std::string("r-") + id;
    c["counterpartUserId"] = std::string("u-") + id;
    c["counterpartName"] = "Julieta Sosa";
    c["lastMessagePreview"] = "¿Podemos pasar el turno al jueves?";
    c["lastMessageAt"] = "2026-03-11T12:40:00Z";
    c["unreadCount"] = unread;
    c["reservationStart"] = "2026-03-12T13:00:00Z";
    c["reservationEnd"] = "2026-03-12T13:50:00Z";
    c["viewerIsProfessional"] = true;
    return c;
}

// The PUTs to a patient that record the consent.
int consentCalls(TodayRig &rig, const QString &pacienteId)
{
    // Each request adds 0 or 1. A read, a PUT without a JSON body and a PUT whose consent is
    // missing or false add nothing, so an ordinary edit of the patient is not mistaken for
    // consent.
    int calls = 0;
    for (const DevRequest &request : rig.server().requestsTo("/api/app/pacientes/" + pacienteId.toUtf8()))
        calls += request.method == "PUT" && request.json && request.json->value("consentimientoNotas", false);
    return calls;
}

// 2026-03-12 02:50 UTC: 23:50 in Montevideo, the day's sessions all over.
constexpr qint64 kLateEveningMs = TodayRig::kWednesdayMorningMs + (13 * 60 + 50) * 60'000LL;

// This morning's recording of a row of the day (one not next), its note a
// draft that the stand-in will not give: the recording's id.
QString recordARowWhoseNoteFails(TodayRig &rig)
{
    // Works in three steps: load the day to choose a row and a draft, add a copy of that draft to
    // the server as the row's recording, then spoil the answer for its note. It returns an empty
    // string when the day offers no fitting row or draft, and callers must check for that.
    QString reservationId;
    QString draftId;
    {
        // A throwaway view model with its own scope, gone before the server's data changes. Only
        // the two ids leave the block.
        TodayViewModel day;
        testing_support::runSync(day.load());
        // The isEmpty() test makes the first fitting row win. A row that already has a recording
        // is passed over, and so is the next session, which the screen shows on its own card.
        for (const models::TodaySession &row : day.sessions())
            if (row.reservation && !row.sesionId && row.status != models::TodaySessionStatus::next && reservationId.isEmpty())
                reservationId = row.reservation->id();
        if (day.notesToReview().isEmpty())
            return {};
        draftId = day.notesToReview().first().sesionId;
    }
    const DevSesion *draft = rig.server().sessions().find(draftId);
    if (reservationId.isEmpty() || !draft)
        return {};
    // A copy, so the draft it comes from keeps its own session and still counts as a note to
    // review.
    DevSesion recorded = *draft;
    // Cleared so as not to share the draft's id; the new one is read from what add() returns.
    recorded.id.clear();
    recorded.reservationId = reservationId;
    // Two hours before the rig's time and 50 minutes long. With the rig at 13:00 UTC it runs from
    // 11:00 to 11:50 UTC, so it is over well before the test's present moment.
    recorded.iniciadaMs = rig.time().nowUtcMs() - 2 * 3'600'000LL;
    recorded.finalizadaMs = *recorded.iniciadaMs + 50 * 60'000LL;
    recorded.creadaMs = *recorded.iniciadaMs;
    recorded.estadoTranscripcion = 3;
    recorded.esPrueba = false;
    recorded.cerradaAutomaticamente = false;
    recorded.avisoCierreVisto = true;
    const QString id = rig.server().sessions().add(recorded).id;
    // Status 200 with JSON cut off in the middle: the request itself succeeds and reading the body
    // is what fails. The count of 20 keeps the failure going if the note is asked for again during
    // the test.
    rig.faults().answerNext("/api/app/nota-clinica/" + id.toUtf8(),
                            DevReply::text(200, "{\"estado\": ", "application/json"), 20);
    return id;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first supplies the
// rows for its namesake. Each test builds its own TodayScreen, so the server's data, the faults
// and the widgets start afresh for each row.
class TestTodayView : public QObject
{
    Q_OBJECT

private slots:
    // The shared helper has to add the columns `size` and `dark`, which the test fetches by name.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the screen, so the theme is set when the widgets are built and is left
        // only after they are destroyed.
        testing_support::ScreenTheme theme(dark);
        TodayScreen s;
        s.open(size);
        QVERIFY(s.loaded());
        QCOMPARE(s.view->host()->showsDesktop(), size.width() >= 840);
        // Retried, because loaded() watches the view model and the widgets may follow a few event
        // turns later.
        QTRY_VERIFY(s.find(QStringLiteral("today-next-session")) != nullptr);
        if (!s.view->host()->showsDesktop()) {
            // Unfolded, so the picture shows the day's rows.
            s.view->viewModel()->toggleDay();
            QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        }
        // Nested layouts settle one level per turn after the last answer.
        testing_support::waitForSoundGeometry(&s.root, 10000);
        QVERIFY_GEOMETRY(&s.root);
        QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(s.view);
        // The file name carries size and theme, so rows do not overwrite each other's pictures. An
        // empty result fails the test.
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today"), size, dark))
                     .isEmpty());
    }

    // One note of the day that cannot be read, in both layouts and themes:
    // the day shows, that row alone says "No se pudo leer la nota" with its
    // "Reintentar" (never "Nota lista"), and nothing else fails.
    void oneUnreadNoteShowsOnItsRowOnly_data()
    {
        // Two sizes by two themes make four rows, each named like the picture it saves.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("today-note-unread"), size, dark)))
                    << size << dark;
    }

    void oneUnreadNoteShowsOnItsRowOnly()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QString failing;
        // The recording is added and its note spoiled inside the constructor, before the view
        // exists, so the first load already meets the bad answer. `failing` is captured by
        // reference and declared earlier, so it outlives the lambda.
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&failing](TodayRig &rig) { failing = recordARowWhoseNoteFails(rig); });
        QVERIFY(!failing.isEmpty());
        s.open(size);
        QVERIFY(s.loaded());
        TodayViewModel *vm = s.view->viewModel();
        QVERIFY(!vm->pageLoadFailed());
        // Compared as a whole set: a second unread note would fail here just as a missing one
        // would.
        QCOMPARE(vm->unreadNotes(), QSet<QString>{failing});
        // The compact layout keeps the day folded at first, so its rows, and the retry button on
        // one of them, must be unfolded before the search.
        if (!s.view->host()->showsDesktop()) {
            vm->toggleDay();
            QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        }
        QTRY_VERIFY(s.find(QStringLiteral("today-session-retry")) != nullptr);
        // Counted with findChildren and not find(), so a hidden retry button on another row would
        // be counted too.
        QCOMPARE(s.view->host()->currentView()->findChildren<AppButton *>(QStringLiteral("today-session-retry")).size(), 1);
        QVERIFY(s.find(QStringLiteral("today-next-session")) != nullptr);
        QVERIFY(s.find(QStringLiteral("today-error")) == nullptr);
        testing_support::waitForSoundGeometry(&s.root, 10000);
        QVERIFY_GEOMETRY(&s.root);
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today-note-unread"), size, dark))
                     .isEmpty());
    }

    void theColumnsStandSideBySideFrom824()
    {
        TodayScreen s;
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        // The cast also proves that the host shows the desktop layout; on the compact one it would
        // give null.
        auto *desktop = qobject_cast<TodayDesktopLayout *>(s.view->host()->currentView());
        QVERIFY(desktop);
        // Asks the columns about a given width without resizing the window, so both sides of the
        // threshold are tested exactly, free of margins and the sidebar.
        QVERIFY(!desktop->columns()->sideBySideAt(823));
        QVERIFY(desktop->columns()->sideBySideAt(824));
        // At 1280 they stand side by side, the main column wider (9 to 5).
        QWidget *main = desktop->columns()->first();
        QWidget *attention = desktop->columns()->second();
        // Equal tops mean side by side, since stacked columns would have different ones. It is
        // retried because the layout may still be settling.
        QTRY_VERIFY(main->y() == attention->y());
        QVERIFY(main->width() > attention->width());
        // 9 / 5 is 1.8, and the tolerance accepts ratios between 1.7 and 1.9 to allow for whole
        // pixels: 700 to 400 gives 1.75 and passes. The cast to double matters, as integer
        // division would turn that into 1.
        QVERIFY(std::abs(double(main->width()) / attention->width() - 9.0 / 5.0) < 0.1);
    }

    void aFailedDayShowsOnlyItsMessage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(420, 800);
    }

    void aFailedDayShowsOnlyItsMessage()
    {
        QFETCH(QSize, size);
        TodayScreen s;
        // Set before the window is shown, so the day's request meets the 500. The other paths
        // answer as usual, which leaves the missing day as the one cause of the message.
        s.rig.faults().status("/api/app/reservation", 500);
        s.open(size);
        // True here although the day failed: the view model has merely stopped being busy.
        QVERIFY(s.loaded());
        // Looked up again on each try: a slow machine builds the message later.
        TextLine *error = nullptr;
        QTRY_VERIFY((error = s.find<TextLine>(QStringLiteral("today-error-message"))) != nullptr);
        QCOMPARE(error->text(), QStringLiteral("No se pudo cargar el día."));
        // The desktop keeps its header inside the placeholder: there the day's columns go.
        QCOMPARE(s.find(s.view->host()->showsDesktop() ? QStringLiteral("today-columns") : QStringLiteral("today-loading")),
                 nullptr);
        // The page's frame must remain while the next session is gone, so a failure neither
        // empties the screen nor leaves a session card standing beside the message.
        QCOMPARE(s.find(QStringLiteral("today-next-session")), nullptr);
        QVERIFY(s.find(QStringLiteral("today-shell")) != nullptr);
    }

    // The back-end goes away with a session's audio still to send: the day
    // cannot load, and the page still says why and what happens to the audio
    // (the day's columns and the other banners stay away).
    void aDayThatFailsInAnOutageStillSaysWhereTheAudioIs()
    {
        // The folder, the key store and the queue pointer come before the screen, so they are
        // destroyed after it. The audio store keeps a path into the folder and a function
        // returning the address of `keys`, and both must last as long as the services do.
        QTemporaryDir folder;
        FakeSecureStore keys;
        TramoUploadQueueService *queue = nullptr;
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&](TodayRig &rig) {
            SessionAudioStore::Options options;
            options.rootPath = folder.filePath(QStringLiteral("session_uploads"));
            options.secureStore = [&keys] { return &keys; };
            options.clock = &rig.time();
            // The same store goes to the locator and to the queue below. With two stores the page
            // and the queue could disagree about which audio is waiting.
            auto *store = new SessionAudioStore(options);
            core::locator().replace<SessionAudioStore>(store);
            TramoUploadQueueService::Collaborators c;
            c.api = rig.sesiones;
            c.store = store;
            c.scheduler = &rig.time();
            // The queue takes its waiting and its time from the rig, the same source the store's
            // clock uses.
            c.clock = &rig.time();
            queue = new TramoUploadQueueService(std::move(c));
            core::locator().replace<TramoUploadQueueService>(queue);
            // The session is created on the server while it still answers. Its id then ties
            // together the stored audio, the faulty path and the upload.
            const QString id = testing_support::runSync(
                rig.sesiones->create(std::nullopt, QStringLiteral("p-ana"), QStringLiteral("Ana Sosa"), false, false)).id();
            // The session has to be begun in the store before a chunk is written to it. It carries
            // the same patient as the one created on the server.
            testing_support::runSync(store->beginSession(id, QStringLiteral("p-ana"), QStringLiteral("Ana Sosa"),
                                                         std::nullopt, false, false, false,
                                                         QDateTime::fromMSecsSinceEpoch(TodayRig::kWednesdayMorningMs, Qt::UTC)));
            // One second of sound, in line with the range from 0 to 1000 ms given both to
            // writeChunk and to the upload below.
            const QByteArray wav = testing_support::wavOf(testing_support::pcmOf(1.0, true));
            testing_support::runSync(store->writeChunk(id, 0, 0, 1000, true, wav));
            // Every request of the day and of the audio meets a closed connection.
            rig.faults().drop(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8(), 100);
            // Dropped connections and not error statuses: the queue must conclude that it is
            // offline, which an answer from the server would contradict. The counts leave room for
            // repeated tries.
            rig.faults().drop("/api/app/reservation", 10);
            TramoUpload tramo;
            tramo.indice = 0;
            // The path comes from the store once the chunk is written, so the queue sends the very
            // file the store holds.
            tramo.path = testing_support::runSync(store->chunkFile(id, 0));
            tramo.audioInicioMs = 0;
            tramo.audioFinMs = 1000;
            tramo.tieneVoz = true;
            // The queue is bound to the session before the chunk is handed over, because the
            // upload itself carries no session id.
            queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Ana Sosa"));
            queue->enqueue(tramo);
            // Waits for the queue to notice the outage before the view is built, so the page opens
            // into a known state instead of racing the first failed upload.
            QVERIFY(spinUntil([queue] { return queue->uploadTrouble() == UploadTrouble::offline; }));
        });
        QVERIFY(queue);
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        TextLine *error = nullptr;
        QTRY_VERIFY((error = s.find<TextLine>(QStringLiteral("today-error-message"))) != nullptr);
        QCOMPARE(error->text(), QStringLiteral("No se pudo cargar el día."));
        auto *banner = s.find<TodayBanner>(QStringLiteral("today-pending-uploads-banner"));
        QVERIFY(banner);
        // The whole sentence is compared: the reason, what becomes of the audio and the count. The
        // count is 1 because a single session has audio waiting.
        QCOMPARE(banner->shownText(),
                 QStringLiteral("Sin conexión con Halvora. El audio de las sesiones está guardado en esta compu y se "
                                "envía solo cuando vuelva la conexión. · 1 sesión pendiente de procesar"));
        QCOMPARE(s.find(QStringLiteral("today-columns")), nullptr);
        QCOMPARE(s.find(QStringLiteral("today-low-credits-banner")), nullptr);
        // The two widgets may have different parents, so both positions are mapped into the view
        // before comparing. The smaller y is higher up: the error stands above the banner.
        QVERIFY(error->mapTo(s.view, QPoint()).y() < banner->mapTo(s.view, QPoint()).y());
        testing_support::saveScreenshot(s.view, QStringLiteral("today-failed-day-offline-audio"));
    }

    // While the day loads the whole desktop column, the greeting included, is
    // under the placeholder; "Nuevo paciente" and the bell stay shown and live.
    void theDesktopColumnLoadsUnderThePlaceholderButItsTwoActions_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theDesktopColumnLoadsUnderThePlaceholderButItsTwoActions()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QList<QString> opened;
        // The held request never gets its answer, which keeps the page loading for the length of
        // the test. That is why loaded() is not called here: it would wait until its timeout.
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&opened](TodayRig &rig) {
            rig.faults().hold("/api/app/reservation");
            rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
            // Notes the path of each page asked for and builds none, so the test sees where a
            // click leads without creating the real page.
            rig.app.pages = [&opened](const QString &path, const QVariant &) -> QWidget * {
                opened.append(path);
                return nullptr;
            };
        });
        const QSize size(1280, 800);
        s.open(size);
        auto *skeleton = s.find<AppSkeleton>(QStringLiteral("today-loading"));
        QVERIFY(skeleton);
        QTRY_VERIFY(skeleton->isLoading());
        auto *header = s.find<DesktopPageHeader>(QStringLiteral("today-shell"));
        // The header must lie inside the placeholder, otherwise the greeting could not be covered
        // by it.
        QVERIFY(header && skeleton->isAncestorOf(header));
        // Gives the layout time to settle, since the shapes are read once and compared with widget
        // positions afterwards.
        QTest::qWait(50);
        const QPainterPath shapes = skeleton->placeholderShapes();
        TextLine *greeting = header->titleLine();
        // Tests a point 4 px from the greeting's left edge at half its height. Near the start
        // there is text even when the greeting is short, while the middle of a wide line could be
        // blank.
        QVERIFY(shapes.contains(QPointF(greeting->mapTo(skeleton, QPoint(4, greeting->height() / 2)))));
        auto *nuevo = s.find<AppButton>(QStringLiteral("today-new-patient"));
        QWidget *bell = s.find(QStringLiteral("today-bell"));
        QVERIFY(nuevo && bell);
        // For the two actions the centre must lie outside the covered shapes. Points are mapped to
        // the placeholder first, because the shapes use its coordinates.
        QVERIFY(!shapes.contains(QPointF(nuevo->mapTo(skeleton, nuevo->rect().center()))));
        QVERIFY(!shapes.contains(QPointF(bell->mapTo(skeleton, bell->rect().center()))));
        QVERIFY_GEOMETRY(&s.root);
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today-loading"), size, dark))
                     .isEmpty());
        // A click through the window reaches the action past the placeholder.
        QTest::mouseClick(s.root.windowHandle(), Qt::LeftButton, {}, nuevo->mapTo(&s.root, nuevo->rect().center()));
        QTRY_VERIFY(opened.contains(QStringLiteral("/nuevo-paciente-view")));
        // Lets go of the held request before the screen is destroyed.
        s.rig.server().dropHeld();
    }

    void withNothingAheadTheManualStartAndCtrlROpenTheStartDialog()
    {
        // 13 h 50 min after the rig's morning of 13:00 UTC. The UTC date has already moved to the
        // 12th while in Montevideo it is still the 11th, so the day shown must follow local time.
        TodayScreen s(kLateEveningMs);
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("today-manual-card")) != nullptr);
        QCOMPARE(s.find(QStringLiteral("today-next-session")), nullptr);
        QVERIFY(!s.view->viewModel()->nextSession());
        // The title speaks of finished sessions, so it is checked only when the day had some.
        if (!s.view->viewModel()->sessions().isEmpty())
            QCOMPARE(s.view->viewModel()->dayTitle(), QStringLiteral("Terminaste las sesiones de hoy"));
        // The page holds the keyboard focus: Ctrl+R needs no click.
        QWidget *desktop = s.view->host()->currentView();
        // Focus may sit on the layout itself or on a widget inside it; either lets the shortcut
        // work.
        QTRY_VERIFY(desktop->hasFocus() || desktop->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : desktop, Qt::Key_R,
                        Qt::ControlModifier);
        // Searched in the overlay, because find() looks only inside the page's current layout and
        // would miss a dialog.
        QTRY_VERIFY(!s.rig.app.overlay->findChildren<QWidget *>(QStringLiteral("start-session-dialog")).isEmpty());
    }

    void theChatBadgeCountsUpTo99()
    {
        // Declared before the screen and so destroyed after it: the chat store keeps working with
        // this API object, which it receives by reference.
        std::unique_ptr<ChatApiService> chatApi;
        ChatStateService *store = nullptr;
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&chatApi, &store](TodayRig &rig) {
            // The user id is read through the pointer at each call, so the API follows the
            // signed-in user instead of a value fixed here. The pointer is copied into the lambda,
            // which may outlive this one.
            AuthService *auth = rig.app.auth;
            chatApi = std::make_unique<ChatApiService>(core::locator().get<ApiService>(), [auth] { return auth->userId(); });
            store = new ChatStateService(*chatApi, rig.time(), rig.time());
            core::locator().replace<ChatStateService>(store);
        });
        // Applied before the page opens, so the card's first state is already the highest count
        // shown in full.
        store->applyConversation(conversation("c-1", 99));
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("today-chat")) != nullptr);
        // Finds the badge anew on each call, so QTRY_COMPARE can poll it while it is being built.
        // A missing badge reads as an empty string and not as a crash.
        const auto badgeText = [&s]() -> QString {
            QWidget *badge = s.find(QStringLiteral("today-chat-badge"));
            TextLine *text = badge ? badge->findChild<TextLine *>() : nullptr;
            return text ? text->text() : QString();
        };
        QTRY_COMPARE(badgeText(), QStringLiteral("99"));
        // Kept to compare addresses below: the same pointer proves that the card was updated in
        // place and not rebuilt.
        QWidget *card = s.find(QStringLiteral("today-chat"));
        // One more across conversations: 100 reads "99+", on the same card.
        store->applyConversation(conversation("c-2", 1));
        QTRY_COMPARE(badgeText(), QStringLiteral("99+"));
        QCOMPARE(s.find(QStringLiteral("today-chat")), card);
        store->applyConversation(conversation("c-3", 400));
        // 99 + 1 + 400 = 500. The view model keeps the true total, and the cap at "99+" belongs to
        // the badge alone.
        QTRY_COMPARE(s.view->viewModel()->unreadChatCount(), 500);
        QCOMPARE(badgeText(), QStringLiteral("99+"));
    }

    // The unread chats card names who wrote beside each message at every
    // desktop width, never only the initials (pictures: today-chat-card-...).
    void theUnreadChatsCardNamesWhoWrote_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Both widths are above 840 and so show the desktop layout; 1040 is the tighter one, where
        // a name is squeezed first.
        for (const QSize size : {QSize(1040, 800), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("today-chat-card"), size, dark)))
                    << size << dark;
    }

    void theUnreadChatsCardNamesWhoWrote()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        std::unique_ptr<ChatApiService> chatApi;
        ChatStateService *store = nullptr;
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&chatApi, &store](TodayRig &rig) {
            AuthService *auth = rig.app.auth;
            chatApi = std::make_unique<ChatApiService>(core::locator().get<ApiService>(), [auth] { return auth->userId(); });
            store = new ChatStateService(*chatApi, rig.time(), rig.time());
            core::locator().replace<ChatStateService>(store);
        });
        // A long name with a long message, the pair that competes hardest for the width of the
        // line.
        core::Json second = conversation("c-2", 2);
        second["counterpartName"] = "Maximiliano Echeverría";
        second["lastMessagePreview"] = "Te mando el comprobante de la transferencia apenas pueda, ¿está bien?";
        store->applyConversation(conversation("c-1", 1));
        store->applyConversation(second);
        s.open(size);
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("today-chat")) != nullptr);
        // The result is left aside on purpose: if the layout never settles, the check on the next
        // line fails and reports what is wrong.
        spinUntil([&] { return testing_support::checkGeometry(&s.root).isEmpty(); }, 10000);
        QVERIFY_GEOMETRY(&s.root);
        QWidget *card = s.find(QStringLiteral("today-chat"));
        for (const QString &first : {QStringLiteral("Julieta"), QStringLiteral("Maximiliano")}) {
            TextLine *name = nullptr;
            // The line must equal the first name exactly, "Julieta" out of "Julieta Sosa", so
            // initials or the message text cannot match.
            for (TextLine *line : card->findChildren<TextLine *>())
                if (line->isVisible() && line->text() == first)
                    name = line;
            QVERIFY2(name, qPrintable(first));
            // At least a few letters of it, never a name cut to nothing.
            QVERIFY2(name->width() >= int(TextLine::advance(first.left(3), name->style())),
                     qPrintable(QStringLiteral("%1 is %2 px wide").arg(first).arg(name->width())));
        }
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today-chat-card"), size, dark))
                     .isEmpty());
    }

    void theConsentGateFromEitherScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(420, 800);
    }

    void theConsentGateFromEitherScreen()
    {
        QFETCH(QSize, size);
        QList<QPair<QString, QVariant>> opened;
        // Keeps the arguments next to the path, since the test must also see which session and
        // patient the recording page would receive.
        TodayScreen s(TodayRig::kWednesdayMorningMs, [&opened](TodayRig &rig) {
            rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
            rig.app.pages = [&opened](const QString &path, const QVariant &arguments) -> QWidget * {
                opened.append({path, arguments});
                return nullptr;
            };
        });
        s.open(size);
        QVERIFY(s.loaded());
        TodayViewModel *vm = s.view->viewModel();
        QVERIFY(vm->nextSession());
        const QString pacienteId = vm->nextSession()->pacienteId.value_or(QString());
        QVERIFY(!pacienteId.isEmpty());
        // A copy of the patient is changed and written back to the server. The view model knows
        // nothing of it until the refresh below, and the later check of its own patient confirms
        // that the change arrived.
        std::optional<DevPaciente> stored = s.rig.server().store().pacienteById(pacienteId);
        QVERIFY(stored);
        stored->consentimientoNotas = false;
        QVERIFY(s.rig.server().store().updatePaciente(*stored));
        testing_support::runSync(vm->refresh());
        QVERIFY(s.loaded());
        QVERIFY(!vm->nextPatient()->consentimientoNotas());
        QTRY_VERIFY(s.find<AppButton>(QStringLiteral("today-start-session")) != nullptr);

        // Cancelled: nothing recorded, nothing opened.
        QVERIFY(s.find<AppButton>(QStringLiteral("today-start-session"))->tap());
        QVERIFY(s.rig.answerConsent(false));
        // Time for a wrong navigation or request to show up; checking at once would pass before
        // either could happen.
        QTest::qWait(50);
        QVERIFY(opened.isEmpty());
        QCOMPARE(consentCalls(s.rig, pacienteId), 0);

        // Confirmed: recorded once, then the microphone recording of the next session.
        QVERIFY(s.find<AppButton>(QStringLiteral("today-start-session"))->tap());
        QVERIFY(s.rig.answerConsent(true));
        QTRY_VERIFY(!opened.isEmpty());
        // Exactly one, counted since the start of the test, so it also confirms that the cancelled
        // try recorded nothing.
        QCOMPARE(consentCalls(s.rig, pacienteId), 1);
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
        const auto *arguments = routeArgumentsIn<SessionRecordingViewArguments>(opened.last().second);
        QVERIFY(arguments);
        QVERIFY(arguments->modo() == models::ModoSesion::microfono);
        QCOMPARE(arguments->pacienteId(), std::optional<QString>(pacienteId));
        QCOMPARE(arguments->pacienteNombre(), std::optional<QString>(vm->nextPatientName()));
        // The page receives the reservation of the next session itself, along with the patient's
        // id and name.
        QCOMPARE(arguments->reservation(), vm->nextSession()->reservation);
        // Back to the home page for the second start. The list is emptied after that, so the next
        // wait cannot be satisfied by an entry from before.
        s.rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        opened.clear();

        // A next session without a patient id: straight to the recording, no request.
        QList<models::ReservationDto> day;
        // Built from the current next reservation, so it keeps its time and stays next; the
        // patient id is the one thing taken out.
        models::ReservationDto::Fields f = vm->nextSession()->reservation->fields();
        f.pacienteId.reset();
        day.append(models::ReservationDto(f));
        // Puts the day straight into the view model, without the server, whose data still has the
        // patient id.
        vm->applyDay(day, {}, {}, ClinicTime::nowUtc());
        QVERIFY(vm->nextSession());
        // Counted just before the tap. The same number afterwards shows that starting sent
        // nothing, neither a consent nor a read of the patient.
        const int requests = int(s.rig.server().requests().size());
        QTRY_VERIFY(s.find<AppButton>(QStringLiteral("today-start-session")) != nullptr);
        QVERIFY(s.find<AppButton>(QStringLiteral("today-start-session"))->tap());
        QTRY_VERIFY(!opened.isEmpty());
        QCOMPARE(s.rig.openDialog(QStringLiteral("consent-warning-dialog")), nullptr);
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
        QCOMPARE(int(s.rig.server().requests().size()), requests);
    }

    // The record button stands centred above the tabs, clear of the page's
    // right-hand chips and links.
    void theRecordButtonStandsCentredAboveTheTabs_data()
    {
        // Both widths are under 840, so the compact layout with its bottom tabs is shown; 800 is
        // near its widest.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("420") << 420 << false;
        QTest::newRow("800-light") << 800 << false;
        QTest::newRow("800-dark") << 800 << true;
    }
    void theRecordButtonStandsCentredAboveTheTabs()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        TodayScreen s;
        s.open(QSize(width, 800));
        QVERIFY(s.loaded());
        QWidget *fab = s.find(QStringLiteral("today-record-fab"));
        QWidget *nav = s.find(QStringLiteral("app-bottom-nav"));
        QVERIFY(fab && nav);
        // Button and tabs can have different parents, so both boxes are put in the root's
        // coordinates before they are compared.
        const QRect fabBox(fab->mapTo(&s.root, QPoint(0, 0)), fab->size());
        const QRect navBox(nav->mapTo(&s.root, QPoint(0, 0)), nav->size());
        // QRect::center() drops halves: a box 420 wide starting at 0 has its centre at (0 + 419) /
        // 2 = 209. One pixel of difference is therefore rounding and not a shift.
        QVERIFY2(qAbs(fabBox.center().x() - navBox.center().x()) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(fabBox.center().x()).arg(navBox.center().x())));
        // QRect::bottom() is the last row inside the box, so a button ending at 699 over tabs
        // starting at 700 passes: they may touch but not overlap.
        QVERIFY(fabBox.bottom() < navBox.top());

        // Scrolled to the end, the last row stands clear above the button.
        s.view->viewModel()->toggleDay();
        QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        QScrollArea *scroll = nullptr;
        // Takes the first visible scroll area, passing over any that are hidden.
        for (QScrollArea *candidate : s.view->host()->currentView()->findChildren<QScrollArea *>())
            if (!scroll && candidate->isVisible())
                scroll = candidate;
        QVERIFY(scroll && scroll->widget());
        // A maximum above 0 means that the content is longer than the page; without that there
        // would be no end to scroll to.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The day's rows unfold animated; the page reaches its length after.
        QTest::qWait(600);
        // The maximum is read again after the wait, since it grows while the rows unfold.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // Finds the lowest edge among the visible widgets that have a size. The scrolled widget
        // itself is not among its own children, so blank space at its end is not taken for
        // content. The edge is the first row below a widget: content ending at 640 is clear of a
        // button that starts at 640.
        int lowest = 0;
        for (QWidget *w : scroll->widget()->findChildren<QWidget *>())
            if (w->isVisibleTo(scroll->widget()) && !w->size().isEmpty())
                lowest = qMax(lowest, w->mapTo(&s.root, QPoint(0, w->height())).y());
        QVERIFY2(lowest <= fabBox.top(), qPrintable(QStringLiteral("content ends at %1, the button starts at %2")
                                                        .arg(lowest)
                                                        .arg(fabBox.top())));
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("today-scrolled-to-end"),
                                                                                  QSize(width, 800), dark))
                     .isEmpty());
    }

    void theCompactDayUnfoldsItsSessions()
    {
        TodayScreen s;
        s.open(QSize(420, 800));
        QVERIFY(s.loaded());
        QVERIFY(!s.view->host()->showsDesktop());
        QTRY_VERIFY(s.find(QStringLiteral("today-day-toggle")) != nullptr);
        // Folded at first: the rows may exist already, but find() passes over hidden widgets.
        QCOMPARE(s.find(QStringLiteral("today-day-rows")), nullptr);
        auto *toggle = s.find<TapSurface>(QStringLiteral("today-day-toggle"));
        QVERIFY(toggle->tap());
        QTRY_VERIFY(s.find(QStringLiteral("today-day-rows")) != nullptr);
        // The anchored pattern takes names ending in a number, such as "today-session-0", and
        // leaves out others with the same beginning, such as "today-session-retry".
        const int rows = int(s.find(QStringLiteral("today-day-rows"))->findChildren<TapSurface *>(
                                 QRegularExpression(QStringLiteral("^today-session-\\d+$"))).size());
        QCOMPARE(rows, int(s.view->viewModel()->sessions().size()));
        QCOMPARE(s.find<TextLine>(QStringLiteral("today-day-title"))->text(), s.view->viewModel()->dayTitle());
        QVERIFY(toggle->tap());
        // Retried, because the rows may be hidden only once a closing animation has ended.
        QTRY_COMPARE(s.find(QStringLiteral("today-day-rows")), nullptr);
    }

    // With motion, the day's rows open and close in 200 ms on an ease-out
    // curve, their height running between 0 and the rows' own.
    void theCompactDayOpensAndClosesAnimated()
    {
        // The variable belongs to the whole process and a failed QVERIFY returns early, so a scope
        // guard puts the old value back on any way out. Otherwise later tests would run with the
        // wrong setting.
        const QByteArray before = qgetenv("HALVORA_NO_ANIMATIONS");
        const auto restore = qScopeGuard([before] { qputenv("HALVORA_NO_ANIMATIONS", before); });
        TodayScreen s;
        s.open(QSize(420, 800));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("today-day-toggle")) != nullptr);
        auto *toggle = s.find<TapSurface>(QStringLiteral("today-day-toggle"));
        // Looked up with findChild because the rows are still folded and find() would skip them.
        // The same widget is hidden and shown throughout, so the pointer serves for the whole
        // test.
        QWidget *rows = s.view->host()->currentView()->findChild<QWidget *>(QStringLiteral("today-day-rows"));
        auto *animation = rows->findChild<QVariantAnimation *>(QStringLiteral("today-day-rows-animation"));
        QVERIFY(animation);
        // Ease-out: fast at first, slow at the end (cubic-bezier(0, 0, 0.58, 1)).
        QVERIFY(animation->easingCurve().valueForProgress(0.25) > 0.35);
        QVERIFY(animation->easingCurve().valueForProgress(0.75) > 0.9);

        // Changed while the screen is already open, so the setting has to take effect at the next
        // tap and not when the widgets are built.
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        QElapsedTimer timer;
        // Started before the tap, so the measured time covers the whole animation and cannot come
        // out short because of a late start.
        timer.start();
        QVERIFY(toggle->tap());
        QTRY_COMPARE(animation->state(), QAbstractAnimation::Running);
        QVERIFY(rows->isVisible());
        QCOMPARE(animation->duration(), 200);
        QCOMPARE(animation->startValue().toInt(), 0);
        const int full = animation->endValue().toInt();
        // Guards the checks that follow: an end value near 0 would let them pass without any rows
        // having opened.
        QVERIFY(full > 40);
        QTRY_VERIFY_WITH_TIMEOUT(animation->state() == QAbstractAnimation::Stopped, 3000);
        // 20 ms under the nominal 200 allow for timer precision. There is no tight upper limit,
        // because a slow machine may take longer.
        QVERIFY(timer.elapsed() >= 180);
        QTRY_COMPARE(rows->height(), full);
        QVERIFY(toggle->tap());
        QTRY_COMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->endValue().toInt(), 0);
        // While closing, the rows must stay visible as they shrink; they are hidden once the
        // movement is over.
        QVERIFY(rows->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!rows->isVisible(), 3000);

        // Without motion it opens and closes at once.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        QVERIFY(toggle->tap());
        QTRY_VERIFY(rows->isVisible());
        QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        // Opening must leave no limit on the height, or rows that grow later, say when the text
        // wraps differently, would be cut off.
        QCOMPARE(rows->maximumHeight(), QWIDGETSIZE_MAX);
        QVERIFY(toggle->tap());
        QTRY_VERIFY(!rows->isVisible());
        QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
    }
};

// The application object must exist before any widget is built. qExec returns the number of failed
// tests, so the process exits with 0 only when none failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestTodayView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_today_view.moc"
