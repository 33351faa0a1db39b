#pragma once

#include <QString>

// One summary row of the do-not-disturb week: consecutive weekdays with the
// same hours ("Lun a Vie", "09:00-13:00 · 15:00-19:00").
struct ScheduleSummaryGroup {
    QString daysLabel;
    QString hoursText;

    friend bool operator==(const ScheduleSummaryGroup &, const ScheduleSummaryGroup &) = default;
};
