#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/notice_banner_tone.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

class IconGlyph;
class TextLine;

// An inline notice on a tinted rounded box: icon, a wrapping message and,
// when it leads somewhere (`onTap`), a chevron; then the whole banner is
// clickable and its text bolder.
class APP_EXPORT NoticeBanner : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString message;
        AppIcon icon;
        NoticeBannerTone tone = NoticeBannerTone::primary;
        std::function<void()> onTap;
    };

    explicit NoticeBanner(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    TextLine *messageLine() const { return _message; }
    IconGlyph *chevron() const { return _chevron; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    IconGlyph *_icon;
    TextLine *_message;
    IconGlyph *_chevron;
};
