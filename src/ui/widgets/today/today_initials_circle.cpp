/*
 * Paints a disc of fixed diameter with the initials centred on it. Size and tone are settled at
 * construction, so setInitials only has to repaint. The colours are read from the current palette
 * at each paint and not stored.
 */
#include "ui/widgets/today/today_initials_circle.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QPainter>

TodayInitialsCircle::TodayInitialsCircle(QString initials, int size, Tone tone, QWidget *parent)
    : QWidget(parent), _initials(std::move(initials)), _size(size), _tone(tone)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
    setProperty("skeletonLeaf", true);
    // Dividing by 2.0 keeps the half of an odd size: 45 gives 22.5.
    setProperty("skeletonRadius", size / 2.0);
}

void TodayInitialsCircle::setInitials(const QString &initials)
{
    if (initials == _initials)
        return;
    _initials = initials;
    update();
}

void TodayInitialsCircle::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    // The primary pair is the default, which the other two tones replace.
    QColor background = palette.primarySoft;
    QColor foreground = palette.primary;
    if (_tone == Tone::ai) {
        background = palette.aiSoft;
        foreground = palette.ai;
    } else if (_tone == Tone::neutral) {
        background = palette.surfaceMuted;
        foreground = palette.text;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(rect()));
    // Without initials the plain disc remains.
    if (_initials.isEmpty())
        return;
    QFont font = AppTextStyles::sans(700, _size >= 48 ? 19 : 11, 1.2).font();
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(rect(), Qt::AlignCenter, _initials);
}
