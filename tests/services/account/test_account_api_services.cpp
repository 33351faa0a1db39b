#include "config/app_config.h"
#include "support/account_rig.h"
#include "ui/common/creditos_format.h"

#include "dev_reply.h"

#include <QTest>
#include <QTimeZone>

using namespace testing_support;

class TestAccountApiServices : public QObject
{
    Q_OBJECT

private slots:
    void creditsOfTheDemoTherapist()
    {
        AccountRig rig;
        const models::MisCreditosDto creditos = runSync(core::locator().get<CreditosApiService>().getMios());
        QCOMPARE(creditos.saldo(), 7.5);
        QCOMPARE(creditos.consumidos(), 42.5);
        QCOMPARE(creditos.totalCargado(), 50.0);
        // 42.5 used out of 50 loaded is 85 percent; the remaining 7.5 is the balance checked
        // above.
        QCOMPARE(CreditosFormat::porcentajeConsumido(creditos.consumidos(), creditos.totalCargado()), 85);
        QCOMPARE(creditos.minutosSesion(), 50);
        // A failed QCOMPARE leaves the test function, so first() below is reached only with
        // entries in the list.
        QCOMPARE(creditos.ultimosConsumos().size(), 6);
        // Newest first, the first the end of the latest recording of the
        // agenda's sessions; the zone-less stamps read as UTC.
        const QDateTime newest = *creditos.ultimosConsumos().first().fecha();
        qint64 latestEnd = 0;
        for (const DevSesion &sesion : rig.server().sessions().all())
            if (sesion.reservationId && sesion.finalizadaMs && sesion.duracionGrabadaSeg.value_or(0) > 0)
                latestEnd = std::max(latestEnd, *sesion.finalizadaMs);
        QCOMPARE(newest.toMSecsSinceEpoch(), latestEnd);
        // Starts at 1 because each entry is compared with the one before it. The comparison is
        // strict, so two equal stamps would fail too.
        for (qsizetype i = 1; i < creditos.ultimosConsumos().size(); ++i)
            QVERIFY(*creditos.ultimosConsumos()[i].fecha() < *creditos.ultimosConsumos()[i - 1].fecha());
        QCOMPARE(rig.count("GET", "/api/app/creditos/mios"), 1);
    }

    void creditsOfAnAccountWithoutPurchasesAreTheDefaults()
    {
        AccountRig rig(devdemo::patientEmail);
        // Compares the whole record with a default-built one, so a field that arrived with another
        // value would show up here.
        QCOMPARE(runSync(core::locator().get<CreditosApiService>().getMios()), models::MisCreditosDto());
    }

