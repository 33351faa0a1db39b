#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// A link inside a line of text: one line in its style and colour, underlined,
// with the pointing-hand cursor while it has an action. Without an action it
// is plain text that ignores clicks.
class APP_EXPORT TextLink : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString text;
        AppTextStyle style;
        ThemeColor color = PaletteRole::primary;
        std::function<void()> onPressed;
        bool underline = true;
    };

    explicit TextLink(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setText(const QString &text);
    void setOnPressed(std::function<void()> onPressed);
    // A fixed colour instead of a palette role (texts on the fixed dark panels).
    void setFixedColor(const QColor &color);

    QString text() const { return _params.text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    Params _params;
    QColor _fixedColor;
};
