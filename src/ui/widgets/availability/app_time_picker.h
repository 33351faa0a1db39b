#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppButton;
class TextLine;

// The body of the 24-hour time picker: the picked time in large type between
// a minute less and a minute more, a grid of the 24 hours and a grid of the
// minutes in steps of five (the starting minute added when it falls between),
// so any minute can be set. Whatever the computer's locale says, hours run 00
// to 23. Buttons are named "time-picker-hour-HH", "time-picker-minute-MM",
// "time-picker-minute-down" and "time-picker-minute-up".
class APP_EXPORT AppTimePicker : public QWidget
{
    Q_OBJECT

public:
    explicit AppTimePicker(int minutes, QWidget *parent = nullptr);

    int hour() const { return _hour; }
    int minute() const { return _minute; }
    int value() const { return _hour * 60 + _minute; }
    void setHour(int hour);
    void setMinute(int minute);
    // Moves the time by `step` minutes, across hours, within the day.
    void stepMinutes(int step);

signals:
    void valueChanged(int minutes);

private:
    void refresh();

    int _hour = 0;
    int _minute = 0;
    TextLine *_display;
    QList<AppButton *> _hours;
    QList<AppButton *> _minutes;
    QList<int> _minuteValues;
};
