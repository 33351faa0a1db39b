#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QWidget>

class AppButton;
class CopyDayChoices;

// The desktop dialog in which the therapist picks the other days of the week
// that take the selected day's hours. "Copiar horarios" answers the chosen
// dates (QList<QDate>, week order) through the desktop dialog service;
// "Cancelar" and the close button answer nothing.
class APP_EXPORT CopyDayDialog : public QWidget
{
    Q_OBJECT

public:
    CopyDayDialog(const QString &dayLabel, QList<QDate> dates, QWidget *parent = nullptr);

    CopyDayChoices *choices() const { return _choices; }
    AppButton *copyButton() const { return _copy; }

private:
    void refresh();

    CopyDayChoices *_choices;
    AppButton *_copy;
};
