#pragma once

#include "models/shared/tramo_dto.h"

#include <optional>

namespace models {

// The answer to one tramo upload: the HTTP status (200 delivered, 409 already
// there) and the server's record of the tramo when the body carried one. The
// upload queue decides from both whether the tramo counts as delivered.
struct SubirTramoResult {
    int statusCode = 500;
    std::optional<TramoDto> tramo;

    friend bool operator==(const SubirTramoResult &, const SubirTramoResult &) = default;
};

} // namespace models
