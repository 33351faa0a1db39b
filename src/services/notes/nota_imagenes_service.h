#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/notes/nota_imagen_dto.h"
#include "platform/image_picker.h"

#include <QString>

#include <optional>
#include <stdexcept>

class ApiService;

// The upload answered without the image's id or address.
class APP_EXPORT NotaImagenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Photos of a note: picking one, uploading it to the note, and asking the
// server for a fresh address of a stored one. The upload and the address
// requests go on the authenticated API client; the image bytes themselves
// are fetched only by NetworkImageLoader, which sends no credentials, so the
// session's token never reaches a storage address.
class APP_EXPORT NotaImagenesService
{
public:
    static constexpr int kJpegQuality = 80;
    static constexpr int kMaxWidth = 1600;

    NotaImagenesService(ApiService &api, ImagePicker &picker);

    // None when the therapist cancels.
    core::Task<std::optional<PickedFile>> pick(ImageSource source);
    core::Task<models::NotaImagenDto> subir(QString sesionId, PickedFile file);
    core::Task<models::NotaImagenDto> url(QString sesionId, QString imagenId);

private:
    ApiService &_api;
    ImagePicker &_picker;
};
