#include "ui/widgets/account/account_nav_tile.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/account/account_icon_tile.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

AccountNavTile::AccountNavTile(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    setAccessibleName(params.title);
    setAction(params.onTap);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(12);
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
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *subtitle = new TextLine(params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(subtitle);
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
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    // The 1-wide border as the outer shape in the border colour under the
    // inner one in the surface colour: two fills cost far less than a
    // stroke, and the tiles repaint on every step of a resize.
    QPainterPath outer;
    outer.addRoundedRect(rect().toRectF(), 14.5, 14.5);
    QPainterPath inner;
    inner.addRoundedRect(rect().toRectF().adjusted(1, 1, -1, -1), 13.5, 13.5);
    painter.fillPath(outer, palette.border);
    painter.fillPath(inner, palette.surface);
    paintStateLayer(painter, shape, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_account_nav_tile.cpp"
