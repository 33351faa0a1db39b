#pragma once

#include "models/today/today_session.h"

#include <QString>

#include <optional>

namespace models {

// One line of the day's timeline: a session or a free gap ("Libre de 09:50 a 11:00").
struct TodayDayItem {
    std::optional<TodaySession> session;
    std::optional<QString> freeLabel;

    bool operator==(const TodayDayItem &) const = default;
};

} // namespace models
