#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

// A back arrow and the name of the page it returns to, in the muted colour,
// above a settings page's header. Spoken as one button, "Volver a " + label.
class APP_EXPORT SettingsBackLink : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 6;

    SettingsBackLink(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    const QString &label() const { return _label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
};
