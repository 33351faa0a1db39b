#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/views/session/install_app/install_app_dialog_model.h"

#include <QWidget>

class AppButton;
class TextLink;

// Tells a professional that professional accounts only work in the mobile
// application and offers its two store pages. The store buttons leave the
// dialog open; "Cerrar" closes it unconfirmed.
class APP_EXPORT InstallAppDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 420;

    InstallAppDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                     std::unique_ptr<InstallAppDialogModel> model = {}, QWidget *parent = nullptr);
    ~InstallAppDialog() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<InstallAppDialogModel> _model;
    core::DialogCompleter _completer;
};
