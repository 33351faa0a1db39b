#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QPixmap>
#include <QString>

#include <functional>

// The button that links a Mercado Pago account, in the platform's yellow:
// full width, 54 high, rounded 16, the handshake drawing at 28 × 28 and the
// label on one line. Busy, it shows a dark spinner and ignores presses;
// disabled (no action), it is drawn at 70 % opacity.
class APP_EXPORT MercadoPagoConnectButton : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::function<void()> onPressed;
        bool busy = false;
    };

    static constexpr int kHeight = 54;
    static inline const char *kImagePath = ":/branding/mercadopago_handshake.png";

    explicit MercadoPagoConnectButton(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void apply();

    Params _params;
    QPixmap _image;
    int _spinTimer = 0;
    int _spinAngle = 0;
};
