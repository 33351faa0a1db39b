#pragma once

#include <QString>

namespace models {

// An offered range of hours of one weekday, both ends as HH:MM texts.
struct TimeRange {
    QString start;
    QString end;
};

} // namespace models
