/*
 * Draws a key of three entries, each a painted sample followed by its word. The constructor builds
 * the entries, hands them to a wrapping row and puts that row in a layout without margins. Each
 * entry measures itself in sizeHint and paints itself in paintEvent. Both rely on the same swatch
 * constants and the same text style, so a change to one must be matched in the other.
 */
#include "ui/widgets/availability/availability_legend.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kSwatch = 16;
constexpr int kSwatchGap = 6;

// Measuring and painting both take their style from here, which keeps the reserved width equal to
// the drawn width.
AppTextStyle legendStyle(AvailabilityLegend::Look look)
{
    return look == AvailabilityLegend::Look::compact ? AppTextStyles::caption() : AppTextStyles::meta();
}

// One entry: the drawn sample, then its word.
class LegendEntry final : public QWidget
{
public:
    LegendEntry(AvailabilityLegend::Look look, AvailabilityLegend::Sample sample, const QString &label)
        : _look(look), _sample(sample), _label(label)
    {
        setAccessibleName(label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    AvailabilityLegend::Sample sample() const { return _sample; }

    QSize sizeHint() const override
    {
        const AppTextStyle style = legendStyle(_look);
        // Rounded up so that a fractional advance is not clipped: a word 60.2 wide gives 16 + 6 +
        // 61 = 83.
        const int textWidth = int(std::ceil(TextLine::advance(_label, style)));
        return QSize(kSwatch + kSwatchGap + textWidth, std::max(kSwatch, int(std::ceil(style.lineHeight()))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts a 1-wide pen on whole pixels. In an entry 20 high the path
        // runs from 2.5 to 17.5, so its outline covers 2 to 18, exactly kSwatch.
        const QRectF swatch(0.5, (height() - kSwatch) / 2.0 + 0.5, kSwatch - 1, kSwatch - 1);
        QPainterPath shape;
        shape.addRoundedRect(swatch, 4, 4);
        const bool compact = _look == AvailabilityLegend::Look::compact;
        switch (_sample) {
        case AvailabilityLegend::Sample::offered:
            if (compact) {
                painter.fillPath(shape, palette.primary);
            } else {
                painter.fillPath(shape, palette.primarySoft);
                painter.setPen(QPen(palette.primary, 1));
                painter.drawPath(shape);
            }
            break;
        case AvailabilityLegend::Sample::notOffered:
            painter.fillPath(shape, palette.surface);
            if (compact) {
                painter.setPen(QPen(palette.border, 1));
                painter.drawPath(shape);
            } else {
                painter.save();
                // The dashed painter receives only a size, so the origin is moved to the swatch's
                // top. The restore afterwards matters because the label below is placed in widget
                // coordinates.
                painter.translate(0, (height() - kSwatch) / 2.0);
                DashedRRectPainter(palette.borderStrong, 4, 1).paint(painter, QSizeF(kSwatch, kSwatch));
                painter.restore();
            }
            break;
        // This sample ignores the look: both get the muted fill and a solid border.
        case AvailabilityLegend::Sample::reserved:
            painter.fillPath(shape, palette.surfaceMuted);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
            break;
        }
        const AppTextStyle style = legendStyle(_look);
        TextLine::paintLine(painter, QPointF(kSwatch + kSwatchGap, (height() - style.lineHeight()) / 2), _label, style,
                            palette.textMuted);
    }

private:
    AvailabilityLegend::Look _look;
    AvailabilityLegend::Sample _sample;
    QString _label;
};

} // namespace

AvailabilityLegend::AvailabilityLegend(Look look, QWidget *parent) : QWidget(parent), _look(look)
{
    setObjectName(QStringLiteral("disponibilidad-legend"));
    const auto entry = [look](Sample sample, const QString &label, const QString &name) {
        auto *widget = new LegendEntry(look, sample, label);
        widget->setObjectName(name);
        return static_cast<QWidget *>(widget);
    };
    // Created without a parent; adding it to the layout installed on this widget makes it a child.
    auto *row = new WrapRow(WrapRow::Params{
        .items = {entry(Sample::offered, QStringLiteral("Disponible"), QStringLiteral("disponibilidad-legend-offered")),
                  entry(Sample::notOffered, QStringLiteral("No disponible"),
                        QStringLiteral("disponibilidad-legend-not-offered")),
                  entry(Sample::reserved, QStringLiteral("Reservado"), QStringLiteral("disponibilidad-legend-reserved"))},
        .spacing = 16,
        .runSpacing = 6});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
}

#include "moc_availability_legend.cpp"
