/*
 * Exercises the bottom navigation against a real navigation service whose pages are blank widgets.
 * Each test starts from a fresh service in the service locator, attached to a fresh stacked
 * widget; the test then fills the page stack, selects a tab on a small host and compares the stack
 * afterwards. Selecting a tab other than the host's own replaces the whole stack with that tab's
 * root route, while selecting its own tab leaves the stack as it was.
 */
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "support/run_sync.h"
#include "ui/common/tab_navigation.h"

#include <QStackedWidget>
#include <QTest>

// Makes the enum known to the meta-type system, which addColumn and QFETCH use to store and check
// column types.
Q_DECLARE_METATYPE(AppTab)

namespace {

// A view model of a screen that shows the bottom navigation.
class TabHost final : public TabNavigation
{
public:
    explicit TabHost(std::optional<AppTab> tab) : _tab(tab) {}

protected:
    // An empty value means the screen belongs to no tab.
    std::optional<AppTab> currentTab() const override { return _tab; }

private:
    std::optional<AppTab> _tab;
};

} // namespace

class TestTabNavigation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        core::ServiceLocator::instance().reset();
        _navigator = std::make_unique<QStackedWidget>();
        auto *navigation = new core::NavigationService;
        // Each page carries its path as object name and nothing else, so no real screen is built.
        navigation->setPageFactory([](const QString &path, const QVariant &) {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation->attach(_navigator.get());
        // The tab hosts are handed no navigation service, so this registration is what ties their
        // navigation to the stack the tests inspect.
        core::ServiceLocator::instance().replace<core::NavigationService>(navigation);
        _navigation = navigation;
    }

    void cleanup()
    {
        // The locator is emptied first, because the service it holds was attached to the widget
        // destroyed next.
        core::ServiceLocator::instance().reset();
        _navigator.reset();
    }

    void tabs()
    {
        QCOMPARE(AppTabs::all(), (QList<AppTab>{AppTab::today, AppTab::patients, AppTab::comunidad, AppTab::chat,
                                                 AppTab::more}));
        QCOMPARE(AppTabs::label(AppTab::more), QStringLiteral("Más"));
        QCOMPARE(AppTabs::icon(AppTab::today), char16_t(0xE0F5));
        QCOMPARE(AppTabs::icon(AppTab::patients), char16_t(0xE1A4));
        QCOMPARE(AppTabs::icon(AppTab::comunidad), char16_t(0xE46E));
        QCOMPARE(AppTabs::icon(AppTab::chat), char16_t(0xE116));
        QCOMPARE(AppTabs::icon(AppTab::more), char16_t(0xE0B6));
        QCOMPARE(AppTabs::elementKey(AppTab::comunidad), QStringLiteral("tab-comunidad"));
    }

    void anotherTabLeavesOnlyItsScreen_data()
    {
        QTest::addColumn<AppTab>("tab");
        QTest::addColumn<QString>("route");
        QTest::newRow("today") << AppTab::today << QStringLiteral("/today-view");
        QTest::newRow("patients") << AppTab::patients << QStringLiteral("/patients-view");
        QTest::newRow("comunidad") << AppTab::comunidad << QStringLiteral("/comunidad-view");
        QTest::newRow("chat") << AppTab::chat << QStringLiteral("/chat-view");
        QTest::newRow("more") << AppTab::more << QStringLiteral("/more-view");
    }

    void anotherTabLeavesOnlyItsScreen()
    {
        QFETCH(AppTab, tab);
        QFETCH(QString, route);
        QCOMPARE(AppTabs::rootRoute(tab), route);
        // Two pages are stacked so that the final comparison shows both of them gone, not just the
        // top one.
        _navigation->clearStackAndShow(QStringLiteral("/agenda-view"));
        // Started without waiting for the task to finish; the page is on the stack by the time
        // start() returns, as the size check confirms.
        testing_support::start(_navigation->navigateTo(QStringLiteral("/appointment-view")));
        QCOMPARE(_navigation->pageStack().size(), 2);

        // The agenda has no tab of its own: every tab navigates.
        TabHost agenda(std::nullopt);
        testing_support::runSync(agenda.onTabSelected(tab));
        QCOMPARE(_navigation->pageStack(), QStringList{route});
    }

    void ownTabDoesNothing()
    {
        _navigation->clearStackAndShow(QStringLiteral("/today-view"));
        testing_support::start(_navigation->navigateTo(QStringLiteral("/session-prep-view")));
        // The pointer is kept because equal paths alone would not reveal a page that was closed
        // and built again.
        QWidget *top = _navigation->currentPage();
        TabHost today(AppTab::today);
        testing_support::runSync(today.onTabSelected(AppTab::today));
        QCOMPARE(_navigation->pageStack(), (QStringList{QStringLiteral("/today-view"), QStringLiteral("/session-prep-view")}));
        QCOMPARE(_navigation->currentPage(), top);
    }

private:
    std::unique_ptr<QStackedWidget> _navigator;
    // Set by init() and meant for use only until cleanup() resets the locator.
    core::NavigationService *_navigation = nullptr;
};

// Widgets need a QApplication, which QTEST_MAIN creates and the guiless variant does not.
QTEST_MAIN(TestTabNavigation)
#include "test_tab_navigation.moc"
