#pragma once

#include "app_export.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <concepts>
#include <optional>
#include <type_traits>

namespace models {

template <class T>
concept PrintableRecord = requires(const T &record) {
    { record.toString() } -> std::convertible_to<QString>;
};

// The text form of a record for logs of our own and test failures:
// "TimeSlotDto(fromDate: 2025-03-10T13:00:00.000Z, toDate: …, status: 0,
// professionalId: null)". Absent values print as "null", texts unquoted,
// lists as "[a, b]", nested records by their own text form. Enumerations
// are handed in as their text form ("TipoPregunta.fecha").
class APP_EXPORT RecordText
{
public:
    explicit RecordText(const char *recordName);

    template <class T>
    RecordText &field(const char *name, const T &value)
    {
        appendName(name);
        _text += show(value);
        return *this;
    }

    QString finish() const;

    static QString show(const QString &value) { return value; }
    static QString show(bool value);
    static QString show(double value);
    static QString show(const QDateTime &value);
    static QString show(const QDate &value);
    static QString show(const QTime &value);

    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    static QString show(T value)
    {
        return QString::number(value);
    }

    template <PrintableRecord R>
    static QString show(const R &record)
    {
        return record.toString();
    }

    template <class T>
    static QString show(const std::optional<T> &value)
    {
        return value ? show(*value) : QStringLiteral("null");
    }

    template <class T>
    static QString show(const QList<T> &values)
    {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const T &value : values) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += show(value);
        }
        return out + QLatin1Char(']');
    }

private:
    void appendName(const char *name);

    QString _text;
    bool _first = true;
};

} // namespace models
