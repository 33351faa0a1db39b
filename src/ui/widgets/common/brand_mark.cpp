#include "ui/widgets/common/brand_mark.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QString kName = QStringLiteral("Halvora");

AppTextStyle nameStyle(double k)
{
    return AppTextStyles::display(20 * k, 20 * k, -0.4 * k);
}

} // namespace

QString BrandMark::iconResource()
{
    return QStringLiteral(":/icon/halvora-icon-512.png");
}

// The format named: the reader then neither guesses it nor loads every
// image plug-in to ask them.
BrandMark::BrandMark(Params params, QWidget *parent) : QWidget(parent), _icon(iconResource(), "PNG")
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One element for assistive technology.
    setAccessibleName(kName);
    setParams(params);
}

void BrandMark::setParams(Params params)
{
    _params = params;
    updateGeometry();
    update();
}

QSize BrandMark::sizeHint() const
{
    const double k = _params.size / 28.0;
    const double width = _params.size + 10 * k + TextLine::advance(kName, nameStyle(k));
    return QSize(int(std::ceil(width)), int(std::ceil(qMax(_params.size, 20 * k))));
}

void BrandMark::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const double k = _params.size / 28.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF iconBox(0, (height() - _params.size) / 2, _params.size, _params.size);
    QPainterPath clip;
    clip.addRoundedRect(iconBox, 8 * k, 8 * k);
    if (!_icon.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(iconBox, _icon);
        painter.restore();
    } else {
        // Should the icon not load: the brand green with an "H", as the icon.
        painter.fillPath(clip, palette.primary);
        const AppTextStyle letter = AppTextStyles::display(18 * k, 18 * k);
        const double w = TextLine::advance(QStringLiteral("H"), letter);
        TextLine::paintLine(painter, QPointF(iconBox.center().x() - w / 2, iconBox.center().y() - 9 * k),
                            QStringLiteral("H"), letter, palette.onPrimary);
    }
    const AppTextStyle style = nameStyle(k);
    TextLine::paintLine(painter, QPointF(iconBox.right() + 10 * k, (height() - style.lineHeight()) / 2), kName, style,
                        _params.onDark ? QColor(Qt::white) : palette.text);
}

#include "moc_brand_mark.cpp"
