#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

// A small rounded tag: an optional icon and the label in upper case
// ("Verificado" reads "VERIFICADO"), optionally outlined.
class APP_EXPORT AccountTag : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::optional<ThemeColor> background;
        std::optional<ThemeColor> foreground;
        bool outlined = false;
        AppIcon icon;
    };

    explicit AccountTag(Params params, QWidget *parent = nullptr);

    QString displayText() const { return _params.label.toUpper(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
