/*
 * Qt Test cases that drive the account pages and their view models against a rig that stands in
 * for the server and the app's navigation. Compact cases mostly open a route in the rig's
 * navigator, while desktop cases build the layout on a view model made in the test and show it at
 * a fixed size. Faults and stored values are put into the rig before the load that has to meet
 * them, then the tests wait for the state they need and look widgets up by object name.
 * Data-driven cases vary layout, theme, window size or failing read, and the screenshot cases also
 * check the geometry of what they save.
 */
#include "support/account_rig.h"
#include "support/geometry_check.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/account/account_nav_tile.h"
#include "ui/views/account/configuraciones/configuraciones_desktop_layout.h"
#include "ui/views/account/configuraciones/configuraciones_view.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"
#include "ui/views/account/comunidad/comunidad_view.h"
#include "ui/views/account/comunidad/comunidad_view_model.h"
#include "ui/views/account/configuraciones/price_field.h"
#include "ui/views/account/general_settings/general_settings_desktop_layout.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_desktop_layout.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"
#include "ui/widgets/account/settings_select.h"
#include "ui/widgets/account/settings_stepper.h"
#include "ui/views/account/general_settings/general_settings_view.h"
#include "ui/views/account/general_settings/general_settings_view_model.h"
#include "ui/views/account/idioma/idioma_desktop_layout.h"
#include "ui/views/account/idioma/idioma_view.h"
#include "ui/views/account/idioma/idioma_view_model.h"
#include "ui/views/account/more/more_desktop_layout.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/views/account/more/more_view.h"
#include "ui/views/account/more/more_view_model.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <algorithm>

#include <QLineEdit>
#include <QTest>

using namespace testing_support;

namespace {

// A missing line gives an empty string, so comparing with a non-empty text fails both when the
// line is absent and when it says something else. Hidden lines are found too: this proves the
// text, not that it can be seen.
QString textOf(QWidget *root, const QString &name)
{
    auto *line = root->findChild<TextLine *>(name);
    return line ? line->text() : QString();
}

// False covers two cases, no surface of that name and a surface whose own tap() reports false, so
// one QVERIFY checks both.
bool tap(QWidget *root, const QString &name)
{
    auto *surface = root->findChild<TapSurface *>(name);
    return surface && surface->tap();
}

// The account pages' route builders on the rig's page stack.
void routeAccountPages(AccountRig &rig)
{
    // Each match makes a new page without a parent and keeps no pointer to it, so whoever calls
    // the builder has to take it over. Routes must match the whole path; parameters are ignored.
    rig.app.pages = [](const QString &path, const QVariant &) -> QWidget * {
        if (path == QLatin1String("/more-view"))
            return new MoreView;
        if (path == QLatin1String("/general-settings-view"))
            return new GeneralSettingsView;
        if (path == QLatin1String("/idioma-view"))
            return new IdiomaView;
        if (path == QLatin1String("/configuraciones-view"))
            return new ConfiguracionesView;
        if (path == QLatin1String("/invitar-colegas-view"))
            return new InvitarColegasView;
        if (path == QLatin1String("/comunidad-view"))
            return new ComunidadView;
        // Paths not listed get no page. "/marcos-terapeuticos-view" is one of them: the first test
        // checks it by the stack's top path and not by a widget.
        return nullptr;
    };
}

} // namespace

// Qt Test runs the private slots as test cases. A slot named like another plus "_data" is not a
// case itself: it fills the rows that its partner reads with QFETCH, so column names and types
// have to agree between the two. Each case makes its own AccountRig, so faults, stored settings
// and request counts start afresh; where a row picks the theme, ScreenTheme is made before the rig
// and the widgets.
class TestAccountScreens : public QObject
{
    Q_OBJECT

private slots:
    // Icons are drawn from the bundled font and cached per code point: load it
    // before the first page draws one.
    void initTestCase() { AppFonts::loadAll(); }

