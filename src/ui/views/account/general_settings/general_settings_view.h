#pragma once

#include "app_export.h"

#include <QWidget>

class GeneralSettingsViewModel;

// "/general-settings-view": the compact page (back button, three rows) or,
// beside the shell's sidebar, the desktop page of three tiles. When the
// clinic's profile could not be read, both say so above the entries, with
// "Reintentar"; F5 reads it again.
class APP_EXPORT GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsView(GeneralSettingsViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    GeneralSettingsViewModel *viewModel() const { return _vm; }

    static QWidget *buildCompact(GeneralSettingsViewModel *vm);
    // What the page says when the clinic's profile could not be read.
    static QString failureMessage()
    {
        return QStringLiteral("No se pudo cargar la zona horaria de tu consultorio.");
    }

private:
    GeneralSettingsViewModel *_vm;
};
