/*
 * Paints a circle filled with a photo or, lacking one, with initials. setParams decides whether
 * the photo must change, and takes it from the shared loader's cache or starts a coroutine to load
 * it. Until that load ends the photo is null, which is what makes paintEvent fall back to the
 * initials. Both ways end in update(), so the picture appears as soon as it is known.
 */
#include "ui/widgets/common/app_avatar.h"

#include "ui/common/network_image_loader.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {

struct ToneColours {
    PaletteRole background;
    PaletteRole initials;
};

ToneColours coloursOf(AppAvatarTone tone)
{
    switch (tone) {
    case AppAvatarTone::primary:
        return {PaletteRole::primarySoft, PaletteRole::primary};
    case AppAvatarTone::neutral:
        return {PaletteRole::surfaceMuted, PaletteRole::text};
    case AppAvatarTone::surface:
        return {PaletteRole::surface, PaletteRole::text};
    }
    return {PaletteRole::primarySoft, PaletteRole::primary};
}

} // namespace

AppAvatar::AppAvatar(Params params, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass to the widget beneath, so an avatar inside something clickable does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setParams(std::move(params));
}

int AppAvatar::initialsFontSize(double size)
{
    // Size 44 gives 14.67, rounded to 15; size 30 gives 10, raised to 12; size 72 gives 24,
    // lowered to 20.
    return qBound(12, int(std::lround(size / 3.0)), 20);
}

double AppAvatar::initialsLineHeight(double size)
{
    // Works from the unbounded third of the size: 44 gives 17.6, and 72 gives 28.8 although its
    // font stops at 20.
    return size / 3.0 * 1.2;
}

void AppAvatar::setParams(Params params)
{
    // Both comparisons need the old parameters, so they come before the move.
    const bool newPhoto = params.photoUrl != _params.photoUrl;
    const bool resized = params.size != _params.size;
    _params = std::move(params);
    if (newPhoto || (_params.photoUrl.isEmpty() && !_photo.isNull())) {
        // The old photo goes at once, so the previous person's face is not shown while the new one
        // loads. With an unchanged address nothing is fetched again.
        _photo = QImage();
        _loading = false;
        if (!_params.photoUrl.isEmpty()) {
            if (const auto hit = NetworkImageLoader::shared().cached(_params.photoUrl)) {
                _photo = *hit;
            } else {
                _loading = true;
                core::spawn(loadPhoto(_params.photoUrl), "AppAvatar.loadPhoto");
            }
        }
    }
    if (resized)
        updateGeometry();
    update();
}

core::Task<> AppAvatar::loadPhoto(QString url)
{
    // The widget may be destroyed while the load is awaited, so after resuming members are reached
    // only through this pointer, once it is checked.
    QPointer<AppAvatar> self(this);
    const QImage image = co_await NetworkImageLoader::shared().load(url);
    // A result for an address that has since been replaced is dropped, leaving _loading to the
    // newer request.
    if (!self || self->_params.photoUrl != url)
        co_return;
    self->_loading = false;
    // A photo that cannot be loaded leaves the initials in its place.
    self->_photo = image;
    self->update();
}

QSize AppAvatar::sizeHint() const
{
    const int side = int(std::ceil(_params.size));
    return QSize(side, side);
}

void AppAvatar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const ToneColours colours = coloursOf(_params.tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = qMin(width(), height());
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, palette.color(colours.background));

    if (!_photo.isNull()) {
        // Cover the circle: scale to fill, crop the overflow.
        const QSizeF scaled = QSizeF(_photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.setClipPath(clip);
        painter.drawImage(target, _photo);
        return;
    }

    // The initials are centred by their measured width and by the line height, not by the shape of
    // the glyphs.
    const AppTextStyle style = AppTextStyles::sans(800, initialsFontSize(_params.size), initialsLineHeight(_params.size));
    const double w = TextLine::advance(_params.initials, style);
    TextLine::paintLine(painter, QPointF(circle.center().x() - w / 2, circle.center().y() - style.lineHeight() / 2),
                        _params.initials, style, palette.color(colours.initials));
}

#include "moc_app_avatar.cpp"
