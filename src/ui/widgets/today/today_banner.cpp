/*
 * Builds the icon, the two text lines and the chevron once, in the constructor, and leaves filling
 * them to setParams, which serves later updates too. The current values stay in `_params`, where
 * shownText and paintEvent read them. The count appears in one of two places, as a run behind the
 * text or on the `_count` line, and shownText has to join it the same way.
 */
#include "ui/widgets/today/today_banner.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Icon, texts, chevron and border share this one role; whatever is not danger counts as warning.
PaletteRole roleOf(TodayBanner::Tone tone)
{
    return tone == TodayBanner::Tone::danger ? PaletteRole::danger : PaletteRole::warning;
}

} // namespace

TodayBanner::TodayBanner(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 14, 12);
    row->setSpacing(12);
    _icon = new IconGlyph(params.icon, 18, ThemeColor(roleOf(params.tone)));
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    _text = new TextLine(QString(), AppTextStyles::meta(), roleOf(params.tone));
    _count = new TextLine(QString(), AppTextStyles::sans(500, 13, 18), roleOf(params.tone));
    texts->addWidget(_text);
    texts->addWidget(_count);
    row->addLayout(texts, 1);
    _chevron = new IconGlyph(LucideIcons::chevronRight, 18, ThemeColor(roleOf(params.tone)));
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    setParams(std::move(params));
}

void TodayBanner::setParams(Params params)
{
    // Stored first, because shownText further down reads the member.
    _params = std::move(params);
    const ThemeColor color(roleOf(_params.tone));
    _icon->setIcon(_params.icon);
    _icon->setColor(color);
    _chevron->setColor(color);
    _text->setColor(color);
    _count->setColor(color);
    _text->setText(_params.text);
    // The separator is part of the run, so an empty count leaves no stray dot. The other branch
    // clears the run of an earlier call.
    if (!_params.countText.isEmpty() && !_params.countBelow)
        _text->setRuns({{QStringLiteral(" · ") + _params.countText, AppTextStyles::sans(500, 13, 18), color}});
    else
        _text->setRuns({});
    _count->setText(_params.countText);
    // `_count` has its text in both layouts; visibility alone decides whether the second line
    // shows.
    _count->setVisible(_params.countBelow && !_params.countText.isEmpty());
    setAccessibleName(shownText());
    setAction(_params.onTap);
    update();
}

QString TodayBanner::shownText() const
{
    if (_params.countText.isEmpty())
        return _params.text;
    return _params.text + (_params.countBelow ? QStringLiteral("\n") : QStringLiteral(" · ")) + _params.countText;
}

void TodayBanner::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const QColor tone = ThemeColor(roleOf(_params.tone)).resolve(palette);
    QColor soft = _params.tone == Tone::danger ? tone : palette.warningSoft;
    if (_params.tone == Tone::danger)
        soft.setAlphaF(0.10);
    QColor border = tone;
    border.setAlphaF(0.35);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        // Hover takes danger from 0.10 to 0.16; the cap keeps the sum within the range setAlphaF
        // accepts.
        soft.setAlphaF(std::min(1.0, soft.alphaF() + 0.06));
    }
    painter.setBrush(soft);
    painter.setPen(QPen(border, 1));
    // Half a pixel inwards, so the 1-pixel border lies wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

#include "moc_today_banner.cpp"
