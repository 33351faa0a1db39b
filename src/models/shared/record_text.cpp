/*
 * Builds the one-line text of a record: the constructor opens the parenthesis, each field appends
 * a name and a value, and finish returns the closed text. The show overloads here fix the formats
 * of single values.
 */
#include "models/shared/record_text.h"

#include <QLocale>

#include <cmath>

namespace models {

RecordText::RecordText(const char *recordName) : _text(QString::fromUtf8(recordName) + QLatin1Char('('))
{
}

void RecordText::appendName(const char *name)
{
    if (!_first)
        _text += QStringLiteral(", ");
    _first = false;
    _text += QString::fromUtf8(name) + QStringLiteral(": ");
}

QString RecordText::finish() const
{
    // Adds the parenthesis to a copy, so the builder itself stays open.
    return _text + QLatin1Char(')');
}

QString RecordText::show(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString RecordText::show(double value)
{
    // Amounts print as reals even when whole: 1500 shows "1500.0".
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(value, 'f', 1);
    // Reached by fractions, infinities, NaN and magnitudes from 1e15 up: 12.5 shows "12.5".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString RecordText::show(const QDateTime &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    // Converting to UTC makes equal moments print alike: 10:00 at -03:00 shows 13:00:00.000Z.
    return value.toUTC().toString(Qt::ISODateWithMs);
}

QString RecordText::show(const QDate &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    return value.toString(Qt::ISODate);
}

QString RecordText::show(const QTime &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    // Seconds are dropped, so 09:30:45 shows "09:30" and unequal times can look the same.
    return value.toString(QStringLiteral("HH:mm"));
}

} // namespace models
