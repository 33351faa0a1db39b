#include "ui/widgets/common/brand_mark.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <cmath>

namespace {

const QString kName = QStringLiteral("Halvora");

AppTextStyle nameStyle(double k)
{
    return AppTextStyles::display(20 * k, 20 * k, -0.4 * k);
}

constexpr int kStoredSize = 128;

// The 128-pixel icon as Qt decodes halvora-icon-128.png, premultiplied as
// it is drawn (QImage::Format_ARGB32_Premultiplied, 512 bytes a row). Kept
// decoded because reading any image file first makes Qt list and open every
// image plug-in on the computer (even with the format named), a millisecond
// and more that the splash's first frame would wait for; no screen at
// start-up reads an image file. Drawn from the resource's own bytes, copied
// only should they not lie on a 4-byte boundary, as an image's rows must.
QImage storedIcon()
{
    const QResource stored(QStringLiteral(":/icon/halvora-icon-128.argb"));
    const qint64 bytes = qint64(kStoredSize) * kStoredSize * 4;
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression || stored.size() != bytes)
        return {};
    const QImage image(stored.data(), kStoredSize, kStoredSize, kStoredSize * 4,
                       QImage::Format_ARGB32_Premultiplied);
    return reinterpret_cast<quintptr>(stored.data()) % 4 == 0 ? image : image.copy();
}

} // namespace

QString BrandMark::iconResource()
{
    return QStringLiteral(":/icon/halvora-icon-512.png");
}

QImage BrandMark::iconImage(int pixels)
{
    static QHash<int, QImage> scaled;
    if (pixels <= 0)
        return {};
    const auto found = scaled.constFind(pixels);
    if (found != scaled.constEnd())
        return *found;
    // The 128-pixel copy is the large one scaled down smoothly, so the splash
    // shows the very same pixels; it is a sixteenth of the work to decode.
    // The format named and guessing turned off: a reader that may guess
    // loads every image plug-in (and the libraries behind them) to ask
    // whether it reads PNG, though Qt reads PNG itself.
    QImage image = pixels <= kStoredSize ? storedIcon() : QImage();
    if (image.isNull()) {
        QImageReader reader(pixels <= kStoredSize ? QStringLiteral(":/icon/halvora-icon-128.png") : iconResource(),
                            "png");
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    if (!image.isNull() && image.width() != pixels)
        image = image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    scaled.insert(pixels, image);
    return image;
}

bool BrandMark::hasIconImage()
{
    return !iconImage(128).isNull();
}

// The icon is read when first painted, not here: a mark built for a page
// not shown yet costs nothing.
BrandMark::BrandMark(Params params, QWidget *parent) : QWidget(parent)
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
    // At the screen's own pixels, so drawing it is a copy rather than a
    // scaling of the large source on every paint.
    const qreal ratio = painter.device()->devicePixelRatioF();
    QImage icon = iconImage(int(std::ceil(_params.size * ratio)));
    if (!icon.isNull()) {
        icon.setDevicePixelRatio(ratio);
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(iconBox, icon);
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
