#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

// The series cancellation dialog's model: everything it shows comes with the request.
class APP_EXPORT CancelSeriesDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    using core::BaseViewModel::BaseViewModel;
};
