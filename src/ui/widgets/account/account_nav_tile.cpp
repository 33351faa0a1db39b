/*
 * Builds a card from an icon square, two lines of text and a chevron, and makes the whole card one
 * press target by letting mouse events through its parts. The border and the surface come from
 * drawTile by way of NineSlicePainter, with the colours of the current palette. The state layer
 * and the focus ring are painted over that background, and Qt then draws the child widgets above
 * them, so a highlight does not cover the text.
 */
#include "ui/widgets/account/account_nav_tile.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/account/account_icon_tile.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/nine_slice_painter.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The 1-wide border as the outer shape in the border colour (`first`) under
// the inner one in the surface colour (`second`): two fills cost far less
// than a stroke where the tile is drawn directly.
void drawTile(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(box, key.radius, key.radius);
    QPainterPath inner;
    // One pixel in and one less in radius, 14.5 to 13.5, keeps both corners on the same centre, so
    // the border is equally thick around the curve.
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), key.radius - 1, key.radius - 1);
    // The order matters: the inner fill covers the middle of the outer one and leaves a ring one
    // pixel wide.
    painter.fillPath(outer, QColor::fromRgba(key.first));
    painter.fillPath(inner, QColor::fromRgba(key.second));
}

} // namespace

AccountNavTile::AccountNavTile(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    setAccessibleName(params.title);
    setAction(params.onTap);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(12);
    // One flag picks background and icon colour, so the two cannot come from different tones.
    const bool ai = params.tone == AccountTileTone::ai;
    row->addWidget(new AccountIconTile({.icon = params.icon,
                                        .background = ai ? PaletteRole::aiSoft : PaletteRole::primarySoft,
                                        .iconColor = ai ? PaletteRole::ai : PaletteRole::primary,
                                        .size = 40,
                                        .iconSize = 20}),
                   0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new TextLine(params.title, AppDesktopText::label(), PaletteRole::text);
    // Without this the label itself would be the widget under the cursor, not the tile that holds
    // the action.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *subtitle = new TextLine(params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Title and subtitle stay together in the middle of a tile that its row
    // makes taller than they need.
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    // The stretch gives the texts the free width and pushes the chevron to the right edge.
    row->addLayout(texts, 1);
    auto *chevron = new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void AccountNavTile::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, this box runs along the middle of the border, hence radius 14 where the
    // outer edge has 14.5.
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    NineSlicePainter::paint(painter, rect(),
                            {.draw = drawTile, .radius = 14.5, .first = palette.border.rgba(),
                             .second = palette.surface.rgba()});
    // At rest the background is all there is to paint, so the path is not built.
    if (!isHovered() && !isPressed() && !showsFocusRing())
        return;
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    paintStateLayer(painter, shape, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_account_nav_tile.cpp"
