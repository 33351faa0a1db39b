/*
 * Places an avatar and a check badge as sibling widgets at fixed positions, without a layout. The
 * constructor derives the geometry from the two diameters, and the badge paints itself from the
 * current palette.
 */
#include "ui/widgets/patients/checked_avatar.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_avatar.h"

#include <QPainter>

// The primary disc with a white check, ringed in the page's colour so it
// stands apart from the avatar under it.
class CheckedAvatar::Badge final : public QWidget
{
public:
    // `side` is the whole widget, 2 more than the disc, which leaves 1 on each side for the ring.
    explicit Badge(int side, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 1 is half the pen's width, so the ring's outer edge meets the widget's edge
        // and is not clipped.
        const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(palette.background, 2));
        painter.setBrush(palette.primary);
        painter.drawEllipse(disc);
        QPen pen(palette.onPrimary, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const double s = disc.width();
        const QPointF o = disc.topLeft();
        // The tick's points are fractions of the disc's width and scale with it: for a disc of 20
        // they are (5.8, 10.4), (8.8, 13.4) and (14.2, 7) from its top left.
        painter.drawPolyline(QPolygonF({o + QPointF(0.29 * s, 0.52 * s), o + QPointF(0.44 * s, 0.67 * s),
                                        o + QPointF(0.71 * s, 0.35 * s)}));
    }
};

CheckedAvatar::CheckedAvatar(const QString &initials, int size, int badge, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checked-avatar"));
    setFixedSize(size + 4, size + 4);
    _avatar = new AppAvatar({initials, {}, double(size)}, this);
    _avatar->setGeometry(0, 0, size, size);
    _badge = new Badge(badge + 2, this);
    _badge->setObjectName(QStringLiteral("checked-avatar-badge"));
    // The badge ends flush with the widget's lower right corner: with size 64 and badge 20 the
    // widget is 68, the badge widget 22, and it starts at 46.
    _badge->move(width() - badge - 2, height() - badge - 2);
    _badge->raise();
}
