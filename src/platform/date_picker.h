#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QDate>

#include <optional>

class QWidget;

namespace platform {

// Asks the user for one calendar day between `first` and `last`, starting on
// `initial`. None when the picker is dismissed. The product picker draws with
// the screens' kit, so it lives with it (AppDatePicker).
class APP_EXPORT DatePicker
{
public:
    virtual ~DatePicker();
    virtual core::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last) = 0;
};

} // namespace platform
