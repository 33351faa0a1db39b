/*
 * Checks the two client navigation bars and ClientBottomNavModel against unread counts and patient
 * names that a PortalRig supplies. Counts go in through conversationWithUnread and come out later
 * as badge texts, accessible names and the model's changed signal, because the notification waits
 * for the event loop. The tests therefore spin the loop or use the QTRY macros before they
 * compare. Taps travel the other way, from a tab through the callback given to the bar. Each test
 * builds its rig before any model or bar, so the rig is also destroyed after them.
 */
#include "ui/widgets/patient_side/client_bottom_nav.h"
#include "ui/widgets/patient_side/client_bottom_nav_model.h"
#include "ui/widgets/patient_side/client_nav_tabs.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include "support/portal_rig.h"
#include "ui/widgets/common/tap_surface.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using testing_support::PortalRig;

namespace {

// Gives the badge's text as the user would see it, or a null string when the badge is hidden.
// isVisibleTo asks whether the badge would show once its window does, so the answer doesn't depend
// on the window itself being on screen. QString's equality treats null and empty alike, so a
// visible badge with no text would compare equal to a hidden one.
QString shown(QWidget *badge)
{
    return badge->isVisibleTo(badge->window()) ? badge->property("shownText").toString() : QString();
}

} // namespace

class TestClientNavigation : public QObject
{
    Q_OBJECT

private slots:
    void badgesOnBothNavigations_data()
    {
        // The rows sit on both sides of the cap: 99 is still written out, 100 is the first total
        // shown as "99+". A total of 0 expects no badge text at all.
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("badge");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("5") << 5 << QStringLiteral("5");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("150") << 150 << QStringLiteral("99+");
    }

    void badgesOnBothNavigations()
    {
        QFETCH(int, total);
        QFETCH(QString, badge);
        PortalRig rig;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // The empty callback is enough here, since no tab is tapped. The layout hands both bars to
        // the window, which deletes them.
        auto *bottom = new ClientBottomNav(ClientTab::home, {});
        auto *top = new ClientTopNav(ClientTab::home, {});
        column->addWidget(top);
        column->addWidget(bottom);
        window.resize(600, 300);
        window.show();
        // Two conversations make up the total.
        rig.conversationWithUnread(QStringLiteral("a"), total / 2);
        // The second half takes the remainder, so odd totals survive the integer division: 5 is
        // split into 2 and 3, and 0 into 0 and 0.
        rig.conversationWithUnread(QStringLiteral("b"), total - total / 2);
        auto *bottomBadge = bottom->findChild<QWidget *>(QStringLiteral("client-tab-badge"));
        auto *topBadge = top->findChild<QWidget *>(QStringLiteral("client-unread-badge"));
        QVERIFY(bottomBadge && topBadge);
        // The badges follow the conversations through the event loop, so they are polled; once
        // both match, the count can be compared directly. That count stays exact where the badge
        // is capped: 150 against "99+".
        QTRY_COMPARE(shown(bottomBadge), badge);
        QTRY_COMPARE(shown(topBadge), badge);
        QCOMPARE(bottom->unreadCount(), total);
        if (total > 0)
            QCOMPARE(topBadge->accessibleName(), QString::number(total) + QStringLiteral(" sin leer"));
        // Only the chat tab carries it.
        QCOMPARE(bottomBadge->parentWidget()->objectName(), QStringLiteral("client-tab-chat"));
    }

