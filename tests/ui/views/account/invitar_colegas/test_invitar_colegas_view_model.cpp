#include "config/app_config.h"
#include "dev_reply.h"
#include "support/account_rig.h"
#include "ui/views/account/comunidad/comunidad_view_model.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"

#include <QTest>

using namespace testing_support;

namespace {

// A share sheet that takes a second of virtual time to open.
core::Task<bool> slowShare(FakeScheduler *time, FakeShareService *sheet, QString text)
{
    co_await time->sleep(1000);
    const bool shared = co_await sheet->shareText(text, QString());
    co_return shared;
}

void useSlowShareSheet(AccountRig &rig)
{
    FakeScheduler *time = &rig.time();
    FakeShareService *sheet = rig.share;
    FakeClipboard *board = rig.clipboard;
    core::locator().replace<ColleagueInviteService>(
        new ColleagueInviteService([time, sheet](QString text) { return slowShare(time, sheet, text); },
                                   [board](QString text) { board->setText(text); }));
}

} // namespace

class TestInvitarColegasViewModel : public QObject
{
    Q_OBJECT

private slots:
    void linkFromTheServersSlug()
    {
        AccountRig rig;
        InvitarColegasViewModel model(&rig.time());
        runSync(model.load());
        QCOMPARE(model.inviteUrl(), AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/lucia-fernandez"));
        QVERIFY(model.inviteLinkLabel().endsWith(QStringLiteral("/invitacion/lucia-fernandez")));
        QVERIFY(!model.inviteLinkLabel().contains(QStringLiteral("://")));
    }

    // The profile that could not be read (an error status or an answer that
    // cannot be read), on the first load or on a reload: the failure is the
    // page's load's, and with nothing read there is no link to copy, share or
    // open (the bare web-app address is nobody's invitation); a reload that
    // failed keeps the link read before. A load that works brings the link.
    void aProfileThatCannotBeReadOffersNoLink_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("unreadable");
        for (const bool reload : {false, true})
            for (const bool unreadable : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(reload ? u"reload" : u"first load",
                                                                      unreadable ? u"unreadable" : u"500")))
                    << reload << unreadable;
    }

    void aProfileThatCannotBeReadOffersNoLink()
    {
        QFETCH(bool, reload);
        QFETCH(bool, unreadable);
        AccountRig rig;
        InvitarColegasViewModel model(&rig.time());
        QStringList written;
        model.setClipboardWriter([&written](const QString &text) { written << text; });
        const QString link = AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/lucia-fernandez");
        if (reload) {
            runSync(model.load());
            QCOMPARE(model.inviteUrl(), link);
        }
        constexpr int times = 20; // whatever the client tries again
        if (unreadable)
            rig.faults().answerNext("/api/app/staff/me", DevReply::text(200, "{\"sin cerrar\": [", "application/json"),
                                    times);
        else
            rig.faults().status("/api/app/staff/me", 500, times);
        runSync(reload ? model.reload() : model.load());
        QVERIFY(model.pageLoadFailed());
        QVERIFY(model.hasErrorFor(InvitarColegasViewModel::loadKey()));
        QCOMPARE(model.hasLink(), reload);
        model.copyLink();
        runSync(model.share());
        model.openInvitePage();
        if (reload) {
            QCOMPARE(written, QStringList{link});
            QCOMPARE(rig.share->shared.size(), 1);
            QCOMPARE(rig.app.launcher->opened.size(), 1);
            return;
        }
        QVERIFY(written.isEmpty());
        QVERIFY(!model.copied());
        QVERIFY(rig.share->shared.isEmpty());
        QVERIFY(rig.app.launcher->opened.isEmpty());

        rig.faults().clear();
        runSync(model.reload());
        QVERIFY(!model.pageLoadFailed());
        QVERIFY(model.hasLink());
        QCOMPARE(model.inviteUrl(), link);
    }

    void copiedFlagLastsTwoSecondsAfterTheLastCopy()
    {
        AccountRig rig;
        InvitarColegasViewModel model(&rig.time());
        QStringList written;
        model.setClipboardWriter([&written](const QString &text) { written << text; });
        runSync(model.load());
        model.copyLink();
        QVERIFY(model.copied());
        QCOMPARE(written, QStringList{model.inviteUrl()});
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link de invitación copiado"));
        rig.time().advance(1500);
        model.copyLink();
        rig.time().advance(1500);
        QVERIFY(model.copied()); // 3 s after the first copy, 1.5 s after the second
        rig.time().advance(499);
        QVERIFY(model.copied());
        rig.time().advance(1);
        QVERIFY(!model.copied());
        QCOMPARE(written.size(), 2);
    }

    void aSecondShareWhileOneRunsIsIgnored()
    {
        AccountRig rig;
        InvitarColegasViewModel model(&rig.time());
        runSync(model.load());
        useSlowShareSheet(rig);
        auto first = start(model.share());
        QVERIFY(model.busy(InvitarColegasViewModel::shareKey()));
        auto second = start(model.share());
        QVERIFY(second->done);
        rig.time().advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(rig.share->shared.size(), 1);
        QVERIFY(!model.busy(InvitarColegasViewModel::shareKey()));
    }

    void openingThePage()
    {
        AccountRig rig;
        InvitarColegasViewModel model(&rig.time());
        runSync(model.load());
        model.openInvitePage();
        QCOMPARE(rig.app.launcher->opened.size(), 1);
        QCOMPARE(rig.app.launcher->opened[0].toString(), model.inviteUrl());
        rig.app.launcher->answer = false;
        model.openInvitePage();
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("No se pudo abrir el navegador"));
        model.setLinkOpener([](const QString &) -> bool { throw std::runtime_error("sin navegador"); });
        rig.snackbar->hideSnackbar();
        model.openInvitePage();
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("No se pudo abrir el navegador"));
    }

    void communityInvitationIgnoresASecondTap()
    {
        AccountRig rig;
        ComunidadViewModel model;
        useSlowShareSheet(rig);
        auto first = start(model.invitarColegas());
        QVERIFY(model.busy(ComunidadViewModel::invitarKey()));
        auto second = start(model.invitarColegas());
        QVERIFY(second->done);
        QVERIFY(spinUntil([&] {
            rig.time().advance(50);
            return first->done;
        }));
        QCOMPARE(rig.share->shared.size(), 1);
        QCOMPARE(rig.count("GET", "/api/app/staff/me"), 1);
        QVERIFY(!model.busy(ComunidadViewModel::invitarKey()));
    }
};

QTEST_MAIN(TestInvitarColegasViewModel)
#include "test_invitar_colegas_view_model.moc"
