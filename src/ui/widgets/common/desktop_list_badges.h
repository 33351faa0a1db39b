#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QStringList>
#include <QWidget>

#include <optional>

// Small square badges after a tile's title (for example section numbers). On
// a selected tile, tinted like the badges themselves, they take the accent.
class APP_EXPORT DesktopListBadges : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QStringList labels;
        std::optional<ThemeColor> textColor;
        std::optional<ThemeColor> backgroundColor;
    };

    static constexpr int kBox = 22;
    static constexpr int kGap = 3;

    explicit DesktopListBadges(Params params, QWidget *parent = nullptr);

    const Params &params() const { return _params; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    bool _selected = false;
};
