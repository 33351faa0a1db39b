// Photos of clinical notes: uploaded to "/api/app/nota-clinica/{id}/subir-imagen",
// renewed addresses from ".../imagen-url/{imagenId}", and the bytes themselves
// at "/dev/imagenes/{imagenId}/{version}", which, like a storage service's
// signed addresses, need no token. The request log keeps the headers each
// image fetch carried.
#include "dev_multipart.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"

#include <QHash>
#include <QUuid>

#include <optional>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

struct DevNotaImagen
{
    QString sesionId;
    QByteArray bytes;
    QByteArray contentType;
    int version = 0;
};

// The images live beside the server for its whole life.
class ImageStore : public QObject
{
public:
    explicit ImageStore(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("dev-nota-imagenes")); }
    QHash<QString, DevNotaImagen> images;
    bool expired = false;
    // Test switches: the next upload or address answer, as given.
    std::optional<Json> forcedUpload;
    std::optional<Json> forcedUrl;
};

ImageStore &storeOf(DevServer &server)
{
    if (auto *store = server.findChild<ImageStore *>(QStringLiteral("dev-nota-imagenes"), Qt::FindDirectChildrenOnly))
        return *store;
    return *new ImageStore(&server);
}

bool ownsSesion(DevServer &server, const QString &sesionId, const DevUser &user)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    return sesion && sesion->terapeutaId == user.id;
}

QString addressOf(DevServer &server, const QString &imagenId, int version)
{
    return server.baseUrl().toString() + QStringLiteral("dev/imagenes/") + imagenId + QLatin1Char('/')
           + QString::number(version);
}

Json imagenJson(DevServer &server, const QString &imagenId, const DevNotaImagen &imagen)
{
    Json body = Json::object();
    body["id"] = imagenId.toStdString();
    body["url"] = addressOf(server, imagenId, imagen.version).toStdString();
    return body;
}

} // namespace

void devNotaImagenForzarRespuestas(DevServer &server, std::optional<nlohmann::ordered_json> subida,
                                   std::optional<nlohmann::ordered_json> direccion)
{
    storeOf(server).forcedUpload = std::move(subida);
    storeOf(server).forcedUrl = std::move(direccion);
}

void registerNotaImagenRoutes(DevServer &server)
{
    const QString nota = QStringLiteral("/api/app/nota-clinica/{id}");
    server.routeWithBearer("POST", nota + QStringLiteral("/subir-imagen"), [&server](const DevRequest &request,
                                                                                      const DevUser &user) {
        const QString sesionId = request.pathParams.value(QStringLiteral("id"));
        if (!ownsSesion(server, sesionId, user))
            return DevReply::error(404, QStringLiteral("No se encontró la sesión."));
        const auto parts = parseMultipart(request);
        if (!parts)
            return DevReply::error(400, QStringLiteral("Se esperaba un formulario multipart."));
        if (auto forced = std::exchange(storeOf(server).forcedUpload, std::nullopt))
            return DevReply::json(*forced);
        for (const DevMultipartPart &part : *parts) {
            if (part.name != QStringLiteral("imagen") || part.fileName.isEmpty())
                continue;
            if (part.data.isEmpty())
                return DevReply::error(400, QStringLiteral("La imagen está vacía."));
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            DevNotaImagen imagen{sesionId, part.data, part.contentType, 1};
            storeOf(server).images.insert(id, imagen);
            return DevReply::json(imagenJson(server, id, imagen));
        }
        return DevReply::error(400, QStringLiteral("Falta el archivo \"imagen\"."));
    });
    server.routeWithBearer("GET", nota + QStringLiteral("/imagen-url/{imagenId}"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const QString sesionId = request.pathParams.value(QStringLiteral("id"));
                               ImageStore &store = storeOf(server);
                               if (auto forced = std::exchange(store.forcedUrl, std::nullopt))
                                   return DevReply::json(*forced);
                               auto it = store.images.find(request.pathParams.value(QStringLiteral("imagenId")));
                               if (!ownsSesion(server, sesionId, user) || it == store.images.end()
                                   || it->sesionId != sesionId)
                                   return DevReply::error(404, QStringLiteral("No se encontró la imagen."));
                               // A fresh address; the older ones keep working until expired.
                               ++it->version;
                               store.expired = false;
                               return DevReply::json(imagenJson(server, it.key(), *it));
                           });
    server.route("GET", QStringLiteral("/dev/imagenes/{imagenId}/{version}"), [&server](const DevRequest &request) {
        ImageStore &store = storeOf(server);
        const auto it = store.images.constFind(request.pathParams.value(QStringLiteral("imagenId")));
        if (store.expired || it == store.images.constEnd())
            return DevReply::error(404, QStringLiteral("La dirección de la imagen venció."));
        return DevReply::text(200, it->bytes, it->contentType.isEmpty() ? QByteArrayLiteral("image/jpeg") : it->contentType);
    });
    // Every address handed out so far stops working (a new imagen-url works again).
    server.route("POST", QStringLiteral("/dev/imagenes/expirar"), [&server](const DevRequest &) {
        storeOf(server).expired = true;
        return DevReply::empty(204);
    });
}
