#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

#include <functional>

class TapSurface;

// Seven round weekday pills, 36 across, spread over the width: "L", "M", "M",
// "J", "V", "S", "D" for weekdays 1 to 7. The chosen one is filled with the
// text colour; a tap reports the pill's weekday. Pill N is named
// "<prefix>-day-N".
class APP_EXPORT DndWeekdayPills : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPill = 36;

    DndWeekdayPills(int selected, std::function<void(int)> onSelect, const QString &prefix,
                    QWidget *parent = nullptr);

    int selected() const { return _selected; }
    void setSelected(int weekday);
    TapSurface *pill(int weekday) const { return _pills.value(weekday - 1); }

private:
    int _selected;
    QList<TapSurface *> _pills;
};
