#pragma once

#include <QString>

namespace models {

// A link under the pre-session recap to one earlier session's note.
struct PrepRecapSource {
    QString sesionId;
    // "Sesión 7 · 3 mar".
    QString label;

    bool operator==(const PrepRecapSource &) const = default;
};

} // namespace models
