#pragma once

#include <QString>

#include <optional>

// One therapeutic-framework choice of the new-patient wizard: a standard
// approach (with its `enfoqueTerapeutico`) or one of the therapist's own
// frameworks (with its `id`).
struct OpcionMarco {
    QString nombre;
    // One line; may be empty.
    QString resumen;
    std::optional<int> enfoqueTerapeutico;
    std::optional<QString> id;
    // The therapist's default ("TU HABITUAL").
    bool habitual = false;

    friend bool operator==(const OpcionMarco &, const OpcionMarco &) = default;
};
