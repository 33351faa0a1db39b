/*
 * Paints a pill with a label, a check mark while selected and an optional leading widget. That
 * widget is a real child while the rest is painted, so placeLeading and paintEvent both start from
 * contentStart to line up. Every change goes through setParams into applyParams, which takes in a
 * new leading widget, asks for a new size, places the child and repaints.
 */
#include "ui/widgets/common/select_chip.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kHeight = 44;
constexpr double kCheckSize = 16;

} // namespace

SelectChip::SelectChip(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyParams(true);
}

void SelectChip::setParams(Params params)
{
    // Compared before `_params` is overwritten. Passing the same leading widget again keeps it;
    // another one, or none, has the old one deleted later.
    const bool leadingChanged = params.leading != _params.leading;
    if (leadingChanged && _leading)
        _leading->deleteLater();
    _params = std::move(params);
    applyParams(leadingChanged);
}

void SelectChip::setSelected(bool selected)
{
    // The copy carries the same leading pointer, so setParams sees no change there and the widget
    // stays.
    Params p = _params;
    p.selected = selected;
    setParams(std::move(p));
}

void SelectChip::applyParams(bool leadingChanged)
{
    // Half of kHeight, the corner radius paintEvent gives a chip of that height.
    setProperty("skeletonRadius", 22);
    setAction(_params.onTap);
    setAccessibleName(_params.label);
    setAccessibleChecked(_params.selected);
    if (leadingChanged) {
        _leading = _params.leading;
        if (_leading) {
            _leading->setParent(this);
            // Presses on the leading widget go through to the chip beneath it.
            _leading->setAttribute(Qt::WA_TransparentForMouseEvents);
            _leading->show();
        }
    }
    // Done on each pass, not just for a new widget, because the glyph's colour follows the
    // selection.
    if (auto *glyph = qobject_cast<IconGlyph *>(_leading.data()))
        glyph->setDefaults(18, _params.selected ? PaletteRole::onPrimary : PaletteRole::text);
    updateGeometry();
    // Needed besides resizeEvent: selecting a choosable chip keeps its size but moves its content.
    // With a leading widget the check adds 16 + 8, so the content starts 12 further left.
    placeLeading();
    update();
}

double SelectChip::gap() const
{
    return _leading ? 8 : 6;
}

double SelectChip::contentWidth(bool withCheck) const
{
    double width = TextLine::advance(_params.label, AppTextStyles::label());
    if (_leading)
        width += _leading->sizeHint().width() + gap();
    if (withCheck)
        width += kCheckSize + gap();
    return width;
}

double SelectChip::contentStart() const
{
    // The content is centred in the room the chosen look needs.
    return (width() - contentWidth(_params.selected)) / 2;
}

QSize SelectChip::sizeHint() const
{
    // As wide chosen as not: the check mark's room is always kept, so a chip
    // does not grow under the pointer (nor push its row onto a new line).
    const double width = (_leading ? 8 : 16) + 16 + contentWidth(_params.choosable || _params.selected);
    // A choosable chip with a label 50 wide and no leading widget asks for 16 + 16 + 50 + 22 =
    // 104, selected or not. Rounding up keeps a fraction of the label from being cut.
    return QSize(int(std::ceil(width)), int(kHeight));
}

void SelectChip::resizeEvent(QResizeEvent *event)
{
    TapSurface::resizeEvent(event);
    placeLeading();
}

void SelectChip::placeLeading()
{
    if (!_leading)
        return;
    const QSize hint = _leading->sizeHint();
    _leading->setGeometry(int(std::lround(contentStart())), (height() - hint.height()) / 2, hint.width(), hint.height());
}

void SelectChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QColor background = _params.selected ? palette.primary : palette.surface;
    const QColor border = _params.selected ? palette.primary : palette.borderStrong;
    const QColor content = _params.selected ? palette.onPrimary : palette.text;
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, background);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF hairline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(hairline, hairline.height() / 2, hairline.height() / 2);
    paintStateLayer(painter, shape, content);

    // `x` walks the parts in order, adding the same widths and gaps as contentWidth. In that chip
    // of 104, selected, the content is 72 wide: the check starts at 16 and the label at 38,
    // leaving 16 at the right.
    double x = contentStart();
    if (_leading)
        x += _leading->width() + gap();
    if (_params.selected) {
        AppIcon(LucideIcons::check).paint(painter, QRectF(x, (height() - kCheckSize) / 2, kCheckSize, kCheckSize),
                                          kCheckSize, content);
        x += kCheckSize + gap();
    }
    const AppTextStyle &style = AppTextStyles::label();
    TextLine::paintLine(painter, QPointF(x, (height() - style.lineHeight()) / 2), _params.label, style, content);
    paintFocusRing(painter, shape);
}

#include "moc_select_chip.cpp"
