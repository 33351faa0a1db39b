/*
 * Builds the time picker's rows once and keeps the picked time as an hour and a minute. Presses on
 * the grids go to setHour and setMinute, the one-minute buttons to stepMinutes; each of these
 * brings its result into range, calls refresh() and then emits valueChanged. refresh() derives the
 * large display and the highlighted buttons from those two numbers, so no button holds a choice of
 * its own. The constructor ends with refresh() but emits nothing.
 */
#include "ui/widgets/availability/app_time_picker.h"

#include "time/time_of_day.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString twoDigits(int value)
{
    // Pads to two places in base 10: 7 gives "07", 23 stays "23".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

AppTimePicker::AppTimePicker(int minutes, QWidget *parent) : QWidget(parent)
{
    // 1439 is 23:59, the last minute of the day. 547 splits into 9 and 7; 1500 is held at 1439 and
    // opens as 23:59.
    const int clamped = std::clamp(minutes, 0, 1439);
    _hour = clamped / 60;
    _minute = clamped % 60;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Any minute, not only the grid's steps of five: one minute less or more
    // beside the picked time (09:07 is two presses from 09:05).
    auto *displayRow = new QHBoxLayout;
    displayRow->setSpacing(12);
    const auto stepButton = [this](AppIcon icon, int step, const char *name, const QString &spoken) {
        // step is copied into the callback, since it runs long after this helper has returned.
        auto *button = new AppButton(AppButton::Params{.onPressed = [this, step] { stepMinutes(step); },
                                                       .icon = icon,
                                                       .variant = AppButtonVariant::secondary,
                                                       .size = AppButtonSize::small},
                                     this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(spoken);
        button->setToolTip(spoken);
        return button;
    };
    displayRow->addStretch(1);
    displayRow->addWidget(stepButton(LucideIcons::minus, -1, "time-picker-minute-down", QStringLiteral("Un minuto menos")),
                          0, Qt::AlignVCenter);
    // Starts empty; the refresh() at the end of the constructor writes the time.
    _display = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text, this);
    _display->setObjectName(QStringLiteral("time-picker-display"));
    _display->setAlignment(Qt::AlignHCenter);
    displayRow->addWidget(_display, 0, Qt::AlignVCenter);
    displayRow->addWidget(stepButton(LucideIcons::plus, 1, "time-picker-minute-up", QStringLiteral("Un minuto más")), 0,
                          Qt::AlignVCenter);
    displayRow->addStretch(1);
    column->addLayout(displayRow);

    column->addWidget(new TextLine(QStringLiteral("Hora"), AppTextStyles::label(), PaletteRole::textMuted, this));
    auto *hours = new QGridLayout;
    hours->setSpacing(6);
    for (int hour = 0; hour < 24; ++hour) {
        auto *button = new AppButton(AppButton::Params{.label = twoDigits(hour),
                                                       .onPressed = [this, hour] { setHour(hour); },
                                                       .size = AppButtonSize::small},
                                     this);
        button->setObjectName(QStringLiteral("time-picker-hour-") + twoDigits(hour));
        // Four rows of six: hour 13 lands in row 2, column 1, counting from 0.
        hours->addWidget(button, hour / 6, hour % 6);
        // Added in order from 0, so a button's index is its hour, which refresh() relies on.
        _hours << button;
    }
    column->addLayout(hours);

    column->addWidget(new TextLine(QStringLiteral("Minutos"), AppTextStyles::label(), PaletteRole::textMuted, this));
    for (int minute = 0; minute < 60; minute += 5)
        _minuteValues << minute;
    // Opening at 09:07 adds 7 and sorts it in between 5 and 10, giving thirteen values and a third
    // row. This has to be finished before the buttons are made, because _minutes and _minuteValues
    // are matched by index. The list stays as it is afterwards, even when the time moves to
    // another minute.
    if (!_minuteValues.contains(_minute)) {
        _minuteValues << _minute;
        std::sort(_minuteValues.begin(), _minuteValues.end());
    }
    auto *minutesGrid = new QGridLayout;
    minutesGrid->setSpacing(6);
    for (int i = 0; i < _minuteValues.size(); ++i) {
        const int minute = _minuteValues.at(i);
        auto *button = new AppButton(AppButton::Params{.label = twoDigits(minute),
                                                       .onPressed = [this, minute] { setMinute(minute); },
                                                       .size = AppButtonSize::small},
                                     this);
        button->setObjectName(QStringLiteral("time-picker-minute-") + twoDigits(minute));
        minutesGrid->addWidget(button, i / 6, i % 6);
        _minutes << button;
    }
    column->addLayout(minutesGrid);
    // Needs the display and both button lists, so it comes last.
    refresh();
}

void AppTimePicker::setHour(int hour)
{
    // Only the hour changes; the minute stays as picked.
    _hour = std::clamp(hour, 0, 23);
    refresh();
    // Emitted after refresh(), so a listener finds the buttons already up to date. It is sent even
    // when the hour was the same.
    emit valueChanged(value());
}

void AppTimePicker::setMinute(int minute)
{
    _minute = std::clamp(minute, 0, 59);
    refresh();
    emit valueChanged(value());
}

void AppTimePicker::stepMinutes(int step)
{
    // Across the hour (09:59 and one more is 10:00), never past the day.
    const int minutes = std::clamp(value() + step, 0, 1439);
    // Both parts come from the one total, so the hour follows the minute: 599 and one more is 600,
    // giving 10 and 0. At 23:59 a step up stays at 1439, and at 00:00 a step down stays at 0.
    _hour = minutes / 60;
    _minute = minutes % 60;
    refresh();
    emit valueChanged(value());
}

void AppTimePicker::refresh()
{
    _display->setText(time_of_day::formatHm(value()));
    for (int hour = 0; hour < _hours.size(); ++hour) {
        AppButton *button = _hours.at(hour);
        button->setVariant(hour == _hour ? AppButtonVariant::primary : AppButtonVariant::secondary);
        button->setAccessibleChecked(hour == _hour);
    }
    for (int i = 0; i < _minutes.size(); ++i) {
        AppButton *button = _minutes.at(i);
        // Compared by value, not position. After stepping from 09:07 to 09:08 no minute button
        // matches and none is highlighted; the display alone shows the minute.
        const bool on = _minuteValues.at(i) == _minute;
        button->setVariant(on ? AppButtonVariant::primary : AppButtonVariant::secondary);
        button->setAccessibleChecked(on);
    }
}

#include "moc_app_time_picker.cpp"
