#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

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
    // The first letters of the first two words, in upper case; "·" for a
    // name without words.
    static QString iniciales(const QString &nombre);
    // "45 min", "1 h", "2 h 15 min"; a negative count reads "0 min".
    static QString duracion(int minutos);
    // "Hoy", "Ayer" or "5 mar", by calendar days in the computer's zone (a
    // day of 23 or 25 hours still counts as one day).
    static QString diaRelativo(const QDateTime &fecha, const QDateTime &ahora);
    // How long the balance lasts at the weekly pace: "menos de 1 semana",
    // "3 semanas", "1 mes", "2 meses"; nothing without a positive pace.
    static std::optional<QString> semanas(std::optional<double> creditosPorSemana, double saldo);
    // True exactly when `semanas` answers in months.
    static bool ritmoEnMeses(std::optional<double> creditosPorSemana, double saldo);
};
