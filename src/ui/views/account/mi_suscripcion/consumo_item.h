#pragma once

#include <QString>

// One row of the latest consumptions as the credits screen shows it.
struct ConsumoItem {
    QString iniciales;
    QString nombre;
    // "Ayer · 50 min"; only the duration when the session has no date.
    QString detalle;
    // "−0,8": the charge with a minus sign (U+2212).
    QString monto;

    friend bool operator==(const ConsumoItem &, const ConsumoItem &) = default;
};
