/*
 * Checks the compact bottom tab bar, in one test inside the shell window and otherwise standing
 * alone. Counts run from the fake services into the bar's model and from there to the badge texts;
 * taps run the other way, from a tab item to the callback given at construction. The bar folds to
 * no height beside the sidebar, so that test needs the whole window, while the others hand the
 * services, or null, straight to the bar. After a change of count or width, settle() comes before
 * the check.
 */
#include "fakes/fake_shell_services.h"
#include "support/shell_window.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/shell/app_bottom_nav_model.h"
#include "ui/widgets/common/tap_surface.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ShellWindow;

class TestAppBottomNav : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // Each row starts on one side of the 840 border and the test then resizes to the other, so
    // both directions are covered: 1200 to 839 and 839 to 1200.
    void besideTheSidebarTheBarTakesNoRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("sidebar at 1200") << 1200 << true;
        QTest::newRow("compact at 839") << 839 << false;
    }
    void besideTheSidebarTheBarTakesNoRoom()
    {
        QFETCH(int, width);
        QFETCH(bool, collapsed);
        ShellWindow ui(width);
        AppBottomNav *bar = nullptr;
        ui.navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addStretch(1);
            bar = new AppBottomNav({AppTab::today, {}}, &ui.services);
            column->addWidget(bar);
            return page;
        });
        ui.show(QStringLiteral("/today-view"));
        QVERIFY(bar);
        QCOMPARE(bar->isCollapsed(), collapsed);
        QCOMPARE(bar->height(), collapsed ? 0 : 10 + 48 + 10);
        // Crossing 840 brings it back or takes it away.
        ui.shell->resize(collapsed ? 839 : 1200, 800);
        ShellWindow::settle();
        QCOMPARE(bar->isCollapsed(), !collapsed);
    }

    void badgesShowTheCounts()
    {
        FakeShellServices services;
        AppBottomNav bar({AppTab::chat, {}}, &services);
        QCOMPARE(bar.badgeText(AppTab::today), QString());
        services.setPending(7);
        services.setUnread(120);
        ShellWindow::settle();
        // 7 is below the cap and shown as it is, 120 is above 99 and becomes "99+"; a zero count
        // gives an empty text, not "0".
        QCOMPARE(bar.badgeText(AppTab::today), QStringLiteral("7"));
        QCOMPARE(bar.badgeText(AppTab::chat), QStringLiteral("99+"));
        QCOMPARE(bar.badgeText(AppTab::patients), QString());
        services.setPending(0);
        ShellWindow::settle();
        QCOMPARE(bar.badgeText(AppTab::today), QString());
    }

    void anUnchangedSumRepaintsNothing()
    {
        FakeShellServices services;
        // Set before the bar exists, so 4 is the model's starting value. The two signals below
        // bring the same sum and must stay silent; the step to 5 then counts once in the model and
        // once in the bar.
        services.unread = 4;
        AppBottomNav bar({AppTab::today, {}}, &services);
        QCOMPARE(bar.model()->unreadTotal(), 4);
        QSignalSpy changed(bar.model(), &AppBottomNavModel::changed);
        emit services.chatChanged();
        emit services.agendaChanged();
        ShellWindow::settle();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bar.refreshCount(), 0);
        services.setUnread(5);
        ShellWindow::settle();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bar.refreshCount(), 1);
    }

    void theCurrentTabIsLitAndTapsAreReported()
    {
        QList<AppTab> taps;
        // No current tab and no services are both accepted: no item is checked and the taps are
        // still reported.
        AppBottomNav agenda({std::nullopt, [&taps](AppTab tab) { taps << tab; }}, nullptr);
        for (const AppTab tab : AppTabs::all()) {
            TapSurface *item = agenda.tabItem(tab);
            QVERIFY(item);
            QCOMPARE(item->objectName(), AppTabs::elementKey(tab));
            QCOMPARE(item->accessibleName(), AppTabs::label(tab));
            QCOMPARE(item->accessibleChecked(), std::optional<bool>(false));
        }
        // With the width fixed, each share can be computed: (400 - 16) / 5 is 76.8, while widgets
        // have whole pixels, hence the tolerance below 1.
        agenda.resize(400, agenda.height());
        agenda.show();
        TapSurface *chat = agenda.tabItem(AppTab::chat);
        QTest::mouseClick(chat, Qt::LeftButton, {}, chat->rect().center());
        QCOMPARE(taps, QList<AppTab>{AppTab::chat});
        // Five equal shares of the width inside 8 at the sides.
        QVERIFY(qAbs(chat->width() - (400 - 16) / 5.0) < 1);

        AppBottomNav patients({AppTab::patients, {}}, nullptr);
        QCOMPARE(patients.tabItem(AppTab::patients)->accessibleChecked(), std::optional<bool>(true));
        QCOMPARE(patients.tabItem(AppTab::today)->accessibleChecked(), std::optional<bool>(false));
    }

    void theBottomPaddingFollowsTheSystemInset()
    {
        AppBottomNav bar({AppTab::today, {}}, nullptr);
        // 10 above the icons (the items reach into it to leave room for badges).
        TapSurface *today = bar.tabItem(AppTab::today);
        QCOMPARE(bar.layout()->contentsMargins().bottom(), 10);
        QCOMPARE(bar.height(), 10 + 48 + 10);
        // The inset takes the place of the 10 below the icons and is not added to it: 10 + 48 + 34
        // gives 92, not 102.
        bar.setBottomInset(34);
        QCOMPARE(bar.layout()->contentsMargins().bottom(), 34);
        QCOMPARE(bar.height(), 10 + 48 + 34);
        QCOMPARE(bar.layout()->contentsMargins().top() + today->sizeHint().height(), 10 + 48);
    }
};

QTEST_MAIN(TestAppBottomNav)
#include "test_app_bottom_nav.moc"
