#include "config/app_config.h"
#include "dev_reply.h"
#include "support/account_rig.h"
#include "ui/views/account/comunidad/comunidad_view_model.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"

#include <QTest>

using namespace testing_support;

namespace {

// Share sheets asked for and still opening.
int sheetsOpening = 0;

// A share sheet that takes a second of virtual time to open.
core::Task<bool> slowShare(FakeScheduler *time, FakeShareService *sheet, QString text)
{
    ++sheetsOpening;
    co_await time->sleep(1000);
    --sheetsOpening;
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

    // An account the server gave no slug (none, null, blank): the link is
    // the slug of her name (name and surname, trimmed, folded and joined by
    // "-"), on the page, copied, shared and opened, and shared the same from
    // the account hub and the community page, which name no slug; only an
    // account without a name has the web app's bare address. A name that
    // could not be read is the page's failed load (no link is offered).
    void aLinkWithoutASlugTakesTheSlugOfTheName_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("expected");
        const QString base = AppConfig::intakeBaseUrlNormalized();
        const QString invite = base + QStringLiteral("/invitacion/");
        QTest::newRow("no slug, name and surname") << QStringLiteral("<none>") << QStringLiteral("José")
                                                   << QStringLiteral("Núñez") << invite + QStringLiteral("jose-nunez");
        QTest::newRow("null slug, name with spaces around") << QStringLiteral("<null>") << QStringLiteral("  José  ")
                                                            << QString() << invite + QStringLiteral("jose");
        QTest::newRow("blank slug, a letter not folded") << QStringLiteral("   ") << QStringLiteral("François")
                                                         << QStringLiteral("Peña") << invite + QStringLiteral("fran-ois-pena");
        QTest::newRow("no slug, no name") << QStringLiteral("<none>") << QString() << QString() << base;
        QTest::newRow("no slug, the name unreadable") << QStringLiteral("<none>") << QStringLiteral("<unreadable>")
                                                      << QString() << QString();
        QTest::newRow("a slug of her own") << QStringLiteral("ana-perez") << QStringLiteral("José") << QString()
                                           << invite + QStringLiteral("ana-perez");
    }

    void aLinkWithoutASlugTakesTheSlugOfTheName()
    {
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(QString, expected);
        AccountRig rig;
        core::Json staff = core::Json::object();
        staff["id"] = "staff-1";
        if (slug == u"<null>")
            staff["slug"] = nullptr;
        else if (slug != u"<none>")
            staff["slug"] = slug.toStdString();
        core::Json profile = core::Json::object();
        profile["userName"] = "terapeuta";
        profile["email"] = "terapeuta@example.com";
        profile["name"] = name.isEmpty() ? core::Json() : core::Json(name.toStdString());
        profile["surname"] = surname.isEmpty() ? core::Json() : core::Json(surname.toStdString());
        const auto answer = [&] {
            rig.faults().answerNext("/api/app/staff/me", DevReply::json(staff), 20);
            if (name == u"<unreadable>")
                rig.faults().answerNext("/api/account/my-profile", DevReply::text(200, "{\"name\": ", "application/json"),
                                        20);
            else
                rig.faults().answerNext("/api/account/my-profile", DevReply::json(profile), 20);
        };
        answer();
        InvitarColegasViewModel model(&rig.time());
        QStringList written;
        model.setClipboardWriter([&written](const QString &text) { written << text; });
        runSync(model.load());
        if (expected.isEmpty()) {
            QVERIFY(model.pageLoadFailed());
            QVERIFY(!model.hasLink());
            model.copyLink();
            QVERIFY(written.isEmpty());
            return;
        }
        QVERIFY(!model.pageLoadFailed());
        QVERIFY(model.hasLink());
        QCOMPARE(model.inviteUrl(), expected);
        model.copyLink();
        QCOMPARE(written, QStringList{expected});
        runSync(model.share());
        QCOMPARE(rig.share->shared.size(), 1);
        QVERIFY(rig.share->shared.last().first.endsWith(expected));
        model.openInvitePage();
        QCOMPARE(rig.app.launcher->opened.value(0).toString(), expected);

        // The community page names no slug: the service finds the same link.
        answer();
        ComunidadViewModel community;
        runSync(community.invitarColegas());
        QCOMPARE(rig.share->shared.size(), 2);
        QVERIFY2(rig.share->shared.last().first.endsWith(expected), qPrintable(rig.share->shared.last().first));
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
        // The link is read from the server first (real time); only the sheet
        // waits on the virtual clock, so it moves once the sheet is opening.
        QVERIFY(spinUntil([&] { return sheetsOpening > 0; }));
        rig.time().advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(rig.share->shared.size(), 1);
        QCOMPARE(rig.count("GET", "/api/app/staff/me"), 1);
        QVERIFY(!model.busy(ComunidadViewModel::invitarKey()));
    }
};

QTEST_MAIN(TestInvitarColegasViewModel)
#include "test_invitar_colegas_view_model.moc"
