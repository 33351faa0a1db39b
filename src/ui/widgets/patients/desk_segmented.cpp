/*
 * Lays out one button per option on a muted rounded track and highlights the one whose value
 * equals the selected value. A tap only calls onChange with that option's value; the highlight
 * moves when setSelected is called, so the owner has to feed the new choice back. _options and
 * _segments run in parallel, and the same index must mean the same option in both.
 */
#include "ui/widgets/patients/desk_segmented.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// One option's button. It holds its label and whether it is selected; the value it stands for
// lives in the action it was given.
class Segment final : public TapSurface
{
public:
    Segment(const QString &label, std::function<void()> onTap) : TapSurface(WithoutAction::inert), _label(label)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(label);
        setAction(std::move(onTap));
    }

    void setSelected(bool selected)
    {
        _selected = selected;
        setAccessibleChecked(selected);
        update();
    }

    QSize sizeHint() const override
    {
        // 14 on each side of the label, rounded up to whole pixels; the height of 36 is the
        // track's 40 less its two margins of 2.
        return QSize(int(std::ceil(14 + TextLine::advance(_label, AppDesktopText::label()) + 14)), 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 9, 9);
        const QColor text = ThemeColor(_selected ? PaletteRole::text : PaletteRole::textMuted).resolve();
        // Order matters here: the shadow, one pixel lower, goes down first, so the surface fill
        // covers all but its lower rim.
        if (_selected) {
            QColor shadow = ThemeColor(PaletteRole::text).resolve();
            shadow.setAlphaF(0.2f * shadow.alphaF());
            QPainterPath drop;
            drop.addRoundedRect(box.translated(0, 1), 9, 9);
            painter.fillPath(drop, shadow);
            painter.fillPath(shape, ThemeColor(PaletteRole::surface).resolve());
            painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
            painter.drawPath(shape);
        }
        paintStateLayer(painter, shape, text);
        const AppTextStyle &style = AppDesktopText::label();
        TextLine::paintLine(painter, QPointF((width() - TextLine::advance(_label, style)) / 2, (height() - style.lineHeight()) / 2),
                            _label, style, text);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    bool _selected = false;
};

} // namespace

DeskSegmented::DeskSegmented(QList<Option> options, QVariant selected,
                             std::function<void(const QVariant &)> onChange, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _selected(std::move(selected))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (const Option &option : _options) {
        // The action keeps its own copy of the value and of the callback, so it needs nothing from
        // the loop once the constructor ends.
        const QVariant value = option.first;
        auto *segment = new Segment(option.second, [onChange, value] {
            if (onChange)
                onChange(value);
        });
        _segments.append(segment);
        row->addWidget(segment);
    }
    setSelected(_selected);
}

void DeskSegmented::setSelected(const QVariant &selected)
{
    _selected = selected;
    // The cast holds because the constructor appends nothing but Segment objects. Options with
    // equal values are highlighted together.
    for (int i = 0; i < _segments.size(); ++i)
        static_cast<Segment *>(_segments[i])->setSelected(_options[i].first == selected);
}

void DeskSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 12, 12);
    painter.fillPath(shape, ThemeColor(PaletteRole::surfaceMuted).resolve());
}

#include "moc_desk_segmented.cpp"
