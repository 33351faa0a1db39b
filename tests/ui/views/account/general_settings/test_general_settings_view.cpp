// General settings when the clinic's profile (read only for its time zone)
// does not arrive: the page says so, with "Reintentar", above the three
// entries, which need no server and stay usable; it shows no zone it did
// not receive; F5 and "Reintentar" read it again. Pictures of the failed
// page in both layouts and themes, with the geometry check.
#include "ui/views/account/general_settings/general_settings_view.h"
#include "ui/views/account/general_settings/general_settings_view_model.h"

#include "support/account_rig.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QTest>
#include <QVBoxLayout>

using testing_support::AccountRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

const QByteArray kStaffMe = "/api/app/staff/me";
const QString kNotice = QStringLiteral("general-settings-load-error");

void failNext(AccountRig &rig, const QString &fault)
{
    constexpr int times = 20;
    if (fault == u"unreadable")
        rig.faults().answerNext(kStaffMe, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
    else
        rig.faults().status(kStaffMe, 500, times);
}

void addFaultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("500") << QStringLiteral("500");
    QTest::newRow("unreadable") << QStringLiteral("unreadable");
}

template<class T = QWidget>
T *shown(QWidget *root, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisibleTo(root))
            return widget;
    return nullptr;
}

} // namespace

class TestGeneralSettingsView : public QObject
{
    Q_OBJECT

private slots:
    // The profile's failure is the page's, under a key of its own; the retry
    // reads it again and the failure goes.
    void aFailedLoadIsThePagesFailure_data() { addFaultRows(); }
    void aFailedLoadIsThePagesFailure()
    {
        QFETCH(QString, fault);
        AccountRig rig;
        GeneralSettingsViewModel vm;
        QCOMPARE(vm.pageLoadKey(), GeneralSettingsViewModel::perfilKey());
        failNext(rig, fault);
        runSync(vm.load());
        QVERIFY(vm.pageLoadFailed());
        QVERIFY(!vm.pageLoadError().isEmpty());
        QVERIFY(!vm.pageContentKnown());

        rig.faults().clear();
        const int before = rig.count("GET", kStaffMe);
        runSync(vm.reload());
        QCOMPARE(rig.count("GET", kStaffMe), before + 1);
        QVERIFY(!vm.pageLoadFailed());
        QVERIFY(vm.pageContentKnown());
    }

    // On screen: the failure above the entries, in both layouts; the entries
    // stay and act; "Reintentar" with the server back ends the failure, and
    // F5 reads the profile again.
    void onScreen_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        for (const bool desktop : {false, true})
            for (const bool dark : {false, true})
                QTest::addRow("%s %s", desktop ? "desktop" : "compact", dark ? "dark" : "light") << desktop << dark;
    }
    void onScreen()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AccountRig rig;
        failNext(rig, QStringLiteral("500"));
        DesktopShellScope root;
        new QVBoxLayout(&root);
        root.layout()->setContentsMargins(0, 0, 0, 0);
        auto *view = new GeneralSettingsView;
        root.layout()->addWidget(view);
        root.setHasSidebar(desktop);
        testing_support::showScreen(&root, desktop ? QSize(1280, 800) : QSize(420, 800));
        // The keys go to this window, not to the rig's.
        root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        for (LayoutHost *host : view->findChildren<LayoutHost *>())
            host->refresh();
        GeneralSettingsViewModel *vm = view->viewModel();
        QVERIFY(spinUntil([&] { return vm->pageLoadFailed(); }));
        QVERIFY(spinUntil([&] { return shown<LoadFailedNotice>(&root, kNotice) != nullptr; }));
        QVERIFY(shown(&root, kNotice + QStringLiteral("-retry")));
        auto *message = shown<TextLine>(&root, kNotice + QStringLiteral("-message"));
        QVERIFY(message);
        QCOMPARE(message->text(), GeneralSettingsView::failureMessage());
        // The entries need no server: there, and acting.
        for (const char *entry : {"general-plantillas", "general-marcos", "general-idioma"}) {
            auto *surface = shown<TapSurface>(&root, QString::fromLatin1(entry));
            QVERIFY2(surface, entry);
            QVERIFY2(surface->isEnabled(), entry);
        }
        // Above the entries, where a reader meets it first.
        QWidget *first = shown(&root, QStringLiteral("general-plantillas"));
        QVERIFY(shown(&root, kNotice)->mapTo(&root, QPoint(0, 0)).y() < first->mapTo(&root, QPoint(0, 0)).y());
        testing_support::waitForSoundGeometry(&root, 5000);
        QVERIFY_GEOMETRY(&root);
        QVERIFY(!testing_support::saveScreen(&root, QStringLiteral("general-settings-load-failed-%1-%2")
                                                        .arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                             theme.name()))
                     .isEmpty());

        rig.faults().clear();
        testing_support::PersonWalk walk(&root);
        int before = rig.count("GET", kStaffMe);
        QVERIFY2(walk.click(kNotice + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return rig.count("GET", kStaffMe) == before + 1 && !vm->anyBusy(); }));
        QVERIFY(!vm->pageLoadFailed());
        QVERIFY(spinUntil([&] { return shown(&root, kNotice) == nullptr; }));

        before = rig.count("GET", kStaffMe);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return rig.count("GET", kStaffMe) == before + 1 && !vm->anyBusy(); }));
        QVERIFY(!vm->pageLoadFailed());
    }
};

QTEST_MAIN(TestGeneralSettingsView)
#include "test_general_settings_view.moc"
