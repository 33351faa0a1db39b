#include "config/app_config.h"
#include "support/account_rig.h"
#include "ui/common/creditos_format.h"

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
        QCOMPARE(CreditosFormat::porcentajeConsumido(creditos.consumidos(), creditos.totalCargado()), 85);
        QCOMPARE(creditos.minutosSesion(), 50);
        QCOMPARE(creditos.ultimosConsumos().size(), 6);
        // Newest first, the first the end of the latest recording of the
        // agenda's sessions; the zone-less stamps read as UTC.
        const QDateTime newest = *creditos.ultimosConsumos().first().fecha();
        qint64 latestEnd = 0;
        for (const DevSesion &sesion : rig.server().sessions().all())
            if (sesion.reservationId && sesion.finalizadaMs && sesion.duracionGrabadaSeg.value_or(0) > 0)
                latestEnd = std::max(latestEnd, *sesion.finalizadaMs);
        QCOMPARE(newest.toMSecsSinceEpoch(), latestEnd);
        for (qsizetype i = 1; i < creditos.ultimosConsumos().size(); ++i)
            QVERIFY(*creditos.ultimosConsumos()[i].fecha() < *creditos.ultimosConsumos()[i - 1].fecha());
        QCOMPARE(rig.count("GET", "/api/app/creditos/mios"), 1);
    }

    void creditsOfAnAccountWithoutPurchasesAreTheDefaults()
    {
        AccountRig rig(devdemo::patientEmail);
        QCOMPARE(runSync(core::locator().get<CreditosApiService>().getMios()), models::MisCreditosDto());
    }

    void creditsFailureReachesTheCaller()
    {
        AccountRig rig;
        rig.faults().status("/api/app/creditos/mios", 500);
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(core::locator().get<CreditosApiService>().getMios()));
        rig.faults().answerNext("/api/app/creditos/mios", DevReply::json(nlohmann::ordered_json{{"saldo", "mucho"}}));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(core::locator().get<CreditosApiService>().getMios()));
    }

    void webAccessCodeIsOneTimeOnTheServersOwnAddress()
    {
        AccountRig rig;
        CuentaApiService &cuenta = core::locator().get<CuentaApiService>();
        const QString first = runSync(cuenta.crearCodigoAccesoWeb()).url();
        const QString second = runSync(cuenta.crearCodigoAccesoWeb()).url();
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
        QCOMPARE(ColleagueInviteService::urlFor(QString()), base);
        QCOMPARE(ColleagueInviteService::urlFor(QStringLiteral("   ")), base);
        QCOMPARE(ColleagueInviteService::mensaje(QStringLiteral("https://x/invitacion/a")),
                 QStringLiteral("Te invito a unirte a Halvora. Completá tu registro acá: https://x/invitacion/a"));
    }

    void sharingFindsTheOwnSlugAndFallsBackToCopying()
    {
        AccountRig rig;
        ColleagueInviteService &invite = core::locator().get<ColleagueInviteService>();
        runSync(invite.compartir());
        const QString link = AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/lucia-fernandez");
        QCOMPARE(rig.share->shared.size(), 1);
        QCOMPARE(rig.share->shared[0].first, ColleagueInviteService::mensaje(link));
        // No share sheet on the desktop: the link alone is copied.
        QCOMPARE(rig.clipboard->copied, QStringList{link});
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link de invitación copiado"));

        rig.share->answer = true;
        runSync(invite.compartir(QStringLiteral("otro-slug")));
        QCOMPARE(rig.share->shared.size(), 2);
        QVERIFY(rig.share->shared[1].first.endsWith(QStringLiteral("/invitacion/otro-slug")));
        QCOMPARE(rig.clipboard->copied.size(), 1);
    }

    void withoutAServerSlugTheInvitationIsTheBareAddress()
    {
        AccountRig rig;
        rig.faults().status("/api/app/staff/me", 500);
        const int profileReads = rig.count("GET", "/api/account/my-profile");
        runSync(core::locator().get<ColleagueInviteService>().compartir());
        QCOMPARE(rig.clipboard->copied, QStringList{AppConfig::intakeBaseUrlNormalized()});
        // The profile is never asked for a name to make a slug from.
        QCOMPARE(rig.count("GET", "/api/account/my-profile"), profileReads);
    }
};

QTEST_MAIN(TestAccountApiServices)
#include "test_account_api_services.moc"
