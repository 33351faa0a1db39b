/*
 * Drives the credits, notifications and MercadoPago pages as real widgets against the rig's
 * server, in a compact window without a sidebar and in a desktop one with it. Each page test
 * builds a BillingRig first, then a Page that hosts the view and shows it. Requests only move
 * while events are processed, so a test waits with spinUntil for a visible result or a request
 * count, and often settles the page, before it checks widgets by object name. The last test
 * renders the three pages in both layouts and both colour schemes.
 */
#include "core/app_lifecycle.h"
#include "dev_reply.h"
#include "services/account/notification_preferences_service.h"
#include "support/account_rig.h"
#include "support/geometry_check.h"
#include "ui/views/account/mercado_pago/mercado_pago_view.h"
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"
#include "ui/views/account/mi_suscripcion/creditos_consumos_list.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"
#include "ui/views/account/notificaciones/notificaciones_view.h"
#include "ui/views/account/notificaciones/notificaciones_view_model.h"
#include "ui/widgets/account/mercado_pago_connect_button.h"
#include "ui/widgets/account/settings_switch.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QTest>
#include <QVBoxLayout>

using namespace testing_support;
using Json = nlohmann::ordered_json;

namespace {

// Loading and saving share this path: a fault set on it fails the load, and saves are told apart
// by counting PUT requests.
const QByteArray kPreferences = "/api/app/notification-preferences";

// A page inside a shell scope (with or without the sidebar) on its own window.
struct Page {
    // The layout reparents the view to the scope, which then owns and deletes it, so callers pass
    // a view made with new and never delete it.
    Page(QWidget *view, QSize size, bool sidebar)
    {
        // Set before the view is attached and shown, so its first visible layout already matches
        // the sidebar choice.
        scope.setHasSidebar(sidebar);
        auto *layout = new QVBoxLayout(&scope);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        showScreen(&scope, size);
    }
    // Returns the first widget of this type and name that is not hidden within the scope. Null
    // therefore means absent, hidden or of another type, and the tests use it to assert that
    // something is not shown.
    template <class T = QWidget>
    T *named(const QString &name) const
    {
        for (T *widget : scope.findChildren<T *>(name))
            if (widget->isVisibleTo(&scope))
                return widget;
        return nullptr;
    }
    // A label that is not there yet gives a marker instead of a null access, so a wait on the text
    // just keeps spinning and a failed comparison prints the marker.
    QString text(const QString &name) const
    {
        auto *line = named<TextLine>(name);
        return line ? line->text() : QStringLiteral("<missing>");
    }
    // Handling one event can post others, such as a relayout after a label changes, so a single
    // pass may leave work queued. It does not wait for a reply: use spinUntil first for that.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
    DesktopShellScope scope;
};

// Must exist before the view under test, because NotificacionesView is given no service and the
// rig is what registers one. Tests declare it before the Page, so the page is destroyed first and
// its view models never outlive the clock and lifecycle they point to.
struct BillingRig : AccountRig {
    BillingRig()
    {
        // The same instance goes to the locator and into the member, so a test can ask it whether
        // the page's load has finished. The rig itself never deletes it.
        core::locator().replace<NotificationPreferencesService>(
            preferences = new NotificationPreferencesService(core::locator().get<ApiService>()));
    }
    NotificationPreferencesService *preferences = nullptr;
    core::AppLifecycle lifecycle;
};

} // namespace

