/*
 * Shows a row of labels as tappable segments on a rounded bar. The bar owns the labels, the
 * selection and the callback, and its segments read them through their owner pointer, so nothing
 * has to be copied when the selection changes. A tap just reports its index; the highlight moves
 * when setSelected() is called. The text widths drive both the size hint and the placing of the
 * segments.
 */
#include "ui/widgets/agenda/desktop_segmented.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHeight = 40;
constexpr int kInset = 3;
constexpr int kGap = 2;
constexpr int kSidePadding = 14;

} // namespace

class DesktopSegmented::Segment : public TapSurface
{
public:
    Segment(DesktopSegmented *owner, int index)
        : TapSurface(WithoutAction::inert, owner), _owner(owner), _index(index)
    {
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleName(owner->_labels.at(index));
        setAction([this] {
            if (_owner->_onChanged)
                _owner->_onChanged(_index);
        });
    }

    // Rounds the text up to whole pixels before adding the padding: a label 50.2 wide gives 51 +
    // 28 = 79.
    int naturalWidth() const
    {
        return int(std::ceil(TextLine::advance(_owner->_labels.at(_index), AppDesktopText::label()))) + 2 * kSidePadding;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = _owner->_selected == _index;
        QPainterPath shape;
        // The half-pixel inset centres the 1-wide outline on the pixels, which keeps it sharp and
        // inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        if (selected) {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        }
        // Drawn over the fill and before the label, so hovering or pressing does not tint the
        // text.
        paintStateLayer(painter, shape, palette.text);
        const AppTextStyle &style = AppDesktopText::label();
        const QString text = _owner->_labels.at(_index);
        const double w = TextLine::advance(text, style);
        TextLine::paintLine(painter, QPointF((width() - w) / 2, (height() - style.lineHeight()) / 2), text, style,
                            selected ? palette.text : palette.textMuted);
        paintFocusRing(painter, shape);
    }

private:
    DesktopSegmented *_owner;
    int _index;
};

DesktopSegmented::DesktopSegmented(QStringList labels, int selected, std::function<void(int)> onChanged,
                                   QWidget *parent)
    : QWidget(parent), _labels(std::move(labels)), _selected(selected), _onChanged(std::move(onChanged))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < _labels.size(); ++i) {
        // The segment's constructor reads its label from the owner, so _labels has to be filled
        // before this loop.
        auto *segment = new Segment(this, i);
        segment->setObjectName(QStringLiteral("desktop-segment-%1").arg(i));
        _segments.append(segment);
    }
    // Runs again after the loop because the accessible checked state can be set once the segments
    // exist.
    setSelected(selected);
}

// An index outside the list leaves no segment checked or highlighted. The callback is not called
// from here.
void DesktopSegmented::setSelected(int index)
{
    _selected = index;
    for (int i = 0; i < _segments.size(); ++i)
        _segments.at(i)->setAccessibleChecked(i == index);
    update();
    for (TapSurface *segment : _segments)
        segment->update();
}

QSize DesktopSegmented::sizeHint() const
{
    // Two segments of 79 and 90 need 6 + 79 + 2 + 90 = 177.
    int width = 2 * kInset;
    for (int i = 0; i < _segments.size(); ++i)
        width += static_cast<Segment *>(_segments.at(i))->naturalWidth() + (i > 0 ? kGap : 0);
    return QSize(width, kHeight);
}

void DesktopSegmented::resizeEvent(QResizeEvent *)
{
    place();
}

// Walks the same widths, gaps and inset as sizeHint(), so at the hinted width the last segment
// ends kInset before the right edge; change both together. At the height of 40 a segment is 34
// high.
void DesktopSegmented::place()
{
    int x = kInset;
    for (TapSurface *segment : _segments) {
        const int w = static_cast<Segment *>(segment)->naturalWidth();
        segment->setGeometry(x, kInset, w, height() - 2 * kInset);
        x += w + kGap;
    }
}

void DesktopSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(bar, AppPalette::current().surfaceMuted);
}

#include "moc_desktop_segmented.cpp"
