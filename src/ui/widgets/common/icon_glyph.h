#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

// One icon as a widget, centred in a square of its size. Without its own size
// or colour it takes the defaults its container passes down (a button's icon
// size and content colour, a chip's content colour).
class APP_EXPORT IconGlyph : public QWidget
{
    Q_OBJECT

public:
    explicit IconGlyph(AppIcon icon = {}, std::optional<double> size = {}, std::optional<ThemeColor> color = {},
                       QWidget *parent = nullptr);

    void setIcon(AppIcon icon);
    AppIcon icon() const { return _icon; }
    void setIconSize(std::optional<double> size);
    void setColor(std::optional<ThemeColor> color);
    // Set by containers.
    void setDefaults(double size, ThemeColor color);

    double effectiveSize() const { return _size.value_or(_defaultSize); }
    ThemeColor effectiveColor() const { return _color.value_or(_defaultColor); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _icon;
    std::optional<double> _size;
    std::optional<ThemeColor> _color;
    double _defaultSize = 24;
    ThemeColor _defaultColor = PaletteRole::text;
};
