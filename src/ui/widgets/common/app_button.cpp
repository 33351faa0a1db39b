/*
 * Draws a button whose icon and label shrink together when the width is too small. Parameter
 * changes pass through setParams, which either swaps just the action or hands over to applyParams
 * to refresh the base class, the leading widget and the geometry. The size hints, the painting and
 * the placing of the leading widget share the same content measurements, so they must stay in
 * step. The row is measured unscaled, and contentScale is then applied around the button's centre.
 */
#include "ui/widgets/common/app_button.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kGap = 8;

struct VariantColours {
    PaletteRole background;
    bool transparent;
    PaletteRole content;
    bool bordered;
};

VariantColours coloursOf(AppButtonVariant variant)
{
    switch (variant) {
    case AppButtonVariant::primary:
        return {PaletteRole::primary, false, PaletteRole::onPrimary, false};
    case AppButtonVariant::secondary:
        return {PaletteRole::surface, false, PaletteRole::text, true};
    case AppButtonVariant::ai:
        return {PaletteRole::aiSoft, false, PaletteRole::ai, false};
    case AppButtonVariant::record:
        return {PaletteRole::record, false, PaletteRole::onRecord, false};
    // The background role here is not painted, since the transparent flag skips the fill; the
    // content role colours the label, the icon and the state layer.
    case AppButtonVariant::text:
        return {PaletteRole::primary, true, PaletteRole::primary, false};
    }
    return {PaletteRole::primary, false, PaletteRole::onPrimary, false};
}

const AppTextStyle &labelStyle(AppButtonSize size)
{
    return size == AppButtonSize::regular ? AppTextStyles::label() : AppDesktopText::label();
}

} // namespace

