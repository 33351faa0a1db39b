#pragma once

#include "app_export.h"
#include "core/async.h"
#include "platform/picked_file.h"

#include <optional>
#include <stdexcept>

// Where a photo comes from.
enum class ImageSource { gallery, camera };

// The photo could not be taken or read (there is no camera on this computer,
// the file is not an image).
class APP_EXPORT ImagePickerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Picks one photo and hands it over as JPEG, turned upright and no wider than
// asked. None when the therapist cancels.
class APP_EXPORT ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    virtual core::Task<std::optional<PickedFile>> pickImage(ImageSource source, int maxWidth, int jpegQuality) = 0;
};
