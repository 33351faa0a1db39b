#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

// The account's general settings: entries to the note templates, the
// therapeutic frameworks and the language. Keeps no data; loading the staff
// profile applies the professional's time zone.
class APP_EXPORT GeneralSettingsViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit GeneralSettingsViewModel(QObject *parent = nullptr);

    core::Task<> load();
    void openPlantillas();
    void openMarcos();
    void openIdioma();
    void goBack();
    // Whether the page was pushed (breadcrumbs) or is the only page.
    bool canGoBack() const;
};
