#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// A 40 × 40 square icon button of the desktop agenda headers: surface fill,
// border outline, corner radius 12, the icon at 18 in the text colour and the
// label as tooltip and spoken name. Without an action it is drawn at 50 %
// opacity and does nothing.
class APP_EXPORT AgendaIconButton : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kSize = 40;

    AgendaIconButton(AppIcon icon, const QString &label, std::function<void()> action = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _icon;
};
