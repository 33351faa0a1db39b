/*
 * Draws a row of keycaps with an optional label after them. keycapSize() is the shared measure:
 * sizeHint() adds the caps up and paintEvent() steps through them with the same gaps, so a change
 * to the spacing in one must be made in the other, or the row is cut off or leaves a blank end.
 * New content comes in through setParams(), which renews the spoken name, the size and the picture
 * together.
 */
#include "ui/widgets/common/key_hint.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPadLeft = 6;
constexpr double kPadTop = 1;
constexpr double kPadRight = 6;
// Zero here balances the thicker bottom border: 1 + 1 above the text and 0 + 2 below it, so the
// text line sits in the middle of the cap.
constexpr double kPadBottom = 0;
constexpr double kBorder = 1;
constexpr double kBottomBorder = 2;
constexpr double kRadius = 6;

// Measuring and painting both take the style from here, so the cap always fits the text drawn in
// it.
AppTextStyle keyStyle()
{
    return AppDesktopText::caption().withWeight(700);
}

} // namespace

KeyHint::KeyHint(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key-hint"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setParams(std::move(params));
}

KeyHint::Params KeyHint::primary(const QString &key, const QString &label)
{
    return Params{{QStringLiteral("Ctrl"), key}, label};
}

void KeyHint::setParams(Params params)
{
    _params = std::move(params);
    // Keys and label are painted, not child widgets, so the accessible name has to carry them:
    // keys "Ctrl" and "K" with label "Search" give "Ctrl K Search".
    QStringList spoken = _params.keys;
    if (!_params.label.isEmpty())
        spoken << _params.label;
    setAccessibleName(spoken.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

QSizeF KeyHint::keycapSize(const QString &key)
{
    const AppTextStyle style = keyStyle();
    // A key text 20 wide gives a cap of 1 + 6 + 20 + 6 + 1 = 34; the height is the line height
    // plus 4.
    return QSizeF(kBorder + kPadLeft + TextLine::advance(key, style) + kPadRight + kBorder,
                  kBorder + kPadTop + style.lineHeight() + kPadBottom + kBottomBorder);
}

QSize KeyHint::sizeHint() const
{
    double width = 0;
    double height = 0;
    for (qsizetype i = 0; i < _params.keys.size(); ++i) {
        const QSizeF cap = keycapSize(_params.keys[i]);
        // The gap goes before each cap but the first, so three caps have two gaps.
        width += cap.width() + (i > 0 ? kKeyGap : 0);
        height = qMax(height, cap.height());
    }
    if (!_params.label.isEmpty()) {
        // Without keys the label starts at the left edge, with no gap before it.
        width += (_params.keys.isEmpty() ? 0 : kLabelGap) + TextLine::advance(_params.label, AppDesktopText::meta());
        height = qMax(height, AppDesktopText::meta().lineHeight());
    }
    // Rounded up because the size policy is fixed: rounding down could cut the last fraction of a
    // pixel.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void KeyHint::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTextStyle style = keyStyle();
    const double rowHeight = height();
    double x = 0;
    for (qsizetype i = 0; i < _params.keys.size(); ++i) {
        if (i > 0)
            x += kKeyGap;
        const QString &key = _params.keys[i];
        const QSizeF cap = keycapSize(key);
        // Each cap is centred in the real height of the widget, which may be more than a cap needs
        // when the label's line is taller.
        const QRectF box(x, (rowHeight - cap.height()) / 2, cap.width(), cap.height());
        // The border, 2 thick at the bottom: the border colour fills the cap,
        // the face is drawn on top of it, inset by the border widths.
        QPainterPath outer;
        outer.addRoundedRect(box, kRadius, kRadius);
        painter.fillPath(outer, palette.border);
        const QRectF face = box.adjusted(kBorder, kBorder, -kBorder, -kBottomBorder);
        QPainterPath inner;
        // The inner radius is smaller by the border, 6 - 1 = 5, so the border keeps an even
        // thickness round the top corners.
        inner.addRoundedRect(face, kRadius - kBorder, kRadius - kBorder);
        painter.fillPath(inner, palette.surface);
        TextLine::paintLine(painter, QPointF(face.left() + kPadLeft, face.top() + kPadTop), key, style, palette.textMuted);
        x += cap.width();
    }
    if (!_params.label.isEmpty()) {
        if (!_params.keys.isEmpty())
            x += kLabelGap;
        const AppTextStyle &meta = AppDesktopText::meta();
        TextLine::paintLine(painter, QPointF(x, (rowHeight - meta.lineHeight()) / 2), _params.label, meta,
                            palette.textMuted);
    }
}

#include "moc_key_hint.cpp"
