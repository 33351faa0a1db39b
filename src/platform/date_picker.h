#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QDate>

#include <optional>

class QWidget;

namespace platform {

// Asks the user for one calendar day between `first` and `last`, starting on
// `initial`. None when the picker is dismissed.
class APP_EXPORT DatePicker
{
public:
    virtual ~DatePicker();
    virtual core::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last) = 0;
};

// The product picker: a window-modal dialog around a month calendar, opened
// without a nested event loop.
class APP_EXPORT CalendarDatePicker final : public DatePicker
{
public:
    core::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last) override;
};

} // namespace platform
