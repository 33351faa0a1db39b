#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

// One appointment as an iCalendar file (a single VEVENT), for the patient's
// own calendar program: start and end in UTC, texts escaped and long lines
// folded as the format asks, CRLF line ends.
struct APP_EXPORT CalendarEvent {
    QString uid;
    QDateTime startUtc;
    QDateTime endUtc;
    QString summary;
    QString description;
    // When the file was made (DTSTAMP).
    QDateTime stampUtc;

    QString toIcs() const;

    // Backslash, semicolon, comma and line breaks escaped for a TEXT value.
    static QString escapeText(const QString &text);
};