// Each page test makes its own rig, inside the loop where there is one, so request counts and
// opened links start from zero for every layout.
class TestAccountBillingScreens : public QObject
{
    Q_OBJECT

private slots:
    // Text widths, and with them the geometry checks and images, depend on the fonts. If this
    // fails, Qt Test runs none of the other tests.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void creditsShowTheBalanceInBothLayouts()
    {
        for (const bool desktop : {false, true}) {
            BillingRig rig;
            auto *vm = new MiSuscripcionViewModel(&rig.time(), &rig.lifecycle);
            Page page(new MiSuscripcionView(vm), desktop ? QSize(1280, 800) : QSize(420, 900), desktop);
            // The label reads "0" until the record arrives, so seeing "7,5" proves that the reply
            // was applied. The session count follows from it: 7.5 credits of 60 minutes are 450
            // minutes, or 9 sessions of 50.
            QVERIFY(spinUntil([&] { return page.text("mi-suscripcion-saldo") == QStringLiteral("7,5"); }));
            QCOMPARE(page.text("mi-suscripcion-sesiones"), QStringLiteral("≈ 9 sesiones de 50 min"));
            QCOMPARE(page.text("mi-suscripcion-total"), QStringLiteral("de 50 créditos"));
            // Without this check the comparison of row counts below could pass as 0 against 0.
            QVERIFY(!vm->consumos().isEmpty());
            QCOMPARE(page.scope.findChildren<QWidget *>(QStringLiteral("mi-suscripcion-consumo")).size(),
                     vm->consumos().size());
            QVERIFY(page.named(QStringLiteral("mi-suscripcion-ritmo")));
            QVERIFY(!page.named(QStringLiteral("mi-suscripcion-consumos-empty")));
            // The purchase button has a different object name in each layout, but both must end in
            // one opened link.
            auto *buy = page.named<AppButton>(desktop ? QStringLiteral("mi-suscripcion-comprar")
                                                      : QStringLiteral("mi-suscripcion-recargar"));
            QVERIFY(buy);
            QTest::mouseClick(buy, Qt::LeftButton);
            QVERIFY(spinUntil([&] { return rig.app.launcher->opened.size() == 1; }));
        }
    }

    void anEmptyBalanceReadsAsZero()
    {
        BillingRig rig;
        // An empty object leaves out every field, so the page has to fall back to its defaults and
        // show the empty list without a pace.
        rig.faults().answerNext("/api/app/creditos/mios", DevReply::json(Json::object()));
        auto *vm = new MiSuscripcionViewModel(&rig.time(), &rig.lifecycle);
        Page page(new MiSuscripcionView(vm), QSize(1280, 800), true);
        // The balance label cannot signal the end of this load, since "0" is also its text before
        // the reply, so the wait is on the busy key.
        QVERIFY(spinUntil([&] { return !vm->busy(MiSuscripcionViewModel::loadKey()); }));
        Page::settle();
        QCOMPARE(page.text("mi-suscripcion-saldo"), QStringLiteral("0"));
        QVERIFY(page.named(QStringLiteral("mi-suscripcion-consumos-empty")));
        QVERIFY(!page.named(QStringLiteral("mi-suscripcion-ritmo")));
    }

    // A poll that brings the same record keeps every widget; a new balance
    // updates the same labels.
    void aPollUpdatesInPlace()
    {
        BillingRig rig;
        auto *vm = new MiSuscripcionViewModel(&rig.time(), &rig.lifecycle);
        Page page(new MiSuscripcionView(vm), QSize(1280, 800), true);
        QVERIFY(spinUntil([&] { return page.text("mi-suscripcion-saldo") == QStringLiteral("7,5"); }));
        const QList<QWidget *> rows = page.scope.findChildren<QWidget *>(QStringLiteral("mi-suscripcion-consumo"));
        auto *saldo = page.named<TextLine>(QStringLiteral("mi-suscripcion-saldo"));
        const int gets = rig.count("GET", "/api/app/creditos/mios");
        // Moves the rig's clock by exactly one polling period, so the poll falls due without real
        // waiting.
        rig.time().advance(MiSuscripcionViewModel::kPollMs);
        QVERIFY(spinUntil([&] { return rig.count("GET", "/api/app/creditos/mios") == gets + 1; }));
        Page::settle();
        // These compare pointers, not texts: a list rebuilt with identical contents would fail.
        QCOMPARE(page.scope.findChildren<QWidget *>(QStringLiteral("mi-suscripcion-consumo")), rows);
        QCOMPARE(page.named<TextLine>(QStringLiteral("mi-suscripcion-saldo")), saldo);
    }