    void creditsFailureReachesTheCaller()
    {
        AccountRig rig;
        rig.faults().status("/api/app/creditos/mios", 500);
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(core::locator().get<CreditosApiService>().getMios()));
        // The answer arrives normally, but the balance is text where a number belongs. The error
        // therefore comes from reading the record, unlike the 500 above.
        rig.faults().answerNext("/api/app/creditos/mios", DevReply::json(nlohmann::ordered_json{{"saldo", "mucho"}}));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(core::locator().get<CreditosApiService>().getMios()));
    }

    void webAccessCodeIsOneTimeOnTheServersOwnAddress()
    {
        AccountRig rig;
        CuentaApiService &cuenta = core::locator().get<CuentaApiService>();
        const QString first = runSync(cuenta.crearCodigoAccesoWeb()).url();
        const QString second = runSync(cuenta.crearCodigoAccesoWeb()).url();
        // The slash is added only when missing, so the expected address has exactly one before
        // "web/" whichever way the server reports its base.
        QString base = rig.server().baseUrl().toString();
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        QVERIFY2(first.startsWith(base + QStringLiteral("web/creditos?code=")), qPrintable(first));
        QVERIFY(first != second);
        QCOMPARE(rig.count("POST", "/api/app/cuenta/crear-codigo-acceso-web"), 2);
    }

    void invitationLinks()
    {
        const QString base = AppConfig::intakeBaseUrlNormalized();
        QCOMPARE(ColleagueInviteService::urlFor(QStringLiteral("ana-perez")), base + QStringLiteral("/invitacion/ana-perez"));
        // A missing slug and one made of blanks both give the bare address, without the invitation
        // path.
        QCOMPARE(ColleagueInviteService::urlFor(QString()), base);
        QCOMPARE(ColleagueInviteService::urlFor(QStringLiteral("   ")), base);
        QCOMPARE(ColleagueInviteService::mensaje(QStringLiteral("https://x/invitacion/a")),
                 QStringLiteral("Te invito a unirte a Halvora. Completá tu registro acá: https://x/invitacion/a"));
    }

    void sharingFindsTheOwnSlugAndFallsBackToCopying()
    {
        AccountRig rig;
        ColleagueInviteService &invite = core::locator().get<ColleagueInviteService>();
        // Called without a slug, so the service has to find the therapist's own before it can
        // build the link.
        runSync(invite.compartir());
        const QString link = AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/lucia-fernandez");
        QCOMPARE(rig.share->shared.size(), 1);
        // The attempt to share is recorded although the fake reports that nothing was shared. It
        // gets the whole message, while the clipboard further down gets just the link.
        QCOMPARE(rig.share->shared[0].first, ColleagueInviteService::mensaje(link));
        // No share sheet on the desktop: the link alone is copied.
        QCOMPARE(rig.clipboard->copied, QStringList{link});
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link de invitación copiado"));

        // From here the fake reports success, so the fallback must not run: the clipboard still
        // holds the one copy from the first call.
        rig.share->answer = true;
        runSync(invite.compartir(QStringLiteral("otro-slug")));
        QCOMPARE(rig.share->shared.size(), 2);
        QVERIFY(rig.share->shared[1].first.endsWith(QStringLiteral("/invitacion/otro-slug")));
        QCOMPARE(rig.clipboard->copied.size(), 1);
    }

    // The therapist's slug unknown (the server's profile or, without a slug,
    // her name did not come, by an error or an answer that cannot be read):
    // nothing is shared or copied, neither a guess nor the bare address, and
    // she is told. A profile without a slug shares the slug of her name.
    void anUnknownLinkIsNeverShared_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("unreadable");
        // Two addresses by two kinds of failure give four rows.
        for (const char *path : {"/api/app/staff/me", "/api/account/my-profile"})
            for (const bool unreadable : {false, true})
                QTest::addRow("%s %s", path, unreadable ? "unreadable" : "500") << QByteArray(path) << unreadable;
    }

    void anUnknownLinkIsNeverShared()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, unreadable);
        AccountRig rig;
        constexpr int times = 20; // whatever the client tries again
        // A staff record without a slug sends the service on to the name. It is needed when the
        // profile is the failing address: with a slug at hand the name would not matter and the
        // fault would go unnoticed.
        core::Json staff = core::Json::object();
        staff["id"] = "staff-1";
        staff["slug"] = nullptr;
        if (path != "/api/app/staff/me")
            rig.faults().answerNext("/api/app/staff/me", DevReply::json(staff), times);
        // The status is 200 and the JSON breaks off after the colon, so only the parsing can fail.
        if (unreadable)
            rig.faults().answerNext(path, DevReply::text(200, "{\"slug\": ", "application/json"), times);
        else
            rig.faults().status(path, 500, times);
        runSync(core::locator().get<ColleagueInviteService>().compartir());
        QVERIFY(rig.share->shared.isEmpty());
        QVERIFY(rig.clipboard->copied.isEmpty());
        QCOMPARE(rig.snackbar->currentMessage(), ColleagueInviteService::linkUnknownText());

        // Removes what is left of the twenty prepared answers. That also drops the staff record
        // without a slug, so it is set again before the second try.
        rig.faults().clear();
        rig.faults().answerNext("/api/app/staff/me", DevReply::json(staff), times);
        runSync(core::locator().get<ColleagueInviteService>().compartir());
        // The failed try shared nothing, so this single entry belongs to the second one.
        QCOMPARE(rig.share->shared.size(), 1);
        // The demo therapist is Lucía Fernández.
        QCOMPARE(rig.share->shared[0].first,
                 ColleagueInviteService::mensaje(AppConfig::intakeBaseUrlNormalized()
                                                 + QStringLiteral("/invitacion/lucia-fernandez")));
    }

    void slugsOfNames()
    {
        // Accented vowels and ñ become plain letters, but ç does not: it counts as a separator and
        // leaves "fran-ois". Runs of other characters shrink to one hyphen and those at the ends
        // vanish, so "  ÁNGELA  Güemes!! " becomes "angela-guemes". With no usable character at
        // all the slug is empty.
        QCOMPARE(ColleagueInviteService::slugFrom(QStringLiteral("José Núñez")), QStringLiteral("jose-nunez"));
        QCOMPARE(ColleagueInviteService::slugFrom(QStringLiteral("François")), QStringLiteral("fran-ois"));
        QCOMPARE(ColleagueInviteService::slugFrom(QStringLiteral("  ÁNGELA  Güemes!! ")), QStringLiteral("angela-guemes"));
        QCOMPARE(ColleagueInviteService::slugFrom(QStringLiteral("***")), QString());
        // The second argument is a name, used only when there is no slug; below, a given slug wins
        // over it.
        QCOMPARE(ColleagueInviteService::urlFor(QString(), QStringLiteral("José Núñez")),
                 AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/jose-nunez"));
        QCOMPARE(ColleagueInviteService::urlFor(QStringLiteral("propio"), QStringLiteral("José Núñez")),
                 AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/propio"));
    }
};

QTEST_MAIN(TestAccountApiServices)
#include "test_account_api_services.moc"
