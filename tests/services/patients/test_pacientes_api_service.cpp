#include "services/patients/pacientes_api_service.h"

#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/agenda/professional_calendar.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QTest>

#include <memory>

using testing_support::runSync;

namespace {

template <class T>
std::exception_ptr failureOf(core::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestPacientesApiService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<PacientesApiService> _pacientes;

    DevRequest lastRequest() const { return _server->requests().last(); }

private slots:
    void initTestCase() { ClinicTime::ensureInitialized(); }

    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _server->setClock([this] { return _clock->nowUtcMs(); });
        _server->store().reset();
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _pacientes = std::make_unique<PacientesApiService>(*_api);
    }

    void cleanup()
    {
        _pacientes.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    void listSendsTheTrimmedFilterOnlyWhenNotBlank_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << QString() << QByteArray("MaxResultCount=100") << 12;
        QTest::newRow("spaces only") << QStringLiteral("   ") << QByteArray("MaxResultCount=100") << 12;
        QTest::newRow("blanks around a name") << QStringLiteral("  Pereira ")
                                              << QByteArray("MaxResultCount=100&Filter=Pereira") << 1;
        QTest::newRow("accents and a plus") << QStringLiteral("Giménez+") << QByteArray("MaxResultCount=100&Filter=Gim%C3%A9nez%2B")
                                            << 0;
    }

    void listSendsTheTrimmedFilterOnlyWhenNotBlank()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, query);
        QFETCH(int, count);
        const auto page = runSync(_pacientes->list(filter.isNull() ? std::nullopt : std::optional<QString>(filter)));
        QCOMPARE(lastRequest().rawQuery, query);
        QCOMPARE(page.items().size(), count);
        QCOMPARE(page.totalCount(), count);
    }

    void aLargePracticeGivesTheFirstHundred()
    {
        for (int i = 0; i < 238; ++i) {
            DevPaciente paciente;
            paciente.professionalId = QString::fromLatin1(devdemo::professionalId);
            paciente.nombre = QStringLiteral("Paciente");
            paciente.apellido = QString::number(i);
            _server->store().addPaciente(paciente);
        }
        const auto page = runSync(_pacientes->list());
        QCOMPARE(page.items().size(), 100);
        QCOMPARE(page.totalCount(), 250);
    }

    void getReadsThePatientWithItsLastSessions()
    {
        const QString martin = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");
        const models::PacienteListaDto read = runSync(_pacientes->get(martin));
        QCOMPARE(read.nombreCompleto(), QStringLiteral("Martín Pereira"));
        QVERIFY(read.tieneCuenta());
        QVERIFY(read.ultimaSesionId().has_value());
        QVERIFY(!read.sesionesRecientes().isEmpty());
        QCOMPARE(read.sesionesRecientes().first().id(), *read.ultimaSesionId());
    }

    void unknownAndUnsafeIds()
    {
        const std::exception_ptr missing = failureOf(_pacientes->get(QStringLiteral("nadie")));
        QCOMPARE(ApiService::messageFrom(missing), QStringLiteral("No encontramos ese paciente."));
        _server->clearRequests();
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            try {
                runSync(_pacientes->get(id));
                QFAIL("an unsafe id was sent");
            } catch (const core::InvalidIdError &) {
            }
        }
        QVERIFY(_server->requests().isEmpty());
        failureOf(_pacientes->get(QStringLiteral("../sesiones")));
        QCOMPARE(lastRequest().path, QByteArray("/api/app/pacientes/..%2Fsesiones"));
    }

    void anEmptyBodyFailsGet()
    {
        _server->faults().answerNext("/api/app/pacientes/x", DevReply::empty(200));
        QVERIFY(failureOf(_pacientes->get(QStringLiteral("x"))));
    }
};

QTEST_GUILESS_MAIN(TestPacientesApiService)
#include "test_pacientes_api_service.moc"
