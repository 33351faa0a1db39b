#pragma once

#include <QMetaType>

// The answer of the series cancellation dialog: this appointment alone, or
// this one and the rest of its series.
enum class CancelSeriesChoice { single, series };

Q_DECLARE_METATYPE(CancelSeriesChoice)
