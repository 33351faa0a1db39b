/*
 * Lays out the icon, message and chevron once, then fills them from Params. The constructor makes
 * the children with blank text and colours and hands over to setParams(), which can be called
 * again at any time to change the banner. Whether onTap is set decides the role, text weight,
 * alignment and chevron together. Painting reads the tone from the stored params, so a change of
 * params has to ask for a repaint.
 */
#include "ui/widgets/common/notice_banner.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

PaletteRole accentOf(NoticeBannerTone tone)
{
    return tone == NoticeBannerTone::warn ? PaletteRole::warning : PaletteRole::primary;
}

PaletteRole backgroundOf(NoticeBannerTone tone)
{
    return tone == NoticeBannerTone::warn ? PaletteRole::warningSoft : PaletteRole::primarySoft;
}

} // namespace

NoticeBanner::NoticeBanner(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    _icon = new IconGlyph({}, 20, {}, this);
    _message = new TextLine(QString(), AppTextStyles::sans(600, 14, 20), PaletteRole::text, this);
    _message->setObjectName(QStringLiteral("notice-banner-message"));
    _message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _chevron = new IconGlyph(LucideIcons::chevronRight, 20, {}, this);
    row->addWidget(_icon);
    row->addWidget(_message, 1);
    row->addWidget(_chevron);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Comes last: setParams() uses the layout and all three children.
    setParams(std::move(params));
}

void NoticeBanner::setParams(Params params)
{
    // The argument is moved from here on, so the lines below read _params.
    _params = std::move(params);
    const bool tappable = bool(_params.onTap);
    setAction(_params.onTap);
    setAccessibleRole(tappable ? QAccessible::Button : QAccessible::StaticText);
    setAccessibleName(_params.message);
    _icon->setIcon(_params.icon);
    _icon->setColor(ThemeColor(accentOf(_params.tone)));
    _chevron->setColor(ThemeColor(accentOf(_params.tone)));
    // A hidden chevron takes no room in the row, so the message gets its width.
    _chevron->setVisible(tappable);
    _message->setText(_params.message);
    _message->setStyle(AppTextStyles::sans(tappable ? 700 : 600, 14, 20));
    // Aligned to the top (the icon beside the first line), or centred when
    // the banner leads somewhere.
    auto *row = static_cast<QHBoxLayout *>(layout());
    const Qt::Alignment alignment = tappable ? Qt::AlignVCenter : Qt::AlignTop;
    row->setAlignment(_icon, alignment);
    row->setAlignment(_chevron, alignment);
    update();
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 16, 16);
    // The tint goes down first; the state layer and the focus ring are painted over it along the
    // same outline.
    painter.fillPath(shape, palette.color(backgroundOf(_params.tone)));
    paintStateLayer(painter, shape, palette.color(accentOf(_params.tone)));
    paintFocusRing(painter, shape);
}

#include "moc_notice_banner.cpp"