    // The top tabs stay where the pointer found them when the chat's badge
    // goes (its messages read) and when it comes again, at the portal's
    // desktop widths.
    void theTopTabsStayWhenTheBadgeGoes_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1000") << 1000;
        QTest::newRow("1440") << 1440;
    }

    void theTopTabsStayWhenTheBadgeGoes()
    {
        QFETCH(int, width);
        PortalRig rig;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *top = new ClientTopNav(ClientTab::home, {});
        column->addWidget(top);
        column->addStretch();
        window.resize(width, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Collects the tabs' rectangles in window coordinates, so that a shift of any parent shows
        // as well. The events are processed three times because one layout pass can post another.
        // A tab that isn't found is left out, which is why the size of the first result is
        // compared with clientNavTabs() before it serves as the reference.
        const auto places = [&] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QList<QRect> found;
            for (const ClientNavTab &tab : clientNavTabs())
                if (QWidget *item = top->findChild<QWidget *>(tab.key))
                    found.append(QRect(item->mapTo(&window, QPoint(0, 0)), item->size()));
            return found;
        };
        auto *badge = top->findChild<QWidget *>(QStringLiteral("client-unread-badge"));
        QVERIFY(badge);
        rig.conversationWithUnread(QStringLiteral("a"), 3);
        QTRY_COMPARE(shown(badge), QStringLiteral("3"));
        const QList<QRect> withBadge = places();
        QCOMPARE(withBadge.size(), int(clientNavTabs().size()));
        // The same id again replaces the conversation's count, so the total falls from 3 to 0 and
        // the badge goes.
        rig.conversationWithUnread(QStringLiteral("a"), 0);
        QTRY_COMPARE(shown(badge), QString());
        QCOMPARE(places(), withBadge);
        // The badge returns with another number, 2 instead of 3, and the tabs must still match the
        // first measurement.
        rig.conversationWithUnread(QStringLiteral("a"), 2);
        QTRY_COMPARE(shown(badge), QStringLiteral("2"));
        QCOMPARE(places(), withBadge);
    }

    void changesInOneTurnNotifyOnceAndAnUnchangedTotalNever()
    {
        PortalRig rig;
        ClientBottomNavModel model;
        QSignalSpy changed(&model, &ClientBottomNavModel::changed);
        rig.conversationWithUnread(QStringLiteral("a"), 1);
        rig.conversationWithUnread(QStringLiteral("b"), 2);
        rig.conversationWithUnread(QStringLiteral("c"), 3);
        // Nothing may be emitted inside the three calls themselves; a model that notified at once
        // would already stand at 3 here.
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
        // One more turn of the loop, so that a second, late notification would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.lastUnreadTotal(), 6);

        // A store change that keeps the total.
        rig.conversationWithUnread(QStringLiteral("c"), 3);
        // The conversation "c" keeps its 3 and "d" adds 0, so the total is again 1 + 2 + 3 = 6 and
        // the signal count must stay at 1.
        rig.conversationWithUnread(QStringLiteral("d"), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void aDisposedModelStaysSilent()
    {
        PortalRig rig;
        ClientBottomNavModel model;
        QSignalSpy changed(&model, &ClientBottomNavModel::changed);
        rig.conversationWithUnread(QStringLiteral("a"), 4);
        // Disposed while its notification waits for the event loop.
        model.dispose();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // A change after the disposal must not reach the spy either, not just the one that was
        // already waiting.
        rig.conversationWithUnread(QStringLiteral("b"), 4);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    void initialsAndFirstName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("firstName");
        // With two words in the name the surname plays no part: "MJ", not "MP". The initials are
        // put in capitals, while the first name keeps its stored small letter and loses the blanks
        // around it.
        QTest::newRow("two words with blanks") << QStringLiteral("  martín   josé  ") << QStringLiteral("Pereira")
                                               << QStringLiteral("MJ") << QStringLiteral("martín");
        QTest::newRow("name and surname") << QStringLiteral("Camila") << QStringLiteral("Núñez") << QStringLiteral("CN")
                                          << QStringLiteral("Camila");
        // Empty fields fall back to "P" and "Paciente", so neither the initials nor the greeting
        // name is ever blank in this case.
        QTest::newRow("nothing stored") << QString() << QString() << QStringLiteral("P") << QStringLiteral("Paciente");
    }

    void initialsAndFirstName()
    {
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(QString, initials);
        QFETCH(QString, firstName);
        PortalRig rig;
        // Stored before the model and the bar are built, so the test doesn't depend on either of
        // them following a later change.
        rig.flow->patientName = name;
        rig.flow->patientSurname = surname;
        ClientBottomNavModel model;
        QCOMPARE(model.patientInitials(), initials);
        QCOMPARE(model.patientFirstName(), firstName);
        ClientTopNav top(ClientTab::home, {});
        auto *account = top.findChild<QWidget *>(QStringLiteral("client-account-button"));
        QVERIFY(account);
        QCOMPARE(account->accessibleName(), QStringLiteral("Tu perfil"));
    }

    void everyTabAndTheAccountButtonReportTheirTab()
    {
        PortalRig rig;
        QList<ClientTab> chosen;
        // Both bars write to the same list. It is declared before them and so outlives them, which
        // the captured reference needs.
        const auto record = [&chosen](ClientTab tab) { chosen.append(tab); };
        ClientBottomNav bottom(ClientTab::home, record);
        ClientTopNav top(ClientTab::home, record);
        bottom.resize(400, 80);
        top.resize(1200, 80);
        bottom.show();
        top.show();
        const QStringList keys{QStringLiteral("client-tab-home"), QStringLiteral("client-tab-sessions"),
                               QStringLiteral("client-tab-chat"), QStringLiteral("client-tab-profile")};
        // The bottom bar is tapped through first, then the top one, which gives eight entries: the
        // four tabs in key order, twice. Both bars use the same object names, so each lookup
        // starts from its own bar.
        for (QWidget *nav : {static_cast<QWidget *>(&bottom), static_cast<QWidget *>(&top)})
            for (const QString &key : keys) {
                auto *tab = nav->findChild<TapSurface *>(key);
                QVERIFY2(tab, qPrintable(key));
                QVERIFY(tab->tap());
            }
        const QList<ClientTab> order{ClientTab::home, ClientTab::sessions, ClientTab::chat, ClientTab::profile};
        QCOMPARE(chosen, order + order);
        auto *account = top.findChild<TapSurface *>(QStringLiteral("client-account-button"));
        QVERIFY(account->tap());
        QCOMPARE(chosen.last(), ClientTab::profile);
        QCOMPARE(top.findChild<QWidget *>(QStringLiteral("client-top-nav-tabs"))->accessibleName(), QStringLiteral("Principal"));
    }

    void theBottomBarGivesWayFrom840()
    {
        PortalRig rig;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // Without margins the bar is exactly as wide as the window, so 839 and 840 hold for both.
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        auto *bottom = new ClientBottomNav(ClientTab::home, {});
        column->addWidget(bottom);
        window.resize(839, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!bottom->collapsed());
        QVERIFY(bottom->height() > 0);
        window.resize(840, 600);
        QTRY_VERIFY(bottom->collapsed());
        // The height is awaited separately from the flag, as the layout may apply it in a later
        // turn.
        QTRY_COMPARE(bottom->height(), 0);
        // Going back to 839 shows that the collapse can be undone and that the bar regains its
        // height.
        window.resize(839, 600);
        QTRY_VERIFY(bottom->height() > 0);
    }
};

QTEST_MAIN(TestClientNavigation)
#include "test_client_navigation.moc"
