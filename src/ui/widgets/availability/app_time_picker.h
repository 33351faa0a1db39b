#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppButton;
class TextLine;

// The body of the 24-hour time picker: the picked time in large type, a grid
// of the 24 hours and a grid of the minutes in steps of five (the starting
// minute added when it falls between). Whatever the computer's locale says,
// hours run 00 to 23. Buttons are named "time-picker-hour-HH" and
// "time-picker-minute-MM".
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
