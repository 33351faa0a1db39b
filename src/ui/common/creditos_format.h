#pragma once

#include "app_export.h"

#include <QString>

// How the therapist's credits read: "1.234,5" (Spanish grouping, one decimal
// only when it is not zero) and the share of the last pack already used.
class APP_EXPORT CreditosFormat
{
public:
    CreditosFormat() = delete;

    // Rounded to one decimal, thousands grouped by ".", "," before the
    // decimal, the decimal left out when it is 0, "-" before negatives.
    static QString creditos(double value);
    // consumed ÷ total × 100, rounded and held to 0 … 100; 0 when the total
    // is not positive.
    static int porcentajeConsumido(double consumed, double total);
};
