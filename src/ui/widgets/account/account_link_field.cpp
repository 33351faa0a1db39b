/*
 * Lays out a link icon, the link text and the caller's action widgets in one row, and paints the
 * bordered field behind them. The layout gives the text the width that the icon and the actions
 * leave. paintEvent reads the current palette and hands its colours to drawField through the
 * NineSlicePainter key.
 */
#include "ui/widgets/account/account_link_field.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/nine_slice_painter.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The field in `first` with a hairline in `second` along its edge.
void drawField(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(key.second), key.width));
    painter.setBrush(QColor::fromRgba(key.first));
    // A stroke is centred on its path, so the path moves in by half the pen: width 1 gives 0.5 and
    // the whole line stays inside the box.
    const double inset = key.width / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), key.radius, key.radius);
}

} // namespace

AccountLinkField::AccountLinkField(Params params, QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 7, 7);
    row->setSpacing(10);
    row->addWidget(new IconGlyph(LucideIcons::link, 18, params.iconColor.value_or(PaletteRole::primary)), 0,
                   Qt::AlignVCenter);
    _text = new TextLine(params.text, AppDesktopText::label(), PaletteRole::text);
    _text->setMaxLines(2);
    _text->setElide(true);
    // Ignored drops the text's own width from the row's calculation; otherwise a long link would
    // widen the field.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    // Adding an action to the row also makes this field its parent, and so its owner.
    for (QWidget *action : params.trailing)
        row->addWidget(action, 0, Qt::AlignVCenter);
}

void AccountLinkField::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    NineSlicePainter::paint(painter, rect(),
                            {.draw = drawField, .radius = 12, .first = palette.background.rgba(),
                             .second = palette.border.rgba(), .width = 1});
}

#include "moc_account_link_field.cpp"
