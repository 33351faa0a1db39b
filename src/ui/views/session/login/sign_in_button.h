#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

// A sign-in button of the login screen: a rounded surface as wide as its
// column with an optional one-pixel edge, an optional leading mark and a bold
// one-line label cut with an ellipsis. Colours are palette roles or, on the
// fixed dark panels, fixed colours. Without an action it is drawn at half
// opacity and does not react.
class APP_EXPORT SignInButton : public TapSurface
{
    Q_OBJECT

public:
    struct Colour {
        std::optional<ThemeColor> role;
        QColor fixed;
        QColor resolve() const;
    };

    struct Params {
        QString label;
        std::function<void()> onPressed;
        double height = 52;
        double radius = 14;       // a pill when at least half the height
        Colour background;        // an invalid fixed colour without a role: transparent
        Colour labelColour;
        std::optional<Colour> edge;
        // Drawn before the label; the button takes ownership.
        QWidget *leading = nullptr;
        double gap = 10;
        bool labelStyleOfCompact = false; // label style instead of bold 16/22
    };

    explicit SignInButton(Params params, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setOnPressed(std::function<void()> onPressed);
    const Params &params() const { return _params; }
    QString label() const { return _params.label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLeading();
    double contentWidth() const;

    Params _params;
    QPointer<QWidget> _leading;
};
