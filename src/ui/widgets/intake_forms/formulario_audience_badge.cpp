/*
 * Paints a small rounded tag with an icon and one of two fixed words, chosen by a flag that is set
 * at construction. The same flag picks the colours, the icon and the text, so the three always
 * match. The size comes from the text's advance plus the constants below, which painting uses
 * again to place the pieces.
 */
#include "ui/widgets/intake_forms/formulario_audience_badge.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/intake_form_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kIcon = 12;
constexpr double kPadX = 7;
constexpr double kGap = 4;
constexpr double kHeight = 20;

// Built on the first call and shared by all badges, so that measuring and drawing use the same
// style.
const AppTextStyle &badgeStyle()
{
    static const AppTextStyle style = AppTextStyles::sans(700, 10, 14, 0.6);
    return style;
}

} // namespace

FormularioAudienceBadge::FormularioAudienceBadge(bool esInfantojuvenil, QWidget *parent)
    : QWidget(parent), _esInfantojuvenil(esInfantojuvenil)
{
    setObjectName(QStringLiteral("formulario-audience-badge"));
    setAccessibleName(text());
    // With the minimum hint equal to sizeHint, a layout keeps the badge at its hinted size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FormularioAudienceBadge::text() const
{
    return _esInfantojuvenil ? QStringLiteral("INFANTOJUVENIL") : QStringLiteral("ADULTOS");
}

QSize FormularioAudienceBadge::sizeHint() const
{
    // Rounded up so the text is not clipped: 14 + 12 + 4 plus an advance of 80.3 is 110.3, giving
    // 111.
    const double width = kPadX * 2 + kIcon + kGap + TextLine::advance(text(), badgeStyle());
    return QSize(int(std::ceil(width)), int(kHeight));
}

void FormularioAudienceBadge::paintEvent(QPaintEvent *)
{
    // Fetched and resolved at each paint rather than stored.
    const IntakeAudienceColors colors = intakeAudienceColors(_esInfantojuvenil);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 6, 6);
    painter.fillPath(shape, colors.background.resolve());

    const QRectF iconBox(kPadX, (height() - kIcon) / 2, kIcon, kIcon);
    AppIcon(_esInfantojuvenil ? LucideIcons::baby : LucideIcons::user)
        .paint(painter, iconBox, kIcon, colors.foreground.resolve());
    // At the hinted height of 20, the text's line box starts at x 23 and y 3, and the icon at y 4.
    TextLine::paintLine(painter, QPointF(kPadX + kIcon + kGap, (height() - 14) / 2.0), text(), badgeStyle(),
                        colors.foreground.resolve());
}

#include "moc_formulario_audience_badge.cpp"