    // Goes the way a user would: opens the hub, waits for the account, then taps into the general
    // settings and from there to a further page. Every step waits for its result before the next
    // one uses it.
    void compactHubShowsTheLoadedAccountAndLeadsOn()
    {
        AccountRig rig;
        routeAccountPages(rig);
        // Sized before the route is opened, so the hub is at phone width when its rows are looked
        // up.
        rig.app.window.resize(420, 900);
        start(rig.app.navigation->navigateTo(QStringLiteral("/more-view")));
        auto *view = qobject_cast<MoreView *>(rig.app.navigator->currentWidget());
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return textOf(view, "more-display-name") == QStringLiteral("Lucía Fernández"); }));
        // The name alone does not show that the whole content has arrived, so the content key must
        // also have stopped being busy before the rows are looked up.
        QVERIFY(spinUntil([&] { return !view->viewModel()->busy(MoreViewModel::contentKey()); }));
        // Lets events queued by the end of the load run, so the rows below are looked for in the
        // finished page.
        QCoreApplication::processEvents();
        // The key doubles as the failure message, so a failing run names the entry that is
        // missing.
        for (const char *key : {"more-verified-badge", "more-share-intake", "more-admission", "more-invite-colleague",
                                "more-creditos", "more-general", "more-formularios", "more-agenda",
                                "more-configuraciones", "more-notificaciones", "more-logout", "more-delete-account"})
            QVERIFY2(view->findChild<QWidget *>(QString::fromLatin1(key)), key);
        // Only the end of the link is compared, which keeps the test independent of the host in
        // front of the slug.
        QVERIFY(textOf(view, "more-admission-link").endsWith(QStringLiteral("/lucia-fernandez")));
        QVERIFY(textOf(view, "more-request-status").startsWith(QStringLiteral("Recibiendo solicitudes")));
        QVERIFY(tap(view, "more-general"));
        QVERIFY(spinUntil([&] { return qobject_cast<GeneralSettingsView *>(rig.app.navigator->currentWidget()); }));
        auto *general = rig.app.navigator->currentWidget();
        // The page becoming current does not mean its rows are there yet, so the row is awaited
        // before it is tapped.
        QVERIFY(spinUntil([&] { return general->findChild<TapSurface *>(QStringLiteral("general-marcos")); }));
        QVERIFY(tap(general, "general-marcos"));
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/marcos-terapeuticos-view"); }));
    }

    // The layouts are built directly and never put on the stack themselves. What changes between
    // the two halves is only the state of the navigation: one entry first, then one entry with
    // another on top of it.
    void desktopBreadcrumbsOnlyWhenThePageCanGoBack()
    {
        AccountRig rig;
        // The only page of the stack: no way back, no breadcrumbs.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/general-settings-view"));
        {
            // The inner scope ends this model and page before the stack changes, so the second
            // half starts with new ones built over the new stack.
            GeneralSettingsViewModel vm;
            GeneralSettingsDesktopLayout page(&vm);
            QVERIFY(!page.findChild<DesktopPageHeader *>()->breadcrumbLine());
        }
        rig.app.navigation->clearStackAndShow(QStringLiteral("/more-view"));
        // A second entry over "/more-view" gives the page something to go back to, which is what
        // brings the breadcrumbs.
        start(rig.app.navigation->navigateTo(QStringLiteral("/general-settings-view")));
        GeneralSettingsViewModel vm;
        GeneralSettingsDesktopLayout page(&vm);
        QVERIFY(page.findChild<DesktopPageHeader *>()->breadcrumbLine());
        IdiomaViewModel idioma;
        IdiomaDesktopLayout languages(&idioma);
        QVERIFY(languages.findChild<DesktopPageHeader *>()->breadcrumbLine());
        // Both languages must be listed, but only Spanish can be chosen; English is there and
        // disabled.
        QVERIFY(languages.findChild<QWidget *>(QStringLiteral("idioma-Español"))->isEnabled());
        QVERIFY(!languages.findChild<QWidget *>(QStringLiteral("idioma-English"))->isEnabled());
    }

    // Follows stored booking settings from the store through the view model into the desktop
    // controls, then back to the server through the price field. The PUT count tells a real save
    // from a commit that changed nothing.
    void desktopBookingSettingsOfferTheStoredValues()
    {
        AccountRig rig;
        // Stored before the load so that the load reads them. The values are picked for the checks
        // below: 45 is one of the selectable windows, 5 is the upper end of the stepper, and
        // 2500.0 has to appear as "2500" without decimals.
        rig.server().store().setBookingSettings(QString::fromLatin1(devdemo::professionalId),
                                                nlohmann::ordered_json{{"bookingWindowDays", 45},
                                                                       {"maxFutureReservationsPerConsumer", 5},
                                                                       {"sessionPrice", 2500.0}});
        ConfiguracionesViewModel vm;
        runSync(vm.load());
        ConfiguracionesDesktopLayout page(&vm);
        showScreen(&page, QSize(1280, 800));
        auto *window = page.findChild<SettingsSelect *>(QStringLiteral("configuraciones-calendario"));
        QCOMPARE(window->currentLabel(), QStringLiteral("45 días"));
        QCOMPARE(window->options(), (QList<int>{7, 14, 30, 45, 60, 90}));
        // The Mercado Pago page is reached from no screen: the booking settings offer no way to it.
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("configuraciones-mercado-pago")));
        {
            // The compact view gets no model from the test and lives in its own scope, so it is
            // gone before the desktop page is measured.
            ConfiguracionesView compact;
            showScreen(&compact, QSize(420, 800));
            QVERIFY(!compact.findChild<QWidget *>(QStringLiteral("configuraciones-mercado-pago")));
        }
        // The selects of the cards stand in one column, edge on edge.
        QList<int> lefts;
        // Edges are collected in page coordinates, because positions inside different cards could
        // not be compared with each other. The right edge is the x just past the last pixel: a
        // select at x 900 that is 200 wide gives 1100.
        QList<int> rights;
        for (const char *name : {"configuraciones-calendario", "configuraciones-anticipacion",
                                 "configuraciones-cancelaciones", "configuraciones-whatsapp"}) {
            auto *select = page.findChild<SettingsSelect *>(QString::fromLatin1(name));
            QVERIFY2(select && select->isVisible(), name);
            lefts << select->mapTo(&page, QPoint(0, 0)).x();
            rights << select->mapTo(&page, QPoint(select->width(), 0)).x();
        }
        // Comparing each edge with the first is enough to prove that all are equal, and the
        // message lists the four values so that a failure shows which one is off.
        QVERIFY2(std::all_of(lefts.cbegin(), lefts.cend(), [&](int x) { return x == lefts.first(); }),
                 qPrintable(QStringLiteral("left edges %1, %2, %3, %4").arg(lefts[0]).arg(lefts[1]).arg(lefts[2]).arg(lefts[3])));
        QVERIFY(std::all_of(rights.cbegin(), rights.cend(), [&](int x) { return x == rights.first(); }));
        // With 5 stored the stepper stands at its maximum: plus has nothing to do, minus still
        // does.
        auto *stepper = page.findChild<SettingsStepper *>(QStringLiteral("configuraciones-max-reservas"));
        QVERIFY(!stepper->plusButton()->hasAction());
        QVERIFY(stepper->minusButton()->hasAction());
        // The price field: the current price again saves nothing; text that is no price is put back.
        auto *price = page.findChild<PriceField *>();
        QCOMPARE(price->edit()->text(), QStringLiteral("2500"));
        // "$" is inside the field's box, and the digits start after it.
        const QRect prefix = QRect(price->prefix()->mapTo(price->edit(), QPoint(0, 0)), price->prefix()->size());
        // mapTo needs the field to be an ancestor of the prefix, so the prefix has to stay a child
        // of the field. The field's rectangle is shrunk by one pixel on each side to keep the
        // prefix off the outer edge: in a field of 100 by 40 it must fit within 98 by 38, starting
        // at 1,1.
        QVERIFY2(price->edit()->rect().adjusted(1, 1, -1, -1).contains(prefix),
                 qPrintable(QStringLiteral("$ at %1,%2 in a field %3 wide").arg(prefix.x()).arg(prefix.y()).arg(price->edit()->width())));
        QVERIFY(price->prefix()->isVisible());
        QCOMPARE(price->prefix()->text(), QStringLiteral("$"));
        // The text margin equals the prefix's width, so typed digits begin where "$" ends and
        // never run under it.
        QCOMPARE(price->edit()->textMargins().left(), price->prefix()->width());
        // A dot before three digits groups thousands, so "2.500" is 2500, the price already
        // stored, and commit sends nothing. The empty text is no price, so commit restores "2500".
        // The count is read after both commits and must still be zero.
        price->edit()->setText(QStringLiteral("2.500"));
        price->commit();
        price->edit()->setText(QString());
        price->commit();
        QCOMPARE(price->edit()->text(), QStringLiteral("2500"));
        QCOMPARE(rig.count("PUT", "/api/app/staff/booking-settings"), 0);
        price->edit()->setText(QStringLiteral("3.200"));
        price->commit();
        // Both conditions are needed: not saving is also true before a save has begun, and the new
        // price alone does not show that the save has ended. "3.200" is read as 3200.
        QVERIFY(spinUntil([&] { return !vm.saving() && vm.settings().sessionPrice() == 3200.0; }));
        QCOMPARE(rig.count("PUT", "/api/app/staff/booking-settings"), 1);
        // A dot before one digit is the decimal point here.
        price->edit()->setText(QStringLiteral("1.5"));
        price->commit();
        QVERIFY(spinUntil([&] { return !vm.saving() && vm.settings().sessionPrice() == 1.5; }));
        // The count adds up over the whole test: one request for 3200 and one for 1.5.
        QCOMPARE(rig.count("PUT", "/api/app/staff/booking-settings"), 2);
    }

    // The primary band at the foot of the admission card keeps to the card's
    // rounded lower corners: nothing of it shows outside them.
    void theAdmissionBandFollowsTheCardsCorners_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Opens the hub at phone width, grabs the band as an image and reads single pixels from it,
    // which shows the painted shape where the widget's rectangle would still be square.
    void theAdmissionBandFollowsTheCardsCorners()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig;
        routeAccountPages(rig);
        start(rig.app.navigation->navigateTo(QStringLiteral("/more-view")));
        showScreen(&rig.app.window, QSize(420, 900));
        auto *view = qobject_cast<MoreView *>(rig.app.navigator->currentWidget());
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return !view->viewModel()->busy(MoreViewModel::contentKey()); }));
        auto *card = view->findChild<QWidget *>(QStringLiteral("more-admission-card"));
        auto *band = view->findChild<QWidget *>(QStringLiteral("more-admission-band"));
        QVERIFY(card && band);
        // The band gets its place only once the page has been laid out, so this keeps trying until
        // it has a real height; the pixels read below would mean nothing before that.
        QTRY_VERIFY(band->isVisible() && band->height() > 40);
        // Measured in the card's coordinates, the band's lower edge must fall exactly on the
        // card's. With a gap there, the band would not reach the rounded corners at all.
        QCOMPARE(band->mapTo(card, QPoint(0, band->height())).y(), card->height());
        // On a display with a scale factor the image has more pixels than the widget has units, so
        // the positions below are taken from the image's size and not from the band's.
        const QImage image = band->grab().toImage();
        const QColor primary = AppPalette::current().primary;
        // Adds up the differences of red, green and blue and allows less than 24 in all, so slight
        // blending still counts as the band's colour. Off by 7 in each channel gives 21 and
        // passes; off by 8 gives 24 and does not.
        const auto isPrimary = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return qAbs(c.red() - primary.red()) + qAbs(c.green() - primary.green()) + qAbs(c.blue() - primary.blue()) < 24;
        };
        // The middle of its foot is the band's colour, the very corners are not.
        QVERIFY(isPrimary(image.width() / 2, image.height() - 2));
        QVERIFY(!isPrimary(0, image.height() - 1));
        QVERIFY(!isPrimary(image.width() - 1, image.height() - 1));
        // Its top meets the part above it square.
        QVERIFY(isPrimary(0, 0));
    }

    // An account in review (no public link, not verified): "Tu cuenta" shows
    // no "Verificado", no link, no "Recibiendo solicitudes" and nothing to
    // copy or share; it says the link comes with the approval.
    void anAccountInReviewShowsNoLink_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        // Gives four rows, from "compact-light" to "desktop-dark".
        for (const bool desktop : {false, true})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QString(desktop ? "desktop" : "compact") + (dark ? "-dark" : "-light")))
                    << desktop << dark;
    }
    // Loads the model first and builds the page on the finished result, so what is absent below is
    // absent because of the account and not because a read is still under way.
    void anAccountInReviewShowsNoLink()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig(devdemo::reviewTherapistEmail);
        // Declared before the page that holds a pointer to it, so the page is destroyed first.
        MoreViewModel vm;
        runSync(vm.load());
        // Rules out a failed load, which could also leave the badge and the link off the page.
        QVERIFY(!vm.pageLoadFailed());
        std::unique_ptr<QWidget> page;
        if (desktop)
            page = std::make_unique<MoreDesktopLayout>(&vm);
        else
            page = std::make_unique<MoreCompact>(&vm);
        showScreen(page.get(), desktop ? QSize(1280, 900) : QSize(420, 900));
        QCoreApplication::processEvents();
        // The name shows that the page has been filled, without which the absence checks that
        // follow would pass on an empty page.
        QVERIFY(spinUntil([&] { return textOf(page.get(), "more-display-name") == QStringLiteral("Sofía Álvarez"); }));
        // findChild also returns hidden widgets, so this asks for more than being out of sight:
        // the widgets must not exist at all.
        for (const char *key : {"more-verified-badge", "more-admission-link", "more-request-status",
                                "more-receiving-tag", "more-share-intake", "more-copy-link"})
            QVERIFY2(!page->findChild<QWidget *>(QString::fromLatin1(key)), key);
        // The expected text comes from the view model, so a change of wording there needs no
        // change here.
        QCOMPARE(textOf(page.get(), "more-admission-pending"), MoreViewModel::admissionLinkPendingText());
        QVERIFY_GEOMETRY(page.get());
        QVERIFY(!saveScreen(page.get(), QStringLiteral("more-in-review-") + (desktop ? "desktop" : "compact")
                                            + (dark ? "-dark" : "-light"))
                     .isEmpty());
    }

    // The side reads of the hub failing, one by one and all three: the hub
    // stands with everything that did not depend on them (the name, the
    // settings, sign-out, account deletion); what did says it could not be
    // read, offers nothing in its place (no link to copy or share, no
    // balance, no specialty), and its "Reintentar" reads it once the server
    // answers.
    void sideReadsFailingLeaveTheRestOfTheHub_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("failing"); // "record", "staff", "credits"
        // Each layout gets five rows: one for every single read, in the light theme, and two with
        // all three failing, light and dark. That makes ten, such as "compact-record" and
        // "desktop-all-dark".
        const QStringList all{QStringLiteral("record"), QStringLiteral("staff"), QStringLiteral("credits")};
        for (const bool desktop : {false, true}) {
            const QString layout = desktop ? QStringLiteral("desktop") : QStringLiteral("compact");
            for (const QString &one : all)
                QTest::newRow(qPrintable(layout + QLatin1Char('-') + one)) << desktop << false << QStringList{one};
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(layout + QStringLiteral("-all") + (dark ? "-dark" : "-light")))
                    << desktop << dark << all;
        }
    }
    // Runs in two halves on the same page: first with the chosen reads failing, then with the
    // faults cleared and each visible retry pressed. The page is not rebuilt in between, so it has
    // to follow the model's changes by itself.
    void sideReadsFailingLeaveTheRestOfTheHub()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        QFETCH(QStringList, failing);
        ScreenTheme theme(dark);
        AccountRig rig;
        // Turns the short names of the rows into server paths. A name missing here would look up
        // as an empty path, so the keys must match those in the data function.
        const QHash<QString, QByteArray> paths{{QStringLiteral("record"), "/api/app/professional"},
                                              {QStringLiteral("staff"), "/api/app/staff/me"},
                                              {QStringLiteral("credits"), "/api/app/creditos/mios"}};
        // Set before the load, so the very first reads meet the error.
        for (const QString &read : failing)
            rig.faults().status(paths.value(read), 500, 20);
        MoreViewModel vm;
        runSync(vm.load());
        // A failed side read must not count as a failure of the page; that is kept for the profile
        // read, which a later test breaks.
        QVERIFY(!vm.pageLoadFailed());
        std::unique_ptr<QWidget> page;
        if (desktop)
            page = std::make_unique<MoreDesktopLayout>(&vm);
        else
            page = std::make_unique<MoreCompact>(&vm);
        showScreen(page.get(), desktop ? QSize(1280, 900) : QSize(420, 1400));
        QCoreApplication::processEvents();
        // A name may belong to several widgets, some of them hidden, so one visible match is
        // enough. isVisibleTo also takes hidden parents up to the page into account, which a
        // lookup by name would miss.
        const auto visible = [&page](const QString &name) {
            for (QWidget *widget : page->findChildren<QWidget *>(name))
                if (widget->isVisibleTo(page.get()))
                    return true;
            return false;
        };
        // These flags are the expected values below, so each comparison works both ways: a notice
        // must show when its read failed and must not show when it did not.
        const bool record = failing.contains(QStringLiteral("record"));
        const bool staff = failing.contains(QStringLiteral("staff"));
        const bool credits = failing.contains(QStringLiteral("credits"));
        QVERIFY(!visible(QStringLiteral("more-load-error")));
        QCOMPARE(textOf(page.get(), "more-display-name"), QStringLiteral("Lucía Fernández"));
        for (const char *key : {"more-general", "more-formularios", "more-agenda", "more-configuraciones",
                                "more-notificaciones", "more-logout", "more-delete-account", "more-invite-colleague",
                                "more-creditos", "more-admission"})
            QVERIFY2(visible(QString::fromLatin1(key)), key);
        QCOMPARE(visible(QStringLiteral("more-record-unread")), record);
        // The staff notice is looked up by its own name on the desktop and by its retry in the
        // compact layout.
        QCOMPARE(visible(desktop ? QStringLiteral("more-staff-unread") : QStringLiteral("more-staff-unread-retry")),
                 staff);
        QCOMPARE(visible(QStringLiteral("more-creditos-unread")), credits);
        // Link, sharing and badge all hang on the staff read and vanish together when it fails,
        // while the balance hangs on the credits read alone.
        QCOMPARE(visible(QStringLiteral("more-admission-link")), !staff);
        QCOMPARE(visible(QStringLiteral("more-share-intake")), !staff);
        QCOMPARE(visible(QStringLiteral("more-verified-badge")), !staff);
        QCOMPARE(visible(QStringLiteral("more-creditos-saldo")), !credits);
        QVERIFY_GEOMETRY(page.get());
        // The file name holds only layout and theme, so a row with a single failure would write to
        // the same name as the light row with all three.
        if (failing.size() > 1)
            QVERIFY(!saveScreen(page.get(), QStringLiteral("more-side-reads-unread-") + (desktop ? "desktop" : "compact")
                                                + (dark ? "-dark" : "-light"))
                         .isEmpty());

        // Once the server answers, each "Reintentar" reads its part.
        rig.faults().clear();
        const QStringList retries{QStringLiteral("more-record-unread-retry"), QStringLiteral("more-staff-unread-retry"),
                                  QStringLiteral("more-creditos-unread-retry")};
        for (const QString &name : retries) {
            // Looked up anew on every pass, since an earlier retry may have changed the page. It
            // stays null for a read that did not fail, and that name is skipped.
            QWidget *retry = nullptr;
            for (QWidget *widget : page->findChildren<QWidget *>(name))
                if (widget->isVisibleTo(page.get()))
                    retry = widget;
            if (!retry)
                continue;
            // Not every retry is a TapSurface. Those that are get tapped directly and must accept
            // it; the others get a real click, which QTest places in the middle of the widget.
            if (auto *surface = qobject_cast<TapSurface *>(retry))
                QVERIFY(surface->tap());
            else
                QTest::mouseClick(retry, Qt::LeftButton);
            // Waits until none of the three reads is running, so retries do not overlap, then lets
            // the page take in the result before the next retry is looked up.
            QVERIFY(spinUntil([&] { return !vm.busy(MoreViewModel::recordKey()) && !vm.busy(MoreViewModel::staffKey())
                                           && !vm.busy(MoreViewModel::creditsKey()); }));
            QCoreApplication::processEvents();
        }
        // Holds for every row: a read that never failed is not unread either, so all three flags
        // must be down in the end.
        QVERIFY(spinUntil([&] { return !vm.recordUnread() && !vm.staffUnread() && !vm.creditsUnread(); }));
        QCoreApplication::processEvents();
        QVERIFY(visible(QStringLiteral("more-admission-link")));
        QVERIFY(visible(QStringLiteral("more-creditos-saldo")));
        QVERIFY(!visible(QStringLiteral("more-record-unread")));
        QVERIFY_GEOMETRY(page.get());
    }

    // Who is signed in could not be read: the page says so over the cards
    // and shows no name; the link, the balance and every entry stand.
    void aProfileFailingLeavesTheLinkAndTheBalance_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }
    // Here the read that fails is the profile, and this one does count as a failure of the page.
    // The other reads still succeed, so the load must not stop at the error.
    void aProfileFailingLeavesTheLinkAndTheBalance()
    {
        QFETCH(bool, desktop);
        AccountRig rig;
        rig.faults().status("/api/account/my-profile", 500, 20);
        MoreViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.pageLoadFailed());
        std::unique_ptr<QWidget> page;
        if (desktop)
            page = std::make_unique<MoreDesktopLayout>(&vm);
        else
            page = std::make_unique<MoreCompact>(&vm);
        showScreen(page.get(), desktop ? QSize(1280, 900) : QSize(420, 1400));
        QCoreApplication::processEvents();
        const auto visible = [&page](const char *name) {
            for (QWidget *widget : page->findChildren<QWidget *>(QString::fromLatin1(name)))
                if (widget->isVisibleTo(page.get()))
                    return true;
            return false;
        };
        QVERIFY(visible("more-load-error"));
        QVERIFY(!visible("more-display-name"));
        // Alone in its card, the link's band rounds all four corners.
        if (!desktop)
            QVERIFY(page->findChild<MoreAdmissionBand *>()->wholeCard());
        // These depend on reads that succeeded or on none at all, so the missing profile must not
        // take them away.
        for (const char *key : {"more-admission-link", "more-share-intake", "more-creditos-saldo", "more-general",
                                "more-logout", "more-delete-account"})
            QVERIFY2(visible(key), key);
        QVERIFY_GEOMETRY(page.get());
        QVERIFY(!saveScreen(page.get(), QStringLiteral("more-profile-unread-") + (desktop ? "desktop" : "compact"))
                     .isEmpty());
    }

    // The shared rows supply the "size" and "dark" columns that the test fetches.
    void desktopHubLinesAndGeometry_data() { addScreenRows(); }
    // Checks fine alignment of the desktop hub at each of the given window sizes, where rows of
    // different heights could pull titles, icons and subtitles apart.
    void desktopHubLinesAndGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig;
        MoreViewModel vm;
        runSync(vm.load());
        vm.loadVersion();
        MoreDesktopLayout page(&vm);
        showScreen(&page, size);
        QVERIFY_GEOMETRY(&page);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("more-verified-badge")));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("more-slot-duration")));
        // "Mis créditos" on the middle of its icon.
        auto *creditsTitle = page.findChild<QWidget *>(QStringLiteral("more-creditos-title"));
        auto *creditsIcon = page.findChild<QWidget *>(QStringLiteral("more-creditos-icon"));
        QVERIFY(creditsTitle && creditsIcon);
        // Centres are whole pixels, so two widgets on the same middle line can differ by one: a
        // height of 20 has its centre at 9, a height of 21 at 10. Hence the tolerance of one
        // pixel.
        QVERIFY(qAbs(creditsTitle->mapTo(&page, creditsTitle->rect().center()).y()
                     - creditsIcon->mapTo(&page, creditsIcon->rect().center()).y())
                <= 1);
        // A tile's subtitle right under its title, however tall its row makes it.
        const QList<AccountNavTile *> tiles = page.findChildren<AccountNavTile *>();
        QVERIFY(!tiles.isEmpty());
        for (AccountNavTile *tile : tiles) {
            // Hidden lines are left out, and exactly two must remain. The first is taken as the
            // title and the second as the subtitle, so their order among the tile's children
            // matters.
            QList<TextLine *> lines;
            for (TextLine *line : tile->findChildren<TextLine *>())
                if (line->isVisibleTo(tile))
                    lines << line;
            QCOMPARE(lines.size(), 2);
            // The gap runs from the title's lower edge to the subtitle's top. A title at y 12 that
            // is 20 high ends at 32, so a subtitle at 33 gives 1 and passes; a negative gap would
            // mean that they overlap.
            const int gap = lines[1]->mapTo(tile, QPoint(0, 0)).y() - lines[0]->mapTo(tile, QPoint(0, lines[0]->height())).y();
            QVERIFY2(gap >= 0 && gap <= 2, qPrintable(tile->accessibleName() + QStringLiteral(": %1 px").arg(gap)));
        }
        QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(&page);
        QVERIFY(!saveScreen(&page, screenName(QStringLiteral("more-desktop"), size, dark)).isEmpty());
    }

    void compactScreenshots_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("dark");
        // Six routes in two themes, twelve rows. A route added here also needs a builder in
        // routeAccountPages, or there is no page to check.
        for (const char *route : {"/more-view", "/general-settings-view", "/idioma-view", "/configuraciones-view",
                                  "/invitar-colegas-view", "/comunidad-view"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(route) + (dark ? "-dark" : "-light")))
                    << QString::fromLatin1(route) << dark;
    }
    void compactScreenshots()
    {
        QFETCH(QString, route);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig;
        routeAccountPages(rig);
        start(rig.app.navigation->navigateTo(route));
        showScreen(&rig.app.window, QSize(420, 900));
        // The condition is never true, so this simply spins until its limit of 600 and the result
        // is ignored. The routes have no common sign of being ready, and this gives each of them
        // the same time to load and settle.
        spinUntil([] { return false; }, 600);
        QWidget *page = rig.app.navigator->currentWidget();
        QVERIFY_GEOMETRY(page);
        // Builds the file name from the route: "/more-view" loses its slash and "-view" and
        // becomes "more-compact-dark" in the dark theme.
        const QString name = route.mid(1).replace(QStringLiteral("-view"), QString()) +
                             (dark ? QStringLiteral("-compact-dark") : QStringLiteral("-compact-light"));
        QVERIFY(!saveScreen(&rig.app.window, name).isEmpty());
    }

    void desktopScreenshots_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        // The hub is not among these, since its desktop layout has a test of its own above.
        for (const char *screen : {"general-settings", "idioma", "configuraciones", "invitar-colegas", "comunidad"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(screen) + (dark ? "-dark" : "-light")))
                    << QString::fromLatin1(screen) << dark;
    }
    void desktopScreenshots()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig;
        // With the hub underneath, the page can go back and is drawn with its breadcrumbs.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/more-view"));
        start(rig.app.navigation->navigateTo(QStringLiteral("/") + screen + QStringLiteral("-view")));
        std::unique_ptr<QWidget> page;
        GeneralSettingsViewModel general;
        IdiomaViewModel idioma;
        ConfiguracionesViewModel configuraciones;
        InvitarColegasViewModel invitar;
        ComunidadViewModel comunidad;
        // Only the invitation and booking settings models are loaded before their page is built;
        // the other pages are shown on fresh models. The last branch takes every name not matched
        // above, so a new screen needs its own branch or it would show the booking settings under
        // its name.
        if (screen == QLatin1String("invitar-colegas")) {
            runSync(invitar.load());
            page = std::make_unique<InvitarColegasDesktopLayout>(&invitar);
        } else if (screen == QLatin1String("comunidad")) {
            // buildDesktop hands back a bare pointer, which reset takes over.
            page.reset(ComunidadView::buildDesktop(&comunidad));
        } else if (screen == QLatin1String("general-settings")) {
            page = std::make_unique<GeneralSettingsDesktopLayout>(&general);
        } else if (screen == QLatin1String("idioma")) {
            page = std::make_unique<IdiomaDesktopLayout>(&idioma);
        } else {
            runSync(configuraciones.load());
            page = std::make_unique<ConfiguracionesDesktopLayout>(&configuraciones);
        }
        showScreen(page.get(), QSize(1280, 800));
        QVERIFY_GEOMETRY(page.get());
        QVERIFY(!saveScreen(page.get(), screen + (dark ? QStringLiteral("-desktop-dark") : QStringLiteral("-desktop-light")))
                     .isEmpty());
    }

    // The invitation page whose profile could not be read, in both layouts
    // and themes: the failure with "Reintentar" in place of the link, and no
    // "Copiar" or "Compartir" for an address that is nobody's invitation.
    void invitarColegasFailedScreenshots_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        for (bool desktop : {false, true})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(desktop ? u"desktop" : u"compact",
                                                                     dark ? u"dark" : u"light")))
                    << desktop << dark;
    }
    // The two layouts come about differently: on the desktop the test loads the model and builds
    // the layout itself, in the compact case the routed view does its own loading inside the rig's
    // window. From there on both go through the same checks.
    void invitarColegasFailedScreenshots()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        AccountRig rig;
        // The invitation needs the staff read, so failing that one puts the page into its error
        // state. It is set before either branch loads.
        rig.faults().status("/api/app/staff/me", 500, 20);
        std::unique_ptr<QWidget> own;
        InvitarColegasViewModel invitar;
        // Only borrows what is on screen: the layout held by own on the desktop, the rig's window
        // in the compact case, where own stays empty.
        QWidget *shown = nullptr;
        if (desktop) {
            rig.app.navigation->clearStackAndShow(QStringLiteral("/more-view"));
            start(rig.app.navigation->navigateTo(QStringLiteral("/invitar-colegas-view")));
            runSync(invitar.load());
            own = std::make_unique<InvitarColegasDesktopLayout>(&invitar);
            showScreen(own.get(), QSize(1280, 800));
            shown = own.get();
        } else {
            routeAccountPages(rig);
            start(rig.app.navigation->navigateTo(QStringLiteral("/invitar-colegas-view")));
            showScreen(&rig.app.window, QSize(420, 900));
            shown = &rig.app.window;
        }
        const auto visible = [shown](const char *name) {
            for (QWidget *widget : shown->findChildren<QWidget *>(QString::fromLatin1(name)))
                if (widget->isVisibleTo(shown))
                    return true;
            return false;
        };
        // The retry is awaited first because the compact page loads in its own time; checked
        // earlier, the missing buttons could just mean that nothing has arrived yet.
        QVERIFY(spinUntil([&] { return visible("invitar-colegas-load-error-retry"); }));
        QVERIFY(!visible("invitar-colegas-copy"));
        QVERIFY(!visible("invitar-colegas-share"));
        QVERIFY(!visible("invitar-colegas-open-page"));
        QVERIFY_GEOMETRY(shown);
        QVERIFY(!saveScreen(shown, QStringLiteral("invitar-colegas-load-failed-") +
                                       (desktop ? QStringLiteral("desktop-") : QStringLiteral("compact-")) +
                                       (dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
    }
};

// Supplies main(), which creates the application object and runs the slots. The include after it
// is needed because a class with Q_OBJECT is declared in this source file and not in a header, so
// its generated code has to be compiled in here.
QTEST_MAIN(TestAccountScreens)
#include "test_account_screens.moc"
