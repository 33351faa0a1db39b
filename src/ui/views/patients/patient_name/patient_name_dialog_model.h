#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

// The view model of the patient-name dialog: it holds nothing; the dialog answers
// through its completer.
class APP_EXPORT PatientNameDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    using core::BaseViewModel::BaseViewModel;
};
