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

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// One stored photo, tied to the session it was stored under. The version counts the addresses
// given out and ends up as the last part of the path; 0 means none has been given yet.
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
    // The object name is what storeOf searches for, so the two strings must stay the same;
    // otherwise each call would create a new, empty store. The parent deletes the store along with
    // itself.
    explicit ImageStore(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("dev-nota-imagenes")); }
    QHash<QString, DevNotaImagen> images;
    bool expired = false;
    // Test switches: the next upload or address answer, as given.
    std::optional<Json> forcedUpload;
    std::optional<Json> forcedUrl;
};

// Creates the store on the first call and finds it again among the server's direct children
// afterwards, so the routes and the free functions here share the same images, expired flag and
// forced answers.
ImageStore &storeOf(DevServer &server)
{
    if (auto *store = server.findChild<ImageStore *>(QStringLiteral("dev-nota-imagenes"), Qt::FindDirectChildrenOnly))
        return *store;
    return *new ImageStore(&server);
}

// False both for an unknown session and for one of another therapist, so callers answer the two
// cases alike.
bool ownsSesion(DevServer &server, const QString &sesionId, const DevUser &user)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    return sesion && sesion->terapeutaId == user.id;
}

// The photo of the demo notes (a small landscape drawn as a PNG), so the note
// screen shows a real image where the demo text cites "img-demo-1".
constexpr const char *kDemoImagenId = "img-demo-1";

// The CRC-32 that PNG requires after each chunk. The table is built once, on the first call; entry
// 128, for example, is shifted down to 1 in seven rounds and becomes 0xEDB88320 in the eighth.
// Empty input gives 0, as the start value and the final XOR cancel out.
quint32 crc32Of(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG stores its integers with the highest byte first: 160 is written as 00 00 00 A0. Each cast to
// char keeps just the low eight bits of the shifted value.
void appendBigEndian(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// The length counts the data alone, while the checksum covers the type and the data; mixing these
// up makes the file unreadable. Exactly four bytes are read from `type`.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    appendBigEndian(png, crc32Of(typed));
}

// Draws the picture row by row and wraps it as a PNG. Each row is one filter byte plus 160 * 3
// colour bytes, 481 in all, so 100 rows make 48,100 bytes before compression. A change of size
// must reach both the loops and the header, which is why they share the constants.
QByteArray demoPhotoPng()
{
    constexpr int width = 160;
    constexpr int height = 100;
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows.append('\0'); // no filter
        for (int x = 0; x < width; ++x) {
            // A disc of radius 14 around (120, 28), compared in squares to avoid a root. The point
            // (133, 28) is inside, with 169 < 196; (134, 28) gives 196 and is outside.
            const bool sun = (x - 120) * (x - 120) + (y - 28) * (y - 28) < 14 * 14;
            // The hill's edge is a sine wave around row 62: at x = 0 the first hill row is 63, and
            // elsewhere the edge moves by less than ten rows up or down.
            const bool hill = y > 62 + int(10.0 * std::sin(x / 18.0));
            const int r = sun ? 250 : hill ? 70 + y / 4 : 120 + y;
            const int g = sun ? 200 : hill ? 130 + y / 3 : 170 + y / 2;
            const int b = sun ? 80 : hill ? 60 : 230;
            rows.append(char(std::min(r, 255))).append(char(std::min(g, 255))).append(char(std::min(b, 255)));
        }
    }
    // The eight signature bytes that open a PNG. The hex escape ends at the P, which is not a hex
    // digit.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // IHDR has to be the first chunk and 13 bytes long: width and height at four bytes each, then
    // five single bytes.
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGB
    appendChunk(png, "IHDR", header);
    // qCompress writes a zlib stream after four bytes of its own length.
    appendChunk(png, "IDAT", qCompress(rows, 9).mid(4));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// Whether the session's note shows the image `imagenId`.
bool notaMuestra(DevServer &server, const QString &sesionId, const QString &imagenId)
{
    // A missing session, a session without a note and a note whose "imagenes" is absent or not an
    // array all count as not showing the image.
    const DevSesion *sesion = server.sessions().find(sesionId);
    if (!sesion || !sesion->nota || !sesion->nota->contains("imagenes") || !(*sesion->nota)["imagenes"].is_array())
        return false;
    for (const Json &imagen : (*sesion->nota)["imagenes"])
        if (imagen.is_object() && imagen.contains("id") && imagen["id"] == imagenId.toStdString())
            return true;
    return false;
}

// The base address already ends in a slash, so the path is added without one. The version makes
// each address a new string, such as dev/imagenes/img-demo-1/2, but the route that serves the
// bytes does not read it.
QString addressOf(DevServer &server, const QString &imagenId, int version)
{
    return server.baseUrl().toString() + QStringLiteral("dev/imagenes/") + imagenId + QLatin1Char('/')
           + QString::number(version);
}

// Uses the version as it stands, so a caller that wants a new address raises it first.
Json imagenJson(DevServer &server, const QString &imagenId, const DevNotaImagen &imagen)
{
    Json body = Json::object();
    body["id"] = imagenId.toStdString();
    body["url"] = addressOf(server, imagenId, imagen.version).toStdString();
    return body;
}

} // namespace

// Sets both switches at once: passing no value for one of them also clears an answer still waiting
// there. Each forced answer is used up by the first request that reaches it.
void devNotaImagenForzarRespuestas(DevServer &server, std::optional<nlohmann::ordered_json> subida,
                                   std::optional<nlohmann::ordered_json> direccion)
{
    storeOf(server).forcedUpload = std::move(subida);
    storeOf(server).forcedUrl = std::move(direccion);
}

