/*
 * Draws one of two store logos in a fixed 20 by 20 widget. The path text is parsed into painter
 * paths kept in function-local statics, so every widget shares them, and each paint maps them from
 * the logo's own view box into the space at hand. The paint functions are static and take a
 * painter and a size, so a mark can also be drawn without a StoreMark; paintEvent goes through the
 * same functions.
 */
#include "ui/widgets/session/store_mark.h"

#include "ui/common/svg_path.h"

#include <QPainter>

#include <cmath>

namespace {

const char kApplePath[] =
    "M16.4 12.6C16.4 10.3 18.3 9.2 18.4 9.1C17.3 7.5 15.6 7.3 15 7.3C13.6 7.2 12.2 8.1 11.5 8.1"
    "C10.8 8.1 9.7 7.3 8.6 7.3C7.1 7.3 5.6 8.2 4.9 9.6C3.3 12.3 4.5 16.4 6 18.6C6.8 19.7 7.7 20.9 8.8 20.9"
    "C9.9 20.8 10.3 20.2 11.6 20.2C12.9 20.2 13.3 20.9 14.5 20.9C15.6 20.9 16.4 19.7 17.1 18.6"
    "C18 17.4 18.3 16.2 18.4 16.1C18.3 16.1 16.4 15.3 16.4 12.6Z"
    "M14.1 5.8C14.7 5.1 15.1 4.1 15 3.1C14.1 3.1 13 3.7 12.4 4.4C11.8 5 11.3 6.1 11.5 7.1C12.4 7.2 13.4 6.6 14.1 5.8Z";

// The play triangle in four parts meeting near its centre.
const char kPlayGreen[] = "M12 4C4 9 0 18 0 28L150 141.5L196 95L36 3C28-1 19 0 12 4Z";
// All four parts share the corner (150, 141.5), and neighbours share their outer corners too, such
// as (196, 95) for green and yellow. Moving one point means moving it in each part that has it, or
// a gap or overlap shows.
const char kPlayBlue[] = "M0 28L0 255C0 265 4 274 12 279L150 141.5Z";
const char kPlayYellow[] = "M196 95L150 141.5L196 188L244 160C260 151 260 132 244 123Z";
const char kPlayRed[] = "M12 279C19 283 28 284 36 280L196 188L150 141.5Z";

// Runs `paint` in view box coordinates. The offset is in units of `space`, so the translation
// comes before the scale; the other way round it would be scaled as well. The caller gets its
// painter state back afterwards.
void paintFitted(QPainter &painter, QSizeF viewBox, QSizeF space, const std::function<void()> &paint)
{
    const StoreMark::Fit f = StoreMark::fit(viewBox, space);
    painter.save();
    painter.translate(f.offset);
    painter.scale(f.scale, f.scale);
    paint();
    painter.restore();
}

} // namespace

StoreMark::StoreMark(Kind kind, QWidget *parent) : QWidget(parent), _kind(kind)
{
    setObjectName(kind == Kind::apple ? QStringLiteral("store-mark-apple") : QStringLiteral("store-mark-google-play"));
    setFixedSize(20, 20);
}

void StoreMark::setColor(std::optional<QColor> color)
{
    // Repainted only when the colour changes; the Google Play mark never is.
    if (color == _color)
        return;
    // Stored for either kind, though paintGooglePlay takes no colour.
    _color = color;
    if (_kind == Kind::apple)
        update();
}

StoreMark::Fit StoreMark::fit(QSizeF viewBox, QSizeF space)
{
    const double sx = space.width() / viewBox.width();
    const double sy = space.height() / viewBox.height();
    // A 256 by 283 box in a 20 by 20 space gives ratios of about 0.0781 and 0.0707; the smaller
    // makes the mark about 18.1 wide and 20 high, with 0.95 free on each side.
    const double s = (std::isnan(sx) || std::isnan(sy)) ? sy : std::min(sx, sy);
    return {s, QPointF((space.width() - viewBox.width() * s) / 2, (space.height() - viewBox.height() * s) / 2)};
}

const QPainterPath &StoreMark::applePath()
{
    static const QPainterPath path = svgPath(QString::fromLatin1(kApplePath));
    return path;
}

const QList<QPair<QColor, QPainterPath>> &StoreMark::googlePlayParts()
{
    static const QList<QPair<QColor, QPainterPath>> parts{
        {QColor(0x34, 0xA8, 0x53), svgPath(QString::fromLatin1(kPlayGreen))},
        {QColor(0x42, 0x85, 0xF4), svgPath(QString::fromLatin1(kPlayBlue))},
        {QColor(0xFB, 0xBC, 0x04), svgPath(QString::fromLatin1(kPlayYellow))},
        {QColor(0xEA, 0x43, 0x35), svgPath(QString::fromLatin1(kPlayRed))},
    };
    return parts;
}

void StoreMark::paintApple(QPainter &painter, QSizeF space, std::optional<QColor> color)
{
    paintFitted(painter, appleViewBox(), space, [&] {
        painter.fillPath(applePath(), color.value_or(appleDefaultColor()));
    });
}

void StoreMark::paintGooglePlay(QPainter &painter, QSizeF space)
{
    paintFitted(painter, googlePlayViewBox(), space, [&] {
        for (const auto &[colour, path] : googlePlayParts())
            painter.fillPath(path, colour);
    });
}

void StoreMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_kind == Kind::apple)
        paintApple(painter, size(), _color);
    else
        paintGooglePlay(painter, size());
}
