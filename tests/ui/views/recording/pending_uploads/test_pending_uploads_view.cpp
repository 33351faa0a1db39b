#include "ui/views/recording/pending_uploads/pending_uploads_view.h"

#include "core/navigation_service.h"
#include "fakes/fake_system_theme.h"
#include "support/screenshots.h"
#include "support/run_sync.h"
#include "support/upload_rig.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/recording/pending_uploads/pending_upload_card.h"
#include "ui/views/recording/pending_uploads/pending_uploads_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QStackedWidget>
#include <QTest>

using models::PendingUploadStatus;
using testing_support::UploadRig;
using testing_support::runSync;

namespace {

constexpr qint64 kTenUtc = 1'767'261'600'000; // 2026-01-01 10:00 UTC, 07:00 in Montevideo

// The pending uploads screen in a window of its own, over a rig whose store
// and queue the test fills.
struct Screen {
    explicit Screen(UploadRig &rig, int width = 420)
    {
        window.resize(width, 900);
        navigator = new QStackedWidget(&window);
        navigator->resize(window.size());
        navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            if (path == QLatin1String("/pending-uploads-view"))
                return new PendingUploadsView(new PendingUploadsViewModel(*rig.queue, navigation));
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation.attach(navigator);
        navigation.clearStackAndShow(QStringLiteral("/today-view"));
        testing_support::start(navigation.navigateTo(QStringLiteral("/pending-uploads-view")));
        window.show();
        view = qobject_cast<PendingUploadsView *>(navigation.currentPage());
    }

    QList<PendingUploadCard *> cards() const
    {
        return view->findChildren<PendingUploadCard *>(QStringLiteral("pending-upload-card"));
    }
    PendingUploadCard *card(const QString &sesionId) const
    {
        for (PendingUploadCard *card : cards())
            if (card->property("sesionId").toString() == sesionId)
                return card;
        return nullptr;
    }
    template<typename T>
    static T *in(QWidget *card, const char *name)
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }

    core::NavigationService navigation;
    QWidget window;
    QStackedWidget *navigator = nullptr;
    QPointer<PendingUploadsView> view;
};

// A recorded session left by an earlier run: `sent` of `total` tramos
// delivered, the recording finished with `seconds`.
void storeRecording(UploadRig &rig, const QString &id, const QString &nombre, int sent, int total, int seconds,
                    qint64 startedAtMs)
{
    runSync(rig.store->beginSession(id, QStringLiteral("p-") + id.left(8), nombre, std::nullopt, false, false, false,
                                    QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
    for (int i = 0; i < total; ++i) {
        rig.writeTramo(id, i);
        if (i < sent) {
            runSync(rig.store->updateChunkState(id, i, TramoQueueState::enviado, 1));
            runSync(rig.store->deleteChunk(id, i));
        }
    }
    runSync(rig.store->markFinalized(id, total, seconds));
}

// One session in each state the queue reports while online:
// uploading, failed, finishing and waiting.
struct EveryStatus {
    explicit EveryStatus(UploadRig &rig)
    {
        failed = rig.newSesion(QStringLiteral("Bruno Castro"));
        storeRecording(rig, failed, QStringLiteral("Bruno Castro"), 0, 1, 61, kTenUtc);
        // Every recovery sends a failed tramo that still has its audio again.
        rig.server.faults().answerNext(rig.tramoPath(failed, 0).toUtf8(),
                                       DevReply::json(409, nlohmann::ordered_json::object()), 10);
        finishing = rig.newSesion(QStringLiteral("Carolina Méndez"));
        storeRecording(rig, finishing, QStringLiteral("Carolina Méndez"), 2, 2, 125, kTenUtc - 86'400'000);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(finishing).toUtf8(), 10);
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(failed)->status == PendingUploadStatus::error; }));

        waiting = rig.newSesion(QStringLiteral("Diego Suárez"));
        rig.begin(waiting);
        rig.queue->bind(waiting, QStringLiteral("p-diego"), QStringLiteral("Diego Suárez"));
        rig.queue->enqueue(rig.writeTramo(waiting, 0));
        QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }));

        uploading = rig.newSesion(QStringLiteral("ana maría lópez"));
        rig.begin(uploading);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(uploading).toUtf8(), 10);
        rig.queue->bind(uploading, QStringLiteral("p-ana"), QStringLiteral("ana maría lópez"));
        rig.queue->enqueue(rig.writeTramo(uploading, 0));
        rig.queue->enqueue(rig.writeTramo(uploading, 1));
        QVERIFY(rig.drive([&] { return rig.server.heldCount() == 2; }, 1000));
    }

    QString failed, finishing, waiting, uploading;
};

QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

class TestPendingUploadsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppFonts::loadAll();
        ClinicTime::ensureInitialized();
    }

    void withNothingPendingOnlyTheEmptyStateShows()
    {
        UploadRig rig;
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
        QVERIFY(!screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-summary"))->isVisible());
        QCOMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-empty-title"))->text(),
                 QStringLiteral("Todo está procesado"));
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-title"))->text(),
                 QStringLiteral("Sesiones pendientes de procesar"));
        // The back button leaves the screen.
        auto *back = screen.view->findChild<CircleIconButton *>(QStringLiteral("nav-back"));
        QCOMPARE(back->params().label, QStringLiteral("Volver"));
        back->params().onTap();
        QCOMPARE(screen.navigation.currentRoute(), QStringLiteral("/today-view"));
    }

    void everyCardShowsItsStatus()
    {
        UploadRig rig;
        EveryStatus sessions(rig);
        Screen screen(rig);
        // The screen's own recovery sends the failed tramo once more; it fails again.
        QVERIFY(rig.drive([&] {
            return screen.cards().size() == 4 && !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()) &&
                rig.queue->pendingForSesion(sessions.failed)->status == PendingUploadStatus::error;
        }, 1000));
        rig.drive([] { return false; }, 0);
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("4 sesiones por procesar"));

        struct Expected {
            QString id, chip, hint, when, progress;
            bool retry;
            bool indeterminate;
        };
        const QList<Expected> expected{
            {sessions.failed, QStringLiteral("Error"), QStringLiteral("No se pudo procesar. Reintentá."),
             QStringLiteral("Jue 1 ene · 07:00 · 2 min"), QStringLiteral("0 de 1 minutos procesados"), true, false},
            {sessions.finishing, QStringLiteral("Finalizando"),
             QStringLiteral("Audio completo. Preparando la nota de la sesión."),
             QStringLiteral("Mié 31 dic · 07:00 · 3 min"), QStringLiteral("2 de 2 minutos procesados"), false, true},
            {sessions.waiting, QStringLiteral("En cola"), QStringLiteral("Esperando turno para procesar."),
             QStringLiteral("Sesión pendiente"), QStringLiteral("1 de 1 minutos procesados"), true, false},
            {sessions.uploading, QStringLiteral("Procesando"), QString(), QStringLiteral("Sesión pendiente"),
             QStringLiteral("0 de 2 minutos procesados"), false, false},
        };
        for (const Expected &e : expected) {
            PendingUploadCard *card = screen.card(e.id);
            QVERIFY2(card, qPrintable(e.chip));
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label, e.chip);
            auto *hint = Screen::in<QWidget>(card, "pending-upload-hint");
            QCOMPARE(hint->isVisible(), !e.hint.isEmpty());
            if (!e.hint.isEmpty())
                QCOMPARE(Screen::in<TextLine>(card, "pending-upload-hint-text")->text(), e.hint);
            QCOMPARE(Screen::in<TextLine>(card, "pending-upload-when")->text(), e.when);
            auto *bar = Screen::in<UploadProgressBar>(card, "pending-upload-progress");
            QCOMPARE(bar->params().label, e.progress);
            QCOMPARE(bar->isIndeterminate(), e.indeterminate);
            QCOMPARE(Screen::in<AppButton>(card, "pending-upload-retry")->isVisible(), e.retry);
        }
        QCOMPARE(Screen::in<TextLine>(screen.card(sessions.uploading), "pending-upload-name")->text(),
                 QStringLiteral("ana maría lópez"));
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void whileOfflineEveryCardButAFinishingOneShowsNoConnection()
    {
        UploadRig rig;
        rig.probeAddress = testing_support::closedAddress();
        rig.reopen();
        EveryStatus sessions(rig);
        const QString offline = rig.newSesion(QStringLiteral("Elena Ríos"));
        storeRecording(rig, offline, QStringLiteral("Elena Ríos"), 0, 1, 40, kTenUtc);
        rig.server.faults().drop(rig.tramoPath(offline, 0).toUtf8(), 100);
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return rig.queue->isOffline(); }, 1000));
        QVERIFY(rig.drive([&] { return screen.cards().size() == 5; }, 0));
        for (PendingUploadCard *card : screen.cards()) {
            const bool finishing = card->property("sesionId").toString() == sessions.finishing;
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label,
                     finishing ? QStringLiteral("Finalizando") : QStringLiteral("Sin conexión"));
            QCOMPARE(Screen::in<AppButton>(card, "pending-upload-retry")->isVisible(), !finishing);
        }
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void aCardIsUpdatedInPlaceAndRetryStartsAgain()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        storeRecording(rig, id, QStringLiteral("Ana María López"), 0, 1, 30, kTenUtc);
        rig.server.faults().answerNext(rig.tramoPath(id, 0).toUtf8(),
                                       DevReply::json(409, nlohmann::ordered_json::object()));
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(id) &&
                                       rig.queue->pendingForSesion(id)->status == PendingUploadStatus::error; }));
        // The screen follows the queue in real time; then let it settle.
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        rig.drive([] { return false; }, 0);
        PendingUploadCard *card = screen.cards().first();
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("1 sesión por procesar"));
        Screen::in<AppButton>(card, "pending-upload-retry")->params().onPressed();
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        rig.drive([] { return false; }, 0);
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
    }

    void f5Refreshes()
    {
        UploadRig rig;
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
        const QString id = rig.newSesion();
        storeRecording(rig, id, QStringLiteral("Ana María López"), 0, 1, 30, kTenUtc);
        rig.server.faults().hold(rig.tramoPath(id, 0).toUtf8(), 10);
        QVERIFY(screen.cards().isEmpty());
        QVERIFY(screen.view->screen()->refresh());
        QVERIFY(rig.drive([&] { return screen.cards().size() == 1; }, 1000));
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("state");
        for (bool dark : {false, true})
            for (int width : {420, 1100})
                for (const char *state : {"statuses", "offline", "empty"})
                    QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(state).arg(width).arg(themeName(dark))))
                        << dark << width << QString::fromLatin1(state);
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, state);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        UploadRig rig;
        std::unique_ptr<EveryStatus> sessions;
        if (state == QLatin1String("offline")) {
            rig.probeAddress = testing_support::closedAddress();
            rig.reopen();
        }
        if (state != QLatin1String("empty"))
            sessions = std::make_unique<EveryStatus>(rig);
        if (state == QLatin1String("offline")) {
            const QString offline = rig.newSesion(QStringLiteral("Elena Ríos"));
            storeRecording(rig, offline, QStringLiteral("Elena Ríos"), 0, 1, 40, kTenUtc);
            rig.server.faults().drop(rig.tramoPath(offline, 0).toUtf8(), 100);
        }
        Screen screen(rig, width);
        rig.drive([&] {
            if (screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()))
                return false;
            if (state == QLatin1String("offline"))
                return rig.queue->isOffline() && !rig.queue->isUploading();
            return state == QLatin1String("empty") ||
                rig.queue->pendingForSesion(sessions->failed)->status == PendingUploadStatus::error;
        }, 1000);
        rig.drive([] { return false; }, 0);
        screen.window.resize(width, 900);
        QCoreApplication::processEvents();
        const QString path = testing_support::saveScreenshot(
            screen.navigator, QStringLiteral("pending-uploads-%1-%2-%3").arg(state).arg(width).arg(themeName(dark)));
        QVERIFY(!path.isEmpty());
        rig.server.faults().clear();
        rig.server.dropHeld();
    }
};

QTEST_MAIN(TestPendingUploadsView)
#include "test_pending_uploads_view.moc"