// Works on its own copy of the note and returns it, so the new addresses reach a stored note only
// if the caller puts them there. A note without an "imagenes" array comes back unchanged.
nlohmann::ordered_json devNotaConDirecciones(DevServer &server, const QString &sesionId, nlohmann::ordered_json nota)
{
    // The back-end signs a fresh address for each photo of a note it reads
    // out; an entry already holding one keeps it.
    if (!nota.is_object() || !nota.contains("imagenes") || !nota["imagenes"].is_array())
        return nota;
    ImageStore &store = storeOf(server);
    for (Json &entry : nota["imagenes"]) {
        // An empty "url" counts as having none and is filled in; entries without a text id are
        // left as they are.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()
            || (entry.contains("url") && entry["url"].is_string() && !entry["url"].get<std::string>().empty()))
            continue;
        const QString imagenId = QString::fromStdString(entry["id"].get<std::string>());
        auto it = store.images.find(imagenId);
        // The demo photo is drawn the first time a note cites it. It starts at version 0, so the
        // increment below makes its first address end in /1.
        if (it == store.images.end() && imagenId == QLatin1String(kDemoImagenId))
            it = store.images.insert(imagenId, DevNotaImagen{sesionId, demoPhotoPng(), "image/png", 0});
        // A photo stored under another session gets no address here. The demo photo is exempt
        // because it carries the id of whichever session asked for it first.
        if (it == store.images.end() || (it->sesionId != sesionId && imagenId != QLatin1String(kDemoImagenId)))
            continue;
        ++it->version;
        entry["url"] = addressOf(server, imagenId, it->version).toStdString();
    }
    return nota;
}

void registerNotaImagenRoutes(DevServer &server)
{
    const QString nota = QStringLiteral("/api/app/nota-clinica/{id}");
    server.routeWithBearer("POST", nota + QStringLiteral("/subir-imagen"), [&server](const DevRequest &request,
                                                                                      const DevUser &user) {
        const QString sesionId = request.pathParams.value(QStringLiteral("id"));
        // Checked before the body is parsed, and with the same 404 for an unknown session and for
        // another therapist's.
        if (!ownsSesion(server, sesionId, user))
            return DevReply::error(404, QStringLiteral("No se encontró la sesión."));
        const auto parts = parseMultipart(request);
        if (!parts)
            return DevReply::error(400, QStringLiteral("Se esperaba un formulario multipart."));
        // Taking the forced answer also clears it, so the next upload is handled normally. It
        // comes after the session and form checks, so a request refused by those does not use it
        // up. No image is stored in this case.
        if (auto forced = std::exchange(storeOf(server).forcedUpload, std::nullopt))
            return DevReply::json(*forced);
        // The first part named "imagen" that has a file name settles the request; later ones are
        // not looked at, even when that first file is empty and answers 400.
        for (const DevMultipartPart &part : *parts) {
            if (part.name != QStringLiteral("imagen") || part.fileName.isEmpty())
                continue;
            if (part.data.isEmpty())
                return DevReply::error(400, QStringLiteral("La imagen está vacía."));
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // Starts at version 1 because the answer built below already hands out an address.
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
                               // Unlike in the upload, the forced answer comes before any check,
                               // so it is also given for a session the user does not own.
                               if (auto forced = std::exchange(store.forcedUrl, std::nullopt))
                                   return DevReply::json(*forced);
                               const QString imagenId = request.pathParams.value(QStringLiteral("imagenId"));
                               auto it = store.images.find(imagenId);
                               // The demo photo is shared by every demo note that shows it.
                               const bool demo = imagenId == QLatin1String(kDemoImagenId)
                                                 && ownsSesion(server, sesionId, user)
                                                 && notaMuestra(server, sesionId, imagenId);
                               // Needed when the address is asked for before the demo photo has
                               // been drawn; the user must own the session and its note must cite
                               // the photo.
                               if (demo && it == store.images.end())
                                   it = store.images.insert(imagenId, DevNotaImagen{sesionId, demoPhotoPng(),
                                                                                    "image/png", 0});
                               // The same 404 covers a session that is not the user's, an unknown
                               // image and an image of another session, with the demo photo
                               // excepted from the last. The iterator is tested against end()
                               // before it is dereferenced.
                               if (!ownsSesion(server, sesionId, user) || it == store.images.end()
                                   || (it->sesionId != sesionId && !demo))
                                   return DevReply::error(404, QStringLiteral("No se encontró la imagen."));
                               // A fresh address; the older ones keep working until expired.
                               ++it->version;
                               // Lifts the expiry set by the expirar route below. The flag belongs
                               // to the whole store, not to one image.
                               store.expired = false;
                               return DevReply::json(imagenJson(server, it.key(), *it));
                           });
    server.route("GET", QStringLiteral("/dev/imagenes/{imagenId}/{version}"), [&server](const DevRequest &request) {
        ImageStore &store = storeOf(server);
        const auto it = store.images.constFind(request.pathParams.value(QStringLiteral("imagenId")));
        if (store.expired || it == store.images.constEnd())
            return DevReply::error(404, QStringLiteral("La dirección de la imagen venció."));
        // An upload whose part named no content type is served as JPEG.
        return DevReply::text(200, it->bytes, it->contentType.isEmpty() ? QByteArrayLiteral("image/jpeg") : it->contentType);
    });
    // Every address handed out so far stops working (a new imagen-url works again).
    server.route("POST", QStringLiteral("/dev/imagenes/expirar"), [&server](const DevRequest &) {
        // The images themselves are kept, so they can be served again once an imagen-url answer
        // clears the flag.
        storeOf(server).expired = true;
        return DevReply::empty(204);
    });
}
