#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/app_button_size.h"
#include "ui/widgets/common/app_button_variant.h"
#include "ui/widgets/common/tap_surface.h"

#include <QPointer>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

// The application's button: a rounded surface in the variant's colours with
// an optional icon (or any leading element) and a one-line label. Without
// `onPressed` it is disabled: drawn at half opacity, ignoring clicks. A
// label that does not fit is scaled down as a whole, never cut.
class APP_EXPORT AppButton : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::function<void()> onPressed;
        AppIcon icon;
        // Drawn in the icon's place; the button takes ownership.
        QWidget *leading = nullptr;
        AppButtonVariant variant = AppButtonVariant::primary;
        AppButtonSize size = AppButtonSize::regular;
        std::optional<double> height;
        bool fullWidth = false;
    };

    explicit AppButton(Params params, QWidget *parent = nullptr);
    AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    // Updates the button in place (the leading element is replaced only when
    // a different one is given).
    void setParams(Params params);
    const Params &params() const { return _params; }
    void setLabel(const QString &label);
    void setOnPressed(std::function<void()> onPressed);
    void setIcon(AppIcon icon);
    void setVariant(AppButtonVariant variant);

    double effectiveHeight() const;
    double horizontalPadding() const;
    double iconSize() const;
    // The factor the content is drawn at (1 unless it had to shrink to fit).
    double contentScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyParams(bool leadingChanged);
    double contentWidth() const;
    QRectF contentRect() const;
    void placeLeading();

    Params _params;
    QPointer<QWidget> _leading;
    QGraphicsOpacityEffect *_leadingFade = nullptr;
};
