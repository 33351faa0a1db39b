/*
 * Turns credit amounts, shares, durations, dates and weekly paces into the short Spanish texts
 * shown to the therapist. The functions are stateless, and those taking doubles check for NaN and
 * infinity before converting to integers. The balance texts share one helper that counts whole
 * weeks, so the wording and the test for months start from the same number.
 */
#include "ui/common/creditos_format.h"

#include "text/initials.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString CreditosFormat::creditos(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Whole tenths, rounded half away from zero, so "-0,04" reads "0".
    const long long tenths = std::llround(value * 10.0);
    const bool negative = tenths < 0;
    // Negating in unsigned arithmetic avoids the signed overflow that the smallest long long would
    // cause.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(tenths)
                                                  : static_cast<unsigned long long>(tenths);
    const QString digits = QString::number(magnitude / 10);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A dot goes before a digit when a multiple of three digits remains: in "1234", three
        // remain at index 1, giving "1.234".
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
    // Written as a negated comparison so that a NaN total is rejected too.
    if (!(total > 0) || !std::isfinite(consumed) || !std::isfinite(total))
        return 0;
    const double percent = std::round(consumed / total * 100.0);
    // Clamped while still a double, because casting a value outside int's range is undefined; 130
    // used of 100 reads 100.
    return int(std::clamp(percent, 0.0, 100.0));
}

QString CreditosFormat::iniciales(const QString &nombre)
{
    const QString result = ui::initialsOf(nombre);
    return result.isEmpty() ? QStringLiteral("\u00B7") : result;
}

QString CreditosFormat::duracion(int minutos)
{
    const int total = std::max(0, minutos);
    const int h = total / 60;
    const int m = total % 60;
    if (h == 0)
        return QString::number(m) + QStringLiteral(" min");
    if (m == 0)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(m) + QStringLiteral(" min");
}

QString CreditosFormat::diaRelativo(const QDateTime &fecha, const QDateTime &ahora)
{
    static const char *const kMeses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                         "jul", "ago", "sep", "oct", "nov", "dic"};
    const QDate dia = fecha.toLocalTime().date();
    const QDate hoy = ahora.toLocalTime().date();
    // A future date gives a negative count and so reads as day and month.
    const qint64 d = dia.daysTo(hoy);
    if (d == 0)
        return QStringLiteral("Hoy");
    if (d == 1)
        return QStringLiteral("Ayer");
    return QString::number(dia.day()) + QLatin1Char(' ') + QString::fromLatin1(kMeses[dia.month() - 1]);
}

namespace {

std::optional<long long> semanasDeSaldo(std::optional<double> creditosPorSemana, double saldo)
{
    if (!creditosPorSemana || !(*creditosPorSemana > 0) || !std::isfinite(saldo) || !std::isfinite(*creditosPorSemana))
        return std::nullopt;
    // Rounds down to full weeks: a balance of 10 at 3 per week gives 3. A negative balance gives a
    // negative count, which reads as less than one week.
    return static_cast<long long>(std::floor(saldo / *creditosPorSemana));
}

} // namespace

std::optional<QString> CreditosFormat::semanas(std::optional<double> creditosPorSemana, double saldo)
{
    const auto w = semanasDeSaldo(creditosPorSemana, saldo);
    if (!w)
        return std::nullopt;
    if (*w < 1)
        return QStringLiteral("menos de 1 semana");
    if (*w == 1)
        return QStringLiteral("1 semana");
    if (*w <= 4)
        return QString::number(*w) + QStringLiteral(" semanas");
    // A month counts as four weeks, rounded down: 5 to 7 weeks read "1 mes" and 8 read "2 meses",
    // while exactly 4 still read as weeks.
    const long long meses = *w / 4;
    if (meses == 1)
        return QStringLiteral("1 mes");
    return QString::number(meses) + QStringLiteral(" meses");
}

bool CreditosFormat::ritmoEnMeses(std::optional<double> creditosPorSemana, double saldo)
{
    const auto w = semanasDeSaldo(creditosPorSemana, saldo);
    return w && *w > 4;
}
