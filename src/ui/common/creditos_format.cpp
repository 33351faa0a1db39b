#include "ui/common/creditos_format.h"

#include <algorithm>
#include <cmath>

QString CreditosFormat::creditos(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Whole tenths, rounded half away from zero, so "-0,04" reads "0".
    const long long tenths = std::llround(value * 10.0);
    const bool negative = tenths < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(tenths)
                                                  : static_cast<unsigned long long>(tenths);
    const QString digits = QString::number(magnitude / 10);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits[i];
    }
    const unsigned long long decimal = magnitude % 10;
    if (decimal != 0)
        grouped += QLatin1Char(',') + QString::number(decimal);
    return negative ? QLatin1Char('-') + grouped : grouped;
}

int CreditosFormat::porcentajeConsumido(double consumed, double total)
{
    if (!(total > 0) || !std::isfinite(consumed) || !std::isfinite(total))
        return 0;
    const double percent = std::round(consumed / total * 100.0);
    return int(std::clamp(percent, 0.0, 100.0));
}
