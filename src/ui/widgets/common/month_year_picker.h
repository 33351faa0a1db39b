#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class SelectChip;
class TextLine;
class TapSurface;

// Chooses a month: the year with its arrows (never outside the range), the
// twelve months of that year (those outside the range cannot be chosen), and
// a field where the date can be typed as dd/mm/aaaa instead. Qt's calendar
// has no year mode, so this is our own.
class APP_EXPORT MonthYearPicker : public QWidget
{
    Q_OBJECT

public:
    MonthYearPicker(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked,
                    QWidget *parent = nullptr);

    int year() const { return _year; }
    void setYear(int year);
    // Whether the month (1 to 12) of the shown year can be chosen.
    bool monthEnabled(int month) const;
    // The typed date when it reads as dd/mm/aaaa inside the range.
    std::optional<QDate> typedDate() const;
    QLineEdit *field() const { return _field; }

private:
    void refresh();
    void acceptTyped();

    QDate _first;
    QDate _last;
    QDate _initial;
    int _year;
    std::function<void(QDate)> _onPicked;
    TextLine *_yearLine;
    TapSurface *_previous;
    TapSurface *_next;
    QList<SelectChip *> _months;
    QLineEdit *_field;
    TextLine *_fieldError;
};

// Shows the picker in a dialog headed `help` and waits: the first day of the
// chosen month, or none when it is dismissed. No nested event loop.
APP_EXPORT core::Task<std::optional<QDate>> pickMonthYear(QDate initial, QDate first, QDate last, QString help);
