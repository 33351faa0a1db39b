#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

class IconGlyph;
class TextLine;

// A full-width notice of the home screen: a rounded box in the tone's soft
// colour with a border of the tone at 35 %, the icon, the text (and, when
// given, " · " and a count text in medium weight, or that text on a second
// line), and a chevron. The whole banner takes the tap.
class APP_EXPORT TodayBanner : public TapSurface
{
    Q_OBJECT

public:
    enum class Tone { warn, danger };

    struct Params {
        Tone tone = Tone::warn;
        AppIcon icon;
        QString text;
        QString countText;
        // The count text on a line of its own instead of after the text.
        bool countBelow = false;
        std::function<void()> onTap;
    };

    explicit TodayBanner(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    // The text as shown, count included.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    IconGlyph *_icon;
    TextLine *_text;
    TextLine *_count;
    IconGlyph *_chevron;
};
