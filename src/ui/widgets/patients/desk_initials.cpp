/*
 * Paints a circle with initials centred in it, without child widgets. The diameter and font size
 * are set once, while setInitials can change the text and the dashed state, which paintEvent reads
 * on the next paint.
 */
#include "ui/widgets/patients/desk_initials.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/dashed_border_painter.h"

#include <QPainter>

#include <cmath>

DeskInitials::DeskInitials(const QString &initials, double diameter, bool dashed, double fontSize, QWidget *parent)
    : QWidget(parent), _initials(initials), _diameter(diameter), _dashed(dashed), _fontSize(fontSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DeskInitials::setInitials(const QString &initials, bool dashed)
{
    if (initials == _initials && dashed == _dashed)
        return;
    _initials = initials;
    _dashed = dashed;
    // A repaint is enough, because the size depends on the diameter alone.
    update();
}

QSize DeskInitials::sizeHint() const
{
    // Rounded up so that a fractional diameter is not clipped: 34.5 asks for 35.
    const int side = int(std::ceil(_diameter));
    return QSize(side, side);
}

void DeskInitials::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, _diameter, _diameter);
    if (_dashed) {
        // A radius of half the diameter turns the rounded box into a circle.
        DashedBorderPainter(PaletteRole::borderStrong, _diameter / 2, 1.5, 3, 2.5).paint(painter, box.size());
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
        painter.drawEllipse(box);
    }
    // Empty initials still leave the circle drawn.
    if (_initials.isEmpty())
        return;
    const AppTextStyle style = AppTextStyles::sans(700, _fontSize, _fontSize + 4);
    const double width = TextLine::advance(_initials, style);
    // Centred by the measured width and the line height: in a diameter of 40, a text 20 wide with
    // a line height of 18 starts at (10, 11).
    TextLine::paintLine(painter, QPointF((_diameter - width) / 2, (_diameter - style.lineHeight()) / 2), _initials,
                        style, ThemeColor(_dashed ? PaletteRole::textMuted : PaletteRole::primary).resolve());
}

#include "moc_desk_initials.cpp"
