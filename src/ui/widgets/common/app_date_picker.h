#pragma once

#include "app_export.h"
#include "platform/date_picker.h"

#include <functional>

// The product date picker: a centred dialog of the kit ("Elegir fecha")
// holding a month calendar opened on the asked date, with a month and a year
// select to jump far (birth dates go back a century). A tap on a day answers
// it; Esc, the close button or a click beside the dialog answer nothing.
// Days outside the range cannot be chosen. No nested event loop.
class APP_EXPORT AppDatePicker final : public platform::DatePicker
{
public:
    core::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last) override;

    // The dialog's body, for tests that drive it without the dialog service:
    // `onPicked` receives the tapped day.
    static QWidget *createCalendar(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked);
};
