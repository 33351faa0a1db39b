/*
 * Lets the image picker choose a photo, uploads it to a note and asks the server for the address
 * of a stored one. Both requests build their path from the same prefix, and both answers go
 * through one lenient reader that gives an empty record for anything it cannot read. Each caller
 * then checks the fields it needs and raises NotaImagenError when one is empty, while errors of
 * the API client pass through as they are.
 */
#include "services/notes/nota_imagenes_service.h"

#include "core/url_helpers.h"
#include "services/session/api_service.h"

namespace {

const QString kNotaClinica = QStringLiteral("/api/app/nota-clinica/");

models::NotaImagenDto imagenOf(const core::HttpResponse &response)
{
    // Read leniently: an answer without id or address fails with the
    // service's own message, not the reader's.
    if (!response.bodyIsObject())
        return models::NotaImagenDto();
    const core::JsonReader reader(*response.body);
    models::NotaImagenDto::Fields fields;
    try {
        fields.id = reader.opt<QString>("id").value_or(QString());
        fields.url = reader.opt<QString>("url").value_or(QString());
    } catch (const core::JsonTypeError &) {
        // Both fields are dropped when either has the wrong type, so a readable id does not
        // survive a bad url.
        return models::NotaImagenDto();
    }
    return models::NotaImagenDto(fields);
}

} // namespace

NotaImagenesService::NotaImagenesService(ApiService &api, ImagePicker &picker) : _api(api), _picker(picker) {}

core::Task<std::optional<PickedFile>> NotaImagenesService::pick(ImageSource source)
{
    const std::optional<PickedFile> file = co_await _picker.pickImage(source, kMaxWidth, kJpegQuality);
    co_return file;
}

core::Task<models::NotaImagenDto> NotaImagenesService::subir(QString sesionId, PickedFile file)
{
    QString fileName = file.name;
    // An empty name, or one ending in a separator, has no file part: "fotos/" is sent as
    // "nota.jpg", while "a.png" is kept.
    if (fileName.isEmpty() || fileName.endsWith(u'\\') || fileName.endsWith(u'/'))
        fileName = QStringLiteral("nota.jpg");
    core::HttpRequest request;
    request.method = "POST";
    request.path = kNotaClinica + QString::fromLatin1(core::UrlHelpers::segment(sesionId)) + QStringLiteral("/subir-imagen");
    core::HttpMultipart form;
    form.parts.append({QStringLiteral("imagen"), fileName, QByteArrayLiteral("image/jpeg"), file.bytes, QString()});
    request.body = std::move(form);
    const core::HttpResponse response = co_await _api.client().send(std::move(request));
    const models::NotaImagenDto imagen = imagenOf(response);
    if (imagen.id().isEmpty() || imagen.url().isEmpty())
        throw NotaImagenError("La imagen no devolvió un id.");
    co_return imagen;
}

core::Task<models::NotaImagenDto> NotaImagenesService::url(QString sesionId, QString imagenId)
{
    const QString path = kNotaClinica + QString::fromLatin1(core::UrlHelpers::segment(sesionId))
                         + QStringLiteral("/imagen-url/") + QString::fromLatin1(core::UrlHelpers::segment(imagenId));
    const core::HttpResponse response = co_await _api.client().get(path);
    const models::NotaImagenDto imagen = imagenOf(response);
    // Only the address is required here; an answer without an id still passes, unlike after an
    // upload.
    if (imagen.url().isEmpty())
        throw NotaImagenError("La imagen no devolvió una url.");
    co_return imagen;
}