AppButton::AppButton(Params params, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
{
    _params = std::move(params);
    // Called directly rather than through setParams, which would take parameters equal to the
    // defaults for unchanged and skip the set-up. Passing true adopts the leading widget, if there
    // is one.
    applyParams(true);
}

AppButton::AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : AppButton(Params{label, std::move(onPressed)}, parent)
{
}

void AppButton::setParams(Params params)
{
    const bool leadingChanged = params.leading != _params.leading;
    // A screen that refreshes often hands the same button again with a new
    // action: only the action moves, and nothing is measured or repainted.
    const bool drawnSame = !leadingChanged && params.label == _params.label && params.icon == _params.icon &&
                           params.variant == _params.variant && params.size == _params.size &&
                           params.height == _params.height && params.fullWidth == _params.fullWidth;
    if (drawnSame) {
        _params.onPressed = std::move(params.onPressed);
        // Sampled before setAction so the two looks can be compared. When they differ, the fade of
        // the leading widget and the painting have to follow, which takes a full applyParams.
        const bool wasDisabled = looksDisabled();
        setAction(_params.onPressed);
        if (wasDisabled != looksDisabled())
            applyParams(false);
        return;
    }
    // The button owns its leading widget, so a replaced one is deleted here, before _params is
    // overwritten.
    if (leadingChanged && _leading)
        _leading->deleteLater();
    _params = std::move(params);
    applyParams(leadingChanged);
}

void AppButton::setLabel(const QString &label)
{
    // The single-value setters copy all the parameters and change one. The copy holds the same
    // leading pointer, so setParams sees no change there and keeps the widget.
    Params p = _params;
    p.label = label;
    setParams(std::move(p));
}

void AppButton::setOnPressed(std::function<void()> onPressed)
{
    Params p = _params;
    p.onPressed = std::move(onPressed);
    setParams(std::move(p));
}

void AppButton::setIcon(AppIcon icon)
{
    Params p = _params;
    p.icon = icon;
    setParams(std::move(p));
}

void AppButton::setVariant(AppButtonVariant variant)
{
    Params p = _params;
    p.variant = variant;
    setParams(std::move(p));
}

// Brings everything derived from _params up to date. The action is set first because
// looksDisabled() is read further down to choose the fade, and the geometry comes last because it
// depends on the leading widget and the size.
void AppButton::applyParams(bool leadingChanged)
{
    setProperty("skeletonRadius", buttonRadius(_params.size));
    setAction(_params.onPressed);
    // An icon-only button keeps the name its screen gave it.
    if (!_params.label.isEmpty())
        setAccessibleName(_params.label);
    if (leadingChanged) {
        _leading = _params.leading;
        // The effect belonged to the previous leading widget and goes with it, so the pointer is
        // just forgotten and a new effect is made if needed.
        _leadingFade = nullptr;
        if (_leading) {
            _leading->setParent(this);
            // Presses on the leading widget fall through to the button itself.
            _leading->setAttribute(Qt::WA_TransparentForMouseEvents);
            _leading->show();
        }
    }
    if (_leading) {
        // An IconGlyph takes the size and colour of the variant; another kind of widget keeps its
        // own look.
        if (auto *glyph = qobject_cast<IconGlyph *>(_leading.data()))
            glyph->setDefaults(iconSize(), coloursOf(_params.variant).content);
        // Only the small leading element gets an effect, never a whole page.
        if (looksDisabled() && !_leadingFade) {
            _leadingFade = new QGraphicsOpacityEffect(_leading);
            _leadingFade->setOpacity(kDisabledOpacity);
            _leading->setGraphicsEffect(_leadingFade);
        } else if (!looksDisabled() && _leadingFade) {
            // Qt deletes the installed effect when it is replaced by null, so the pointer must be
            // cleared along with it.
            _leading->setGraphicsEffect(nullptr);
            _leadingFade = nullptr;
        }
    }
    setSizePolicy(_params.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    placeLeading();
    update();
}

double AppButton::effectiveHeight() const
{
    return _params.height.value_or(buttonHeight(_params.size));
}

double AppButton::horizontalPadding() const
{
    if (_params.fullWidth)
        return 8;
    return _params.size == AppButtonSize::regular ? 20 : 16;
}

double AppButton::iconSize() const
{
    return _params.size == AppButtonSize::regular ? 20 : 18;
}

double AppButton::contentWidth() const
{
    // A regular button with an icon and a label 60 wide needs 60 + 20 + 8 = 88. With no label the
    // gap is left out, which centres the icon alone.
    double width = TextLine::advance(_params.label, labelStyle(_params.size));
    if (_leading || !_params.icon.isNull())
        width += iconSize() + (_params.label.isEmpty() ? 0 : kGap);
    return width;
}

double AppButton::contentScale() const
{
    // Shrinks but never enlarges. A regular button 100 wide with 20 of padding on each side has 60
    // for content; content of 80 gives 0.75. If the padding exceeds the width, available is
    // negative and the floor of 0.01 keeps the scale positive.
    const double available = width() - 2 * horizontalPadding();
    const double needed = contentWidth();
    if (needed <= 0 || available >= needed)
        return 1.0;
    return qMax(0.01, available / needed);
}

QRectF AppButton::contentRect() const
{
    // This is the row before scaling, so it can be wider than the button and start at a negative
    // x. Callers apply contentScale themselves.
    const double w = contentWidth();
    const double h = qMax(iconSize(), labelStyle(_params.size).lineHeight());
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QSize AppButton::sizeHint() const
{
    // Rounded up so that a fraction does not cause scaling: 60.4 of content plus 40 of padding
    // asks for 101, not 100.
    return QSize(int(std::ceil(contentWidth() + 2 * horizontalPadding())), int(std::ceil(effectiveHeight())));
}

QSize AppButton::minimumSizeHint() const
{
    // Counts the padding alone, so a layout may squeeze the button below its content width;
    // contentScale then makes the row fit.
    return QSize(int(std::ceil(2 * horizontalPadding())), int(std::ceil(effectiveHeight())));
}

void AppButton::resizeEvent(QResizeEvent *event)
{
    TapSurface::resizeEvent(event);
    placeLeading();
}

void AppButton::placeLeading()
{
    if (!_leading)
        return;
    const double scale = contentScale();
    const QRectF content = contentRect();
    const QPointF centre = rect().toRectF().center();
    const double side = iconSize();
    // Position inside the scaled row; the element itself keeps its size.
    const QPointF iconCentre(content.left() + side / 2, content.center().y());
    // Moves the icon's centre as the painter moves the label. At width 100 with content of 80 and
    // scale 0.75, the unscaled icon centre is at 20 and lands at 50 + (20 - 50) * 0.75 = 27.5.
    const QPointF scaled = centre + (iconCentre - centre) * scale;
    _leading->setGeometry(QRectF(scaled.x() - side / 2, scaled.y() - side / 2, side, side).toRect());
}

void AppButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const VariantColours colours = coloursOf(_params.variant);
    const QColor content = palette.color(colours.content);
    const double radius = buttonRadius(_params.size);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), radius, radius);
    if (!colours.transparent)
        painter.fillPath(shape, palette.color(colours.background));
    if (colours.bordered) {
        QPainterPath border;
        // The half-pixel inset keeps the stroke inside the widget, and the radius shrinks by the
        // same half so the border's corners stay concentric with the fill.
        border.addRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(palette.borderStrong, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(border);
    }
    // Painted over the background but before the row, so it does not tint the icon or the label.
    paintStateLayer(painter, shape, content);

    const double scale = contentScale();
    const QRectF row = contentRect();
    painter.save();
    // Shifting the centre to the origin, scaling and shifting back leaves the centre where it was,
    // so the row shrinks evenly from both sides.
    painter.translate(rect().toRectF().center());
    painter.scale(scale, scale);
    painter.translate(-rect().toRectF().center());
    double x = row.left();
    if (_leading || !_params.icon.isNull()) {
        // A leading widget paints itself as a child, so here its room is merely skipped. It also
        // takes precedence over an icon given at the same time.
        if (!_leading)
            _params.icon.paint(painter, QRectF(x, row.top() + (row.height() - iconSize()) / 2, iconSize(), iconSize()),
                               iconSize(), content);
        x += iconSize() + (_params.label.isEmpty() ? 0 : kGap);
    }
    const AppTextStyle &style = labelStyle(_params.size);
    TextLine::paintLine(painter, QPointF(x, row.top() + (row.height() - style.lineHeight()) / 2), _params.label, style,
                        content);
    // Drops the scale before the focus ring is drawn, so the ring follows the button's full
    // outline even when the row is shrunk.
    painter.restore();

    paintFocusRing(painter, shape);
}

#include "moc_app_button.cpp"
