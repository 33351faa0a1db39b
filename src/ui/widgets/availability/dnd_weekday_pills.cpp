/*
 * Builds a row of seven tappable circles and keeps one weekday marked. A tap only reports its
 * weekday through the callback; the mark moves when the owner calls setSelected. Weekdays count
 * from 1 while the lists count from 0, so each lookup shifts by one.
 */
#include "ui/widgets/availability/dnd_weekday_pills.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One circle with its letter. It stores whether it is chosen but never decides it; the row sets
// that through setChosen.
class Pill : public TapSurface
{
public:
    Pill(const QString &letter, const QString &spoken, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _letter(letter)
    {
        setFixedSize(DndWeekdayPills::kPill, DndWeekdayPills::kPill);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(spoken);
        setAction(std::move(onTap));
    }

    void setChosen(bool chosen)
    {
        _chosen = chosen;
        setAccessibleChecked(chosen);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half a pixel so that the outline of a 36-wide pill covers 0 to 36 without being
        // clipped.
        shape.addEllipse(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, _chosen ? palette.text : palette.surface);
        if (!_chosen) {
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        }
        // The tint takes the letter's colour, which differs from the fill in both states.
        paintStateLayer(painter, shape, _chosen ? palette.surface : palette.text);
        const AppTextStyle style = AppTextStyles::label();
        const double w = TextLine::advance(_letter, style);
        TextLine::paintLine(painter, QPointF((width() - w) / 2, (height() - style.lineHeight()) / 2), _letter, style,
                            _chosen ? palette.surface : palette.text);
        paintFocusRing(painter, shape);
    }

private:
    QString _letter;
    bool _chosen = false;
};

} // namespace

DndWeekdayPills::DndWeekdayPills(int selected, std::function<void(int)> onSelect, const QString &prefix,
                                 QWidget *parent)
    : QWidget(parent), _selected(selected)
{
    static const QStringList letters{QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"),
                                     QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S"),
                                     QStringLiteral("D")};
    static const QStringList names{QStringLiteral("Lunes"),   QStringLiteral("Martes"),  QStringLiteral("Miércoles"),
                                   QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                   QStringLiteral("Domingo")};
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        // The weekday is captured by value, so each pill keeps its own number. An empty callback
        // makes the tap do nothing.
        auto *pill = new Pill(letters.at(weekday - 1), names.at(weekday - 1), [onSelect, weekday] {
            if (onSelect)
                onSelect(weekday);
        });
        pill->setObjectName(QStringLiteral("%1-day-%2").arg(prefix).arg(weekday));
        pill->setChosen(weekday == selected);
        _pills << pill;
        // Stretches go between pills only, so the outer two touch the edges. A row 294 wide has
        // 294 - 252 = 42 to share, 7 in each of the six gaps.
        if (weekday > 1)
            layout->addStretch(1);
        layout->addWidget(pill);
    }
}

// A value outside 1 to 7 leaves no pill marked, though selected() still returns it.
void DndWeekdayPills::setSelected(int weekday)
{
    _selected = weekday;
    // The cast holds because the constructor is the only place that fills _pills, and it adds
    // nothing but Pill objects.
    for (int i = 0; i < _pills.size(); ++i)
        static_cast<Pill *>(_pills.at(i))->setChosen(i + 1 == weekday);
}

#include "moc_dnd_weekday_pills.cpp"
