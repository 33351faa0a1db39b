#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

// A selectable card for one free slot: "Disponible", the start large and
// "a " + end; one accessible button ("10:00 a 11:00, disponible", or
// ", seleccionado") whose texts are not read separately.
class APP_EXPORT TimeSlotCard : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString start;
        QString end;
        bool selected = false;
        std::function<void()> onTap;
    };

    explicit TimeSlotCard(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    const Params &params() const { return _params; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
