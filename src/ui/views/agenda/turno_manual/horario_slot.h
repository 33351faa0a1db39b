#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A bookable time of the manual booking: start and end as HH:MM texts.
struct APP_EXPORT HorarioSlot {
    QString start;
    QString end;

    friend bool operator==(const HorarioSlot &, const HorarioSlot &) = default;
};

// The bookable times of one day for an appointment of `duration` minutes (below 1
// counts as 60). With `starts` (the server's free start times of the day) each
// one that parses and does not overlap a held range becomes a slot; without
// them every 30 minutes of each of `ranges` is offered. A candidate overlaps a
// held range when it starts before the held end and ends after the held
// start, so touching ends do not overlap. Held pairs that do not parse or do
// not run forwards are ignored. The slots come out in the order found.
APP_EXPORT QList<HorarioSlot> buildHorarioSlots(int duration, const QList<models::TimeRange> &held,
                                                const std::optional<QStringList> &starts,
                                                const QList<models::TimeRange> &ranges);
