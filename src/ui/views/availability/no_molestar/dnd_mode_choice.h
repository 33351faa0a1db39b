#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

class TextLine;

// One choice of the do-not-disturb schedule (working hours or a custom week):
// a round marker beside the title over its description. The compact screen
// shows it as a card with a radio mark; the desktop page as a tile whose
// marker rings in the accent colour. A disabled choice (no action) is drawn
// at 0.45 opacity and ignores taps.
class APP_EXPORT DndModeChoice : public TapSurface
{
    Q_OBJECT

public:
    enum class Look { compactCard, desktopTile };
    static constexpr double kDisabledOpacity = 0.45;

    struct Params {
        QString title;
        QString description;
        bool selected = false;
        std::function<void()> onTap;
        Look look = Look::compactCard;
    };

    explicit DndModeChoice(Params params, QWidget *parent = nullptr);

    bool isSelected() const { return _params.selected; }
    // The opacity the whole choice is drawn with (1, or 0.45 when disabled).
    double drawnOpacity() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QMargins padding() const;
    QRectF markerRect() const;

    Params _params;
    TextLine *_title;
    TextLine *_description;
};