    void notificationsCompactAndDesktop()
    {
        for (const bool desktop : {false, true}) {
            BillingRig rig;
            auto *view = new NotificacionesView;
            Page page(view, desktop ? QSize(1280, 800) : QSize(420, 900), desktop);
            QVERIFY(spinUntil([&] { return rig.preferences->loaded(); }));
            Page::settle();
            QVERIFY(page.named(QStringLiteral("notif-new-reservations")));
            // The transferred patients row is expected on the desktop page only; the compact page
            // must not show it at first.
            QCOMPARE(bool(page.named(QStringLiteral("notif-transferred-patients"))), desktop);
            QVERIFY(!page.named(QStringLiteral("notif-load-failed")));
            QCOMPARE(page.text("notif-dnd-status"), QStringLiteral("Horario personalizado"));
            if (desktop) {
                QCOMPARE(page.text("notif-dnd-state"), QStringLiteral("Activo"));
                // Both layouts use this object name, but for a SettingsSwitch here and an
                // AppSwitch in the compact page, so the type argument matters. The switch must
                // start on, because the check after the save expects the tap to have turned it
                // off.
                auto *toggle = page.named<SettingsSwitch>(QStringLiteral("notif-plan-usage-switch"));
                QVERIFY(toggle && toggle->value());
                QVERIFY(toggle->tap());
            } else {
                QVERIFY(page.named(QStringLiteral("notif-dnd-pill")));
                auto *toggle = page.named<AppSwitch>(QStringLiteral("notif-plan-usage-switch"));
                QVERIFY(toggle && toggle->params().value);
                QVERIFY(toggle->tap());
            }
            // One tap must send one save; the view model is then asked for the new value, not the
            // widget.
            QVERIFY(spinUntil([&] { return rig.count("PUT", kPreferences) == 1; }));
            QVERIFY(!view->viewModel()->enabled(StaffNotificationCategory::planUsage));
        }
    }

