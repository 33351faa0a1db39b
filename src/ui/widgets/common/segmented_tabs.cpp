/*
 * Shows a row of equal segments on a rounded ground. Both setters store into `_params` and end in
 * applyParams, which matches the number of segments to the labels and refills each one. A tap only
 * reports its index through `onChanged`; the raised segment changes when the caller sets a new
 * selection. The row layout has to exist before applyParams runs, since that adds new segments to
 * it.
 */
#include "ui/widgets/common/segmented_tabs.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

AppTextStyle segmentStyle()
{
    return AppTextStyles::sans(700, 14, 20);
}

// One segment: 40 high, radius 10, 4 of horizontal padding, its label
// centred on one line with an ellipsis.
class Segment final : public TapSurface
{
public:
    explicit Segment(QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void set(const QString &label, const QString &spoken, bool selected, std::function<void()> action)
    {
        _label = label;
        _selected = selected;
        setAccessibleName(spoken.isEmpty() ? label : spoken);
        setAccessibleChecked(selected);
        setAction(std::move(action));
        update();
    }

    QSize sizeHint() const override
    {
        // The 8 is the padding of 4 on both sides, the same 8 paintEvent takes off before it
        // shortens the label.
        return QSize(int(TextLine::advance(_label, segmentStyle())) + 8, 40);
    }
    // Far narrower than most labels, so the row can shrink below its texts; paintEvent then ends
    // them with an ellipsis.
    QSize minimumSizeHint() const override { return QSize(8, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(paintOpacity());
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 10, 10);
        if (_selected) {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.setBrush(Qt::NoBrush);
            // A pen 1 wide is centred on its path: half a pixel inwards keeps the whole line
            // inside the widget, and the radius drops from 10 to 9.5 to follow the filled shape.
            painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        }
        const QColor content = _selected ? palette.text : palette.textMuted;
        paintStateLayer(painter, shape, content);
        const AppTextStyle style = segmentStyle();
        const double available = width() - 8;
        const QString shown = QFontMetricsF(style.font()).elidedText(_label, Qt::ElideRight, available);
        // Measured again after shortening, so that the text really painted is centred: 60 wide in
        // a segment of 100, it starts at 20.
        const double w = TextLine::advance(shown, style);
        TextLine::paintLine(painter, QPointF((width() - w) / 2, (height() - style.lineHeight()) / 2), shown, style,
                            content);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    bool _selected = false;
};

} // namespace

SegmentedTabs::SegmentedTabs(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyParams();
}

void SegmentedTabs::setParams(Params params)
{
    _params = std::move(params);
    applyParams();
}

void SegmentedTabs::setSelectedIndex(int index)
{
    _params.selectedIndex = index;
    applyParams();
}

void SegmentedTabs::applyParams()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Surplus segments go from the end, so the kept ones hold their index; deleting a segment also
    // takes it out of the row.
    while (_segments.size() > _params.labels.size())
        delete _segments.takeLast();
    while (_segments.size() < _params.labels.size()) {
        auto *segment = new Segment(this);
        row->addWidget(segment, 1);
        _segments << segment;
    }
    // An index outside the labels, such as -1, raises no segment. `spoken.value(i)` is empty past
    // the list's end, and the segment then speaks its label.
    for (int i = 0; i < _segments.size(); ++i) {
        auto *segment = static_cast<Segment *>(_segments[i]);
        segment->setObjectName(i < _params.keys.size() ? _params.keys[i] : QString());
        std::function<void()> action;
        if (_params.onChanged)
            action = [this, i] { _params.onChanged(i); };
        segment->set(_params.labels[i], _params.spoken.value(i), i == _params.selectedIndex, std::move(action));
    }
    updateGeometry();
    update();
}

QSize SegmentedTabs::sizeHint() const
{
    // 40 for a segment and the row's margins of 4 above and below.
    return QSize(QWidget::sizeHint().width(), 48);
}

void SegmentedTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 14, 14);
    painter.fillPath(shape, AppPalette::current().surfaceMuted);
}

#include "moc_segmented_tabs.cpp"
