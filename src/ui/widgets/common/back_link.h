#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

// The way back above a desktop page's title: an arrow and the name of the
// page it returns to, in the accent colour, the arrow on the title's left
// edge. Spoken as one button, "Volver a " + label.
class APP_EXPORT BackLink : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 6;

    BackLink(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    void setLabel(const QString &label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
};