    // Never loaded: no switch and no do-not-disturb state stands as the
    // therapist's (none of them can be changed either), only the failure.
    void aFailedLoadLocksTheSwitchesAndOffersARetry()
    {
        BillingRig rig;
        // Nothing clears this fault later, yet the retry is expected to load, so the test relies
        // on the first request using it up.
        rig.faults().status(kPreferences, 500);
        auto *view = new NotificacionesView;
        Page page(view, QSize(420, 900), false);
        QVERIFY(spinUntil([&] { return page.named(QStringLiteral("notif-load-failed")) != nullptr; }));
        Page::settle();
        // Looked up with findChild because the switch exists but is hidden, and named() would
        // return null. The two checks together say that it is neither shown nor able to act.
        auto *toggle = page.scope.findChild<AppSwitch *>(QStringLiteral("notif-new-reservations-switch"));
        QVERIFY(toggle && !toggle->hasAction());
        QVERIFY(!page.named(QStringLiteral("notif-new-reservations-switch")));
        QVERIFY(!page.scope.findChild<TapSurface *>(QStringLiteral("notif-dnd"))->hasAction());
        QVERIFY(!page.named(QStringLiteral("notif-dnd")));
        QVERIFY(!page.named(QStringLiteral("notif-dnd-status")));
        auto *retry = page.named<AppButton>(QStringLiteral("notif-load-failed-retry"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return rig.preferences->loaded(); }));
        Page::settle();
        QVERIFY(!page.named(QStringLiteral("notif-load-failed")));
        QVERIFY(page.named<AppSwitch>(QStringLiteral("notif-new-reservations-switch"))->hasAction());
        QVERIFY(page.named<TapSurface>(QStringLiteral("notif-dnd"))->hasAction());
    }

    void mercadoPagoCompactAndDesktop()
    {
        for (const bool desktop : {false, true}) {
            BillingRig rig;
            auto *vm = new MercadoPagoViewModel(&rig.lifecycle);
            Page page(new MercadoPagoView(vm), desktop ? QSize(1280, 800) : QSize(420, 900), desktop);
            // Not being busy is also true before a request starts, so the count is needed to know
            // that the link was really asked for.
            QVERIFY(spinUntil([&] { return !vm->isBusy() && rig.count("GET", "/api/mp/link") == 1; }));
            Page::settle();
            if (desktop) {
                QVERIFY(page.named(QStringLiteral("mercado-pago-status-tag")));
                QVERIFY(!page.named(QStringLiteral("mercado-pago-status")));
                auto *connect = page.named<AppButton>(QStringLiteral("mercado-pago-connect"));
                QCOMPARE(connect->params().label, QStringLiteral("Vincular MercadoPago"));
                QTest::mouseClick(connect, Qt::LeftButton);
            } else {
                QCOMPARE(page.text("mercado-pago-user"), QStringLiteral("Todavía no vinculaste una cuenta."));
                auto *connect = page.named<MercadoPagoConnectButton>(QStringLiteral("mercado-pago-connect"));
                QCOMPARE(connect->params().label, QStringLiteral("Conectar"));
                QVERIFY(connect->tap());
            }
            QVERIFY(!page.named(QStringLiteral("mercado-pago-disconnect")));
            // Connecting finishes asynchronously; the view model must end up waiting for the user
            // to come back from the browser.
            QVERIFY(spinUntil([&] { return vm->waitingForReturn(); }));
        }
    }

    // Two schemes, two layouts and three pages give 12 images, named like
    // "mi-suscripcion-compact-dark".
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const bool desktop : {false, true}) {
            const QSize size = desktop ? QSize(1280, 900) : QSize(420, 1400);
            const QString layout = desktop ? QStringLiteral("-desktop") : QStringLiteral("-compact");
            {
                // The theme comes first in each block, so the widgets are built under it, and it
                // is destroyed last, after the page and the rig.
                ScreenTheme theme(dark);
                BillingRig rig;
                auto *vm = new MiSuscripcionViewModel(&rig.time(), &rig.lifecycle);
                Page page(new MiSuscripcionView(vm), size, desktop);
                QVERIFY(spinUntil([&] { return page.text("mi-suscripcion-saldo") == QStringLiteral("7,5"); }));
                Page::settle();
                QVERIFY_GEOMETRY(&page.scope);
                QVERIFY(!saveScreen(&page.scope, QStringLiteral("mi-suscripcion") + layout + scheme).isEmpty());
            }
            {
                ScreenTheme theme(dark);
                BillingRig rig;
                auto *view = new NotificacionesView;
                Page page(view, desktop ? QSize(1280, 900) : QSize(420, 1500), desktop);
                QVERIFY(spinUntil([&] { return rig.preferences->loaded(); }));
                Page::settle();
                QVERIFY_GEOMETRY(&page.scope);
                QVERIFY(!saveScreen(&page.scope, QStringLiteral("notificaciones") + layout + scheme).isEmpty());
            }
            {
                ScreenTheme theme(dark);
                BillingRig rig;
                // Stored before the view model exists, so its first load already finds a linked
                // account. An account with no link reads as not linked, which makes isLinked() a
                // usable sign that this record arrived.
                rig.server().store().setMpLink(QString::fromLatin1(devdemo::professionalId),
                                               Json{{"isLinked", true},
                                                    {"status", "ExpiringSoon"},
                                                    {"mpUserId", "MP-7b2d4c1a"},
                                                    {"accessExpiresAt", "2026-06-12T15:00:00Z"},
                                                    {"isBusinessAccount", false},
                                                    {"canChangeCollectionMode", true},
                                                    {"collectionMode", "professional"}});
                auto *vm = new MercadoPagoViewModel(&rig.lifecycle);
                Page page(new MercadoPagoView(vm), desktop ? QSize(1280, 800) : QSize(420, 900), desktop);
                QVERIFY(spinUntil([&] { return vm->link().isLinked(); }));
                Page::settle();
                QVERIFY_GEOMETRY(&page.scope);
                QVERIFY(!saveScreen(&page.scope, QStringLiteral("mercado-pago") + layout + scheme).isEmpty());
            }
        }
    }
};

QTEST_MAIN(TestAccountBillingScreens)
#include "test_account_billing_screens.moc"
