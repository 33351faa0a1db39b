/*
 * Runs PacientesApiService against a DevServer over a NetworkTransport, so requests are built,
 * sent and parsed as real HTTP. init builds a new stack for every test function and looks up one
 * seeded patient, whose id the tests share. They block on the service's tasks with runSync, then
 * compare the returned value with what the server logged or stored.
 */
#include "services/patients/pacientes_api_service.h"

#include "dev_multipart.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::runSync;

namespace {

// A patient of the demo practice, by full name.
QString seededPaciente(DevServer &server, const QString &nombreCompleto)
{
    // Matches on the exact full name, accents included, and the first hit wins.
    for (const DevPaciente &p : server.store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
        if (p.nombreCompleto() == nombreCompleto)
            return p.id;
    // With no match the id is empty; init checks for that, so a changed seed fails there and not
    // as a confusing request later.
    return {};
}

} // namespace

class TestPacientesGeneralNote : public QObject
{
    Q_OBJECT

private:
    // Declared in order of dependency: the layers further down hold references to the ones above
    // them.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<PacientesApiService> _pacientes;
    QString _martin;

private slots:
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // The server has to be listening before its base URL is handed to ApiService; 0 counts as
        // failure.
        QVERIFY(_server->listen() != 0);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        // Added before any request goes out, so the service's calls carry the demo professional's
        // token.
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _pacientes = std::make_unique<PacientesApiService>(*_api);
        _martin = seededPaciente(*_server, QStringLiteral("Martín Pereira"));
        QVERIFY(!_martin.isEmpty());
    }

    void cleanup()
    {
        // Taken down in reverse order of construction, so no layer outlives one it refers to.
        _pacientes.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    void theGeneralNoteIsReadWithThePatient()
    {
        const models::PacienteListaDto martin = runSync(_pacientes->get(_martin));
        QVERIFY(martin.notaGeneral().value_or(QString()).contains(QStringLiteral("**Motivo de consulta**")));
        QVERIFY(martin.notaGeneralActualizadaEn().has_value());
    }

    void guardarNotaGeneralSendsTheMarkdownUnchanged()
    {
        // The two spaces before the last newline are a Markdown hard break; trimming or
        // normalising anywhere on the way would lose them.
        const QString nota = QStringLiteral("**Plan**\n\n- uno  \n");
        const models::PacienteListaDto updated = runSync(_pacientes->guardarNotaGeneral(_martin, nota));
        QCOMPARE(updated.notaGeneral().value_or(QString()), nota);
        // Reads the latest logged request, so this must come before any further call.
        const DevRequest request = _server->requests().last();
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.path, QByteArray("/api/app/pacientes/") + _martin.toUtf8());
        // Comparing the whole body also proves that no other patient field goes along with the
        // note.
        QCOMPARE(QByteArray::fromStdString(request.json->dump()), QByteArray("{\"notaGeneral\":\"**Plan**\\n\\n- uno  \\n\"}"));
        QCOMPARE(_server->store().pacienteById(_martin)->notaGeneral.value_or(QString()), nota);
        // An id that is not one path segment never leaves.
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(_pacientes->guardarNotaGeneral(QStringLiteral(".."), nota)));
    }

    void transcribirNotasSendsOneFilePart()
    {
        const QString texto = runSync(_pacientes->transcribirNotas(QByteArray("%PDF-1.4"), QStringLiteral("application/pdf"),
                                                                  QStringLiteral("SCAN.PDF")));
        QVERIFY(texto.startsWith(QStringLiteral("Notas de «SCAN.PDF»")));
        // The text comes back without a trailing newline.
        QVERIFY(!texto.endsWith(u'\n'));
        const auto parts = parseMultipart(_server->requests().last());
        // The null check comes first because a body that isn't multipart has no parts to count.
        QVERIFY(parts && parts->size() == 1);
        QCOMPARE(parts->first().name, QStringLiteral("archivo"));
        QCOMPARE(parts->first().fileName, QStringLiteral("SCAN.PDF"));
        QCOMPARE(parts->first().contentType, QByteArray("application/pdf"));
        // Unreadable notes answer a null text: empty.
        QCOMPARE(runSync(_pacientes->transcribirNotas(QByteArray("x"), QStringLiteral("image/jpeg"),
                                                      QStringLiteral("hoja-ilegible.jpg"))),
                 QString());
        // A content type that is not a media type fails before sending.
        const int sent = _server->requests().size();
        // "jpeg" lacks the type/subtype form of "image/jpeg". The count taken just before shows
        // that the exception came without any request reaching the server.
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(_pacientes->transcribirNotas(QByteArray("x"), QStringLiteral("jpeg"),
                                                                                      QStringLiteral("a.jpg"))));
        QCOMPARE(_server->requests().size(), sent);
    }
};

QTEST_MAIN(TestPacientesGeneralNote)
#include "test_pacientes_general_note.moc"
