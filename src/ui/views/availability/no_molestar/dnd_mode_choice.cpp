/*
 * Draws one selectable option: the title and description are child widgets, while the box, border
 * and marker are painted here. padding() and the marker constants feed the height calculation, the
 * placing of the texts and the painting, so the three agree only as long as they use the same
 * numbers. Selection, look and action are fixed at construction.
 */
#include "ui/views/availability/no_molestar/dnd_mode_choice.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/box_shadow.h"
#include "ui/widgets/common/text_line.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMarker = 20;
constexpr int kMarkerGap = 12;
constexpr int kTextGap = 4;

} // namespace

DndModeChoice::DndModeChoice(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    const bool desktop = _params.look == Look::desktopTile;
    _title = new TextLine(_params.title, desktop ? AppDesktopText::title() : AppTextStyles::titleSm(),
                          PaletteRole::text, this);
    _description = new TextLine(_params.description, desktop ? AppDesktopText::meta() : AppTextStyles::meta(),
                                PaletteRole::textMuted, this);
    // The texts cover much of the surface. Without this a press on them would go to the text
    // widget instead of this one.
    for (TextLine *line : {_title, _description})
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The texts take more height in a narrow column, so layouts have to ask for the height at the
    // width they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(_params.title);
    setAccessibleChecked(_params.selected);
    setDisabledOpacity(1.0); // the effect below fades the texts as well
    if (_params.onTap) {
        setCursor(Qt::PointingHandCursor);
        setAction(_params.onTap);
    } else {
        // An effect covers the widget together with its children. Lower opacity in paintEvent()
        // alone would leave the texts at full strength, as they paint themselves.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kDisabledOpacity);
        setGraphicsEffect(fade);
    }
}

double DndModeChoice::drawnOpacity() const
{
    // Reads the effect itself, so the result is what is really on screen; without an effect the
    // choice is drawn in full.
    if (const auto *fade = qobject_cast<const QGraphicsOpacityEffect *>(graphicsEffect()))
        return fade->opacity();
    return 1.0;
}

QMargins DndModeChoice::padding() const
{
    return _params.look == Look::desktopTile ? QMargins(16, 14, 16, 14) : QMargins(16, 16, 16, 16);
}

QRectF DndModeChoice::markerRect() const
{
    const QMargins p = padding();
    // The marker sits one pixel below the top padding. That pixel and one below it are the + 2 in
    // heightForWidth().
    return QRectF(p.left(), p.top() + 1, kMarker, kMarker);
}

int DndModeChoice::heightForWidth(int width) const
{
    const QMargins p = padding();
    // At width 300 the compact card leaves 300 - 16 - 16 - 20 - 12 = 236 for the texts. The floor
    // of 40 keeps the width usable in very narrow places. resizeEvent() must arrive at the same
    // value, or the texts would not fit the height reported here.
    const int textWidth = qMax(40, width - p.left() - p.right() - kMarker - kMarkerGap);
    const int texts = _title->heightForWidth(textWidth) + kTextGap + _description->heightForWidth(textWidth);
    return p.top() + qMax(kMarker + 2, texts) + p.bottom();
}

QSize DndModeChoice::sizeHint() const
{
    return QSize(300, heightForWidth(300));
}

QSize DndModeChoice::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void DndModeChoice::resizeEvent(QResizeEvent *event)
{
    TapSurface::resizeEvent(event);
    const QMargins p = padding();
    const int left = p.left() + kMarker + kMarkerGap;
    // Same sum as in heightForWidth(): left is 16 + 20 + 12 = 48, and 300 - 48 - 16 is again 236.
    const int textWidth = qMax(40, width() - left - p.right());
    const int titleHeight = _title->heightForWidth(textWidth);
    _title->setGeometry(left, p.top(), textWidth, titleHeight);
    _description->setGeometry(left, p.top() + titleHeight + kTextGap, textWidth,
                              _description->heightForWidth(textWidth));
}

void DndModeChoice::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool desktop = _params.look == Look::desktopTile;
    const bool selected = _params.selected;
    const double radius = desktop ? 14 : 16;
    // Desktop tiles have the thicker border in both states; a compact card gets it only when
    // selected.
    const double borderWidth = desktop || selected ? 1.5 : 1.0;
    // A pen is centred on its path, so the box is inset by half the border, 0.75 for a width of
    // 1.5. Otherwise the outer half would be cut off at the widget's edge.
    const QRectF box = rect().toRectF().adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QColor fill = desktop && selected ? lerpColor(palette.background, palette.surface, 0.5) : palette.surface;
    painter.fillPath(shape, fill);
    // Painted over the fill but before the border and marker, which keep their plain colours.
    paintStateLayer(painter, shape, palette.text);
    painter.setPen(QPen(selected ? palette.primary : palette.border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const QRectF marker = markerRect();
    if (desktop) {
        // A ring: 6 wide in the accent colour when chosen, 2 wide and muted otherwise.
        const double ring = selected ? 6 : 2;
        painter.setPen(QPen(selected ? palette.primary : palette.textMuted, ring));
        painter.setBrush(selected ? palette.surface : Qt::transparent);
        // Insetting by half the ring keeps the outer size at 20 in both states. The hole is 20 - 2
        // * 6 = 8 wide when selected and 16 otherwise.
        painter.drawEllipse(marker.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    } else {
        // A radio mark: checked in the primary colour, empty and muted otherwise.
        painter.setPen(QPen(selected ? palette.primary : palette.textMuted, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(marker.adjusted(1, 1, -1, -1));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.primary);
            // A dot 10 wide inside the 16 wide hole of the ring, which leaves a gap of 3 all
            // round.
            painter.drawEllipse(marker.adjusted(5, 5, -5, -5));
        }
    }
    paintFocusRing(painter, shape);
}

#include "moc_dnd_mode_choice.cpp"
