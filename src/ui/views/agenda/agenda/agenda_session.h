#pragma once

#include "models/shared/reservation_dto.h"

#include <QDate>
#include <QString>

#include <optional>

// Declared in the order the screens pick labels and colours by.
enum class AgendaStatus { noteReady, reviewNote, next, upcoming };
enum class AgendaCalendarMode { week, month };
enum class AgendaDesktopView { day, week, month };

// One appointment as the agenda shows it, in clinic time.
struct AgendaSession {
    QDate date;
    QString start; // HH:MM
    QString end;   // HH:MM
    QString clientName;
    std::optional<models::ReservationDto> reservation; // absent only in the placeholder
    std::optional<QString> sesionId;
    QString modalityLabel;
    AgendaStatus status = AgendaStatus::upcoming;
    std::optional<QString> recurrenceLabel;
    bool isOnline = false;
    std::optional<int> sessionNumber;
};

// A day of the compact week strip.
struct AgendaDay {
    QDate date;
    bool hasSessions = false;
};
