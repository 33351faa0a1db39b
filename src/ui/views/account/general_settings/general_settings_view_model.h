#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

// The account's general settings: entries to the note templates, the
// therapeutic frameworks and the language. Keeps no data; loading the staff
// profile applies the clinic's time zone. A failed load is the page's
// failure (the hours elsewhere would read in a zone nobody confirmed); the
// three entries need no server and stay usable.
class APP_EXPORT GeneralSettingsViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString perfilKey() { return QStringLiteral("perfil"); }

    explicit GeneralSettingsViewModel(QObject *parent = nullptr);

    core::Task<> load();
    QString pageLoadKey() const override { return perfilKey(); }
    core::Task<> reload() override { return load(); }
    void openPlantillas();
    void openMarcos();
    void openIdioma();
    void goBack();
    // Whether the page was pushed (breadcrumbs) or is the only page.
    bool canGoBack() const;

private:
    core::Task<> _fetch();
};
