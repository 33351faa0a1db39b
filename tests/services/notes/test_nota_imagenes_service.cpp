/*
 * Checks note photos from end to end: choosing one, uploading it, asking for its address, fetching
 * its bytes and showing it. Requests go to a DevServer created by the test, which records them, so
 * the tests compare returned objects as well as what reached the server. The service works through
 * the authenticated ApiService, while the image bytes are loaded on a separate path that carries
 * no token. NoteImageState joins the two: it loads an address and, on retry, asks the service for
 * a new one. Each test gets its own server and its own session, made in init().
 */
#include "services/notes/nota_imagenes_service.h"

#include "core/http_failure.h"
#include "dev_multipart.h"
#include "dev_server.h"
#include "fakes/fake_pickers.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "ui/common/network_image_loader.h"
#include "ui/widgets/notes/note_image_state.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using testing_support::runSync;
using testing_support::spinUntil;

// Declared by hand here, so the signature has to match the definition exactly or the test does not
// link.
void devNotaImagenForzarRespuestas(DevServer &server, std::optional<nlohmann::ordered_json> subida,
                                   std::optional<nlohmann::ordered_json> direccion);

namespace {

// Encodes a one-colour picture in memory. The buffer writes straight into `bytes` and must be open
// before save() can use it, so no file on disk is involved.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2F, 0x6F, 0x5E));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Runs the task and returns the text of the exception it throws. A task that succeeds gives an
// empty string, so comparing the result with an expected text also fails when nothing was thrown.
QString failureText(core::Task<models::NotaImagenDto> task)
{
    try {
        runSync(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Adapts the service's url() to the optional string that NoteImageState expects from its refresh
// function. The strings are taken by value because a coroutine can outlive its caller's arguments;
// the service is a plain pointer and must live until the task ends. An exception from url() passes
// on to whoever awaits the task.
core::Task<std::optional<QString>> freshUrl(NotaImagenesService *service, QString sesionId, QString imagenId)
{
    const models::NotaImagenDto imagen = co_await service->url(sesionId, imagenId);
    co_return std::optional<QString>(imagen.url());
}

} // namespace

class TestNotaImagenesService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    FakeImagePicker _picker;
    std::unique_ptr<NotaImagenesService> _imagenes;
    QString _sesionId;

private slots:
    // Qt Test calls this before each test function and before each data row, so request counts
    // start afresh every time. The server must listen first, because the API object is built from
    // its base address, and the interceptor must be in place before the session is created with
    // the first API call.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _imagenes = std::make_unique<NotaImagenesService>(*_api, _picker);
        SesionesApiService sesiones(*_api);
        _sesionId = runSync(sesiones.create(std::nullopt, QStringLiteral("p1"), QStringLiteral("Ana Pérez"), false, false)).id();
    }

    // Releases things in the reverse order of their use: the service was built on the API object,
    // that one on the transport, and both of these were given the clock, which therefore goes
    // last.
    void cleanup()
    {
        _imagenes.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    void pickAsksForNotePhotoSettings()
    {
        // The fake picker hands out whatever `next` holds and remembers the limits it was asked
        // for.
        _picker.next = PickedFile{QStringLiteral("foto.jpg"), jpeg(4, 4), QStringLiteral("image/jpeg")};
        const std::optional<PickedFile> picked = runSync(_imagenes->pick(ImageSource::gallery));
        QVERIFY(picked.has_value());
        QCOMPARE(_picker.lastMaxWidth, 1600);
        QCOMPARE(_picker.lastQuality, 80);
        // With `next` empty the picker has nothing to give, and pick() has to answer with an empty
        // optional and not with an error.
        _picker.next.reset();
        QVERIFY(!runSync(_imagenes->pick(ImageSource::gallery)).has_value());
    }

    // The upload is one "imagen" field with the bytes as sent; a path that
    // ends in a backslash is named "nota.jpg".
    void subirSendsTheImageField_data()
    {
        // The column names must equal the variable names in the QFETCH lines of the test below.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("own name") << QStringLiteral("consultorio.jpg") << QStringLiteral("consultorio.jpg");
        QTest::newRow("folder") << QStringLiteral("C:\\Fotos\\") << QStringLiteral("nota.jpg");
        QTest::newRow("none") << QString() << QStringLiteral("nota.jpg");
    }
    void subirSendsTheImageField()
    {
        QFETCH(QString, name);
        QFETCH(QString, sentName);
        const QByteArray bytes = jpeg(8, 6);
        // The file carries no content type of its own, yet the part must arrive as image/jpeg.
        const models::NotaImagenDto imagen = runSync(_imagenes->subir(_sesionId, PickedFile{name, bytes, {}}));
        QVERIFY(!imagen.id().isEmpty());
        QVERIFY(imagen.url().startsWith(_server->baseUrl().toString()));
        const QList<DevRequest> uploads = _server->requestsTo(
            QByteArray("/api/app/nota-clinica/") + _sesionId.toUtf8() + "/subir-imagen");
        // Exactly one request is expected, so an upload sent twice would be caught here.
        QCOMPARE(uploads.size(), 1);
        const auto parts = parseMultipart(uploads.first());
        QVERIFY(parts && parts->size() == 1);
        QCOMPARE(parts->first().name, QStringLiteral("imagen"));
        QCOMPARE(parts->first().fileName, sentName);
        QCOMPARE(parts->first().contentType, QByteArray("image/jpeg"));
        // The bytes must be identical, which rules out any re-encoding on the way.
        QCOMPARE(parts->first().data, bytes);
    }

    // Answers without id or address fail with the service's own texts.
    void incompleteAnswersFail()
    {
        // The first answer is for the upload and the second for the address request; both replace
        // what the server would normally send.
        devNotaImagenForzarRespuestas(*_server, nlohmann::ordered_json{{"id", "img-1"}, {"url", ""}},
                                      nlohmann::ordered_json{{"id", "img-1"}});
        QCOMPARE(failureText(_imagenes->subir(_sesionId, PickedFile{QStringLiteral("a.jpg"), jpeg(2, 2), {}})),
                 QStringLiteral("La imagen no devolvió un id."));
        QCOMPARE(failureText(_imagenes->url(_sesionId, QStringLiteral("img-1"))),
                 QStringLiteral("La imagen no devolvió una url."));
    }

    // The image bytes are fetched without the session's token, also from an
    // address on the API's own host; expired addresses are renewed.
    void imageFetchCarriesNoToken()
    {
        const models::NotaImagenDto imagen =
            runSync(_imagenes->subir(_sesionId, PickedFile{QStringLiteral("a.jpg"), jpeg(20, 10), {}}));
        QCOMPARE(QUrl(imagen.url()).host(), _server->baseUrl().host());
        // This loader is not built from _api, so the interceptor that adds the token has no part
        // in its requests.
        NetworkImageLoader loader;
        const QImage image = runSync(loader.load(imagen.url()));
        QCOMPARE(image.size(), QSize(20, 10));
        const QByteArray path = QUrl(imagen.url()).path().toUtf8();
        const QList<DevRequest> fetches = _server->requestsTo(path);
        QCOMPARE(fetches.size(), 1);
        QVERIFY(!fetches.first().hasHeader("Authorization"));
        QVERIFY(!fetches.first().hasHeader("Cookie"));

        // Expired: the note image fails, "Reintentar" asks the service.
        runSync(_api->client().post(QStringLiteral("/dev/imagenes/expirar")));
        NoteImageState::Refresh refresh = [this](QString id) { return freshUrl(_imagenes.get(), _sesionId, id); };
        // The added query makes this address differ from the one already loaded, so the test does
        // not depend on a picture kept for the plain address.
        NoteImageState state(imagen.id(), imagen.url() + QStringLiteral("?v=viejo"), refresh, false);
        QVERIFY(spinUntil([&] { return state.failed(); }));
        QVERIFY(!state.retryRect(QRectF(0, 0, 300, 120)).isEmpty());
        state.retry();
        // The state must change to loading before retry() returns; the new address and the picture
        // arrive later, while spinUntil runs.
        QVERIFY(state.loading());
        QVERIFY(spinUntil([&] { return state.showsImage(); }));
        QVERIFY(state.currentUrl() != imagen.url());
        // Goes over every recorded request, so the first load, the failed one and the one after
        // the retry are all covered.
        for (const DevRequest &request : _server->requests())
            if (request.path.startsWith("/dev/imagenes/") && request.method == "GET")
                QVERIFY(!request.hasHeader("Authorization"));
    }

    // A phone photo shown once (the desktop note) shows again where another
    // layout asks for it (the compact note after narrowing), even when its
    // address has expired meanwhile: it is kept in memory, not fetched again.
    void aPhotoShownOnceShowsAgainAfterItsAddressExpired()
    {
        const models::NotaImagenDto imagen =
            runSync(_imagenes->subir(_sesionId, PickedFile{QStringLiteral("foto.jpg"), jpeg(4032, 3024), {}}));
        NoteImageState::Refresh refresh = [this](QString id) { return freshUrl(_imagenes.get(), _sesionId, id); };
        NoteImageState desktop(imagen.id(), imagen.url(), refresh, false);
        QVERIFY(spinUntil([&] { return desktop.showsImage(); }, 10000));
        // Taken before the addresses expire; the same count afterwards proves that the second view
        // caused no fetch.
        const int fetches = int(_server->requestsTo(QUrl(imagen.url()).path().toUtf8()).size());
        runSync(_api->client().post(QStringLiteral("/dev/imagenes/expirar")));
        NoteImageState compact(imagen.id(), imagen.url(), refresh, true);
        // Checked straight after construction, with no waiting in between, so the picture has to
        // come from memory within the constructor.
        QVERIFY(compact.showsImage());
        QVERIFY(!compact.failed());
        QCOMPARE(int(_server->requestsTo(QUrl(imagen.url()).path().toUtf8()).size()), fetches);
        // Kept at a size a note column can use, its shape unchanged.
        QVERIFY(std::max(compact.image().width(), compact.image().height()) >= 1024);
        QVERIFY(std::max(compact.image().width(), compact.image().height()) <= NetworkImageLoader::kMaxSide);
        // Cross-multiplied to compare the 4:3 shape without rounding: for the source, 4032 * 3 and
        // 3024 * 4 are both 12096.
        QCOMPARE(compact.image().width() * 3, compact.image().height() * 4);
    }

    // Covers both forms of a missing address, an empty optional and an empty string. Each must
    // count as failed right after construction. The area for retrying exists only when there is a
    // refresh function to call.
    void noteImageWithoutAddressFailsAtOnce()
    {
        NoteImageState withRetry(QStringLiteral("x"), std::nullopt,
                                 [](QString) -> core::Task<std::optional<QString>> { co_return std::nullopt; }, false);
        QVERIFY(withRetry.failed());
        QVERIFY(!withRetry.retryRect(QRectF(0, 0, 300, 120)).isEmpty());
        NoteImageState without(QStringLiteral("x"), QString(), {}, false);
        QVERIFY(without.failed());
        QVERIFY(without.retryRect(QRectF(0, 0, 300, 120)).isEmpty());
        // A retry that yields nothing goes back to the failure.
        withRetry.retry();
        QVERIFY(spinUntil([&] { return !withRetry.loading(); }));
        QVERIFY(withRetry.failed());
    }
};

QTEST_MAIN(TestNotaImagenesService)
#include "test_nota_imagenes_service.moc"
