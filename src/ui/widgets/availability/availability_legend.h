#pragma once

#include "app_export.h"

#include <QWidget>

// The key under the availability editor's hours: a small drawn sample of each
// kind of cell, "Disponible", "No disponible" and "Reservado", in the look of
// the layout's own cells. Entries wrap onto a second line when narrow.
class APP_EXPORT AvailabilityLegend : public QWidget
{
    Q_OBJECT

public:
    // compact: offered cells filled with the primary colour, the others
    // outlined; desktop: offered cells on the primary container with a
    // primary outline, the others with a dashed outline.
    enum class Look { compact, desktop };
    enum class Sample { offered, notOffered, reserved };

    explicit AvailabilityLegend(Look look, QWidget *parent = nullptr);

    Look look() const { return _look; }

private:
    Look _look;
};
