/*
 * Lays out a title bar that shrinks as the page below it scrolls. setScrollOffset() turns the
 * offset into a wanted height and tells the parent's layout through updateGeometry(); relayout()
 * then places the children, and runs again from resizeEvent() once the new height is given.
 * collapseFraction() drives the title's size and insets and the fading of the lines below it.
 * Title heights are counted in lines at the collapsed style and multiplied by the scale.
 */
#include "ui/widgets/common/collapsing_title_bar.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

CollapsingTitleBar::CollapsingTitleBar(Params params, QWidget *parent) : QWidget(parent)
{
    _subtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _caption = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    // One line each, because relayout() gives them a fixed height of 20.
    for (TextLine *line : {_subtitle, _caption}) {
        line->setMaxLines(1);
        line->setElide(true);
    }
    _caption->setObjectName(QStringLiteral("collapsing-title-caption"));
    _title = new TextLine(QString(), titleStyle(), PaletteRole::text, this);
    _title->setElide(true);
    _title->setHeading(true);
    _trailingLabel = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted, this);
    _trailingLabel->setObjectName(QStringLiteral("collapsing-title-trailing-label"));
    _trailingLabel->setUpperCase(true);
    _trailingLabel->setMaxLines(1);
    _trailingLabel->setElide(true);
    _trailingLabel->setAlignment(Qt::AlignRight);
    _back = new CircleIconButton({LucideIcons::arrowLeft, QStringLiteral("Volver"), {}}, this);
    _back->setObjectName(QStringLiteral("collapsing-title-back"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last: it fills and places the children, so all of them must exist by now.
    setParams(std::move(params));
}

AppTextStyle CollapsingTitleBar::titleStyle()
{
    return AppTextStyles::display(18, kTitleLineHeight, -0.36);
}

int CollapsingTitleBar::lineCount(const QString &text, const AppTextStyle &style, double width, int maxLines)
{
    if (width <= 0)
        return 1;
    QTextLayout layout(text, style.font());
    QTextOption option;
    // A word wider than the line is broken inside, so a long title without spaces still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, so it is set before the next line is
        // created.
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    // The whole text is laid out and only the result is held: five lines with a maxLines of 3
    // count as 3, and a maxLines below 1 counts as 1.
    return qBound(1, count, qMax(1, maxLines));
}

void CollapsingTitleBar::setParams(Params params)
{
    // Passing the same widget again keeps it; another one, or null, schedules the old one for
    // deletion.
    if (params.trailing != _trailing) {
        if (_trailing)
            _trailing->deleteLater();
        _trailing = params.trailing;
        if (_trailing) {
            // setParent() hides a widget, so it has to be shown again.
            _trailing->setParent(this);
            _trailing->show();
        }
    }
    _params = std::move(params);
    _title->setText(_params.title);
    _title->setObjectName(_params.titleKey.isEmpty() ? QStringLiteral("collapsing-title-title") : _params.titleKey);
    _subtitle->setObjectName(_params.subtitleKey.isEmpty() ? QStringLiteral("collapsing-title-subtitle")
                                                           : _params.subtitleKey);
    _back->setOnTap(_params.onBack);
    // Without an action the button is hidden, and relayout() starts the collapsed title at 16
    // instead of 76.
    _back->setVisible(bool(_params.onBack));
    _trailingLabel->setText(_params.trailingLabel);
    setAccessibleName(_params.title);
    // Places the new texts at the present height; updateGeometry() then asks for another height
    // if, say, the title now wraps to more lines.
    relayout();
    updateGeometry();
}

int CollapsingTitleBar::subtitleLineCount() const
{
    return int(!_params.subtitle.isEmpty()) + int(!_params.caption.isEmpty());
}

double CollapsingTitleBar::expandedBottomInset() const
{
    const int n = subtitleLineCount();
    if (n == 0)
        return 16;
    // Each line is 20 high with 4 between them: one line makes the inset 40, two make it 64.
    const double block = 20.0 * n + 4.0 * (n - 1);
    return 16 + block + 4;
}

double CollapsingTitleBar::expandedHeightFor(double width) const
{
    // Wrapping the large title at the full width equals wrapping the collapsed one at the width
    // divided by the scale: a bar 360 wide measures at (360 - 32) / 1.444, about 227. One title
    // line without a subtitle gives about 31.8 + 80 + 16 = 127.8.
    const int lines = lineCount(_params.title, titleStyle(), (width - 32) / kExpandedScale, 3);
    return lines * kTitleLineHeight * kExpandedScale + 80 + expandedBottomInset();
}

void CollapsingTitleBar::setScrollOffset(double offset)
{
    // A page pulled past its top can report a negative offset, which counts as unscrolled.
    const double clamped = qMax(0.0, offset);
    if (clamped == _offset)
        return;
    const double before = currentHeight();
    _offset = clamped;
    // Once the bar is fully collapsed, further scrolling leaves the height at 72 and the parent's
    // layout is not disturbed.
    if (currentHeight() != before)
        updateGeometry();
    relayout();
}

double CollapsingTitleBar::currentHeight() const
{
    return qMax(kCollapsedHeight, expandedHeight() - _offset);
}

double CollapsingTitleBar::collapseFraction() const
{
    const double expanded = expandedHeight();
    // Keeps the division below from a zero or negative range.
    if (expanded <= kCollapsedHeight)
        return 1.0;
    // With an expanded height of 128 and an offset of 28 the bar is 100 high: 1 - 28 / 56 = 0.5.
    return qBound(0.0, 1.0 - (currentHeight() - kCollapsedHeight) / (expanded - kCollapsedHeight), 1.0);
}

QSize CollapsingTitleBar::sizeHint() const
{
    // Rounded up, so a fractional height does not cut the last pixel row.
    return QSize(400, int(std::ceil(currentHeight())));
}

void CollapsingTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CollapsingTitleBar::relayout()
{
    const double w = width();
    // The height the bar has now, which can lag behind currentHeight() until the parent resizes
    // it.
    const double h = height();
    const double expanded = expandedHeightFor(w);
    const double t = collapseFraction();
    const bool hasTrailingLabel = !_params.trailingLabel.isEmpty();

    // Collapsed insets of the title.
    const double leftCollapsed = _params.onBack ? 76 : 16;
    // A trailing end wider than the usual icon button (a note's delete button
    // beside its status chip) pushes the title in further, so the collapsed
    // title never runs under it.
    const double trailingInset = _trailing ? qMax(148.0, 16.0 + _trailing->sizeHint().width() + kTrailingGap) : 0.0;
    // 176 is the label's greatest width of 160 plus the margin of 16. A trailing widget takes
    // precedence over the label.
    const double rightCollapsed = _trailing ? trailingInset : (hasTrailingLabel ? 176 : 16);
    const int collapsedLines = lineCount(_params.title, titleStyle(), w - leftCollapsed - rightCollapsed, 2);
    // Centres the title in the toolbar: one line leaves 25 below it, two leave 14.
    const double bottomCollapsed = (kCollapsedHeight - collapsedLines * kTitleLineHeight) / 2;

    const double scale = lerp(kExpandedScale, 1.0, t);
    const double left = lerp(16, leftCollapsed, t);
    const double right = lerp(16, rightCollapsed, t);
    const double bottom = lerp(expandedBottomInset(), bottomCollapsed, t);

    // The title is laid out at the scaled size, which is what scaling the
    // collapsed title by `scale` shows.
    _title->setStyle(AppTextStyles::display(18 * scale, kTitleLineHeight * scale, -0.36 * scale));
    // The same limits the two ends were measured with: three lines expanded, two collapsed.
    _title->setMaxLines(t < 0.5 ? 3 : 2);
    // On a very narrow bar the insets can exceed the width.
    const double titleWidth = qMax(0.0, w - left - right);
    const double titleHeight = _title->lineCount(titleWidth) * kTitleLineHeight * scale;
    // Placed up from the bottom edge, so the title follows the bar's shrinking height.
    _title->setGeometry(QRectF(left, h - bottom - titleHeight, titleWidth, titleHeight).toAlignedRect());

    // The lines under the title stay where the expanded bar put them and
    // scroll away under the toolbar, fading as they go.
    const double pinnedShift = -(expanded - qMax(h, kCollapsedHeight));
    // The fade starts when the bar is 72 above its collapsed height. With an expanded height of
    // 172 that is at a fraction of 1 - 72 / 100 = 0.28, and at 0.64 the lines are half faded. An
    // expanded height of 144 or less fades from the first pixel.
    const double fadeStart = expanded - kCollapsedHeight > 0 ? qMax(0.0, 1.0 - kCollapsedHeight / (expanded - kCollapsedHeight)) : 0.0;
    const double fade = fadeStart >= 1.0 ? 0.0 : qBound(0.0, (t - fadeStart) / (1.0 - fadeStart), 1.0);
    // The lower edge of the lines, which works out to max(h, 72) - 16: expanded 172 and h 120 give
    // 104.
    double y = expanded - 16 + pinnedShift;
    QList<TextLine *> shown;
    if (!_params.subtitle.isEmpty())
        shown << _subtitle;
    if (!_params.caption.isEmpty())
        shown << _caption;
    _subtitle->setText(_params.subtitle);
    _caption->setText(_params.caption);
    _subtitle->setVisible(!_params.subtitle.isEmpty());
    _caption->setVisible(!_params.caption.isEmpty());
    // From the bottom up: the caption takes the lowest place and the subtitle the one above. An
    // empty one takes no space.
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        TextLine *line = shown[i];
        y -= 20;
        line->setGeometry(QRectF(16, y, qMax(0.0, w - 32), 20).toAlignedRect());
        line->setColor(ThemeColor(PaletteRole::textMuted, 1.0 - fade));
        y -= 4;
    }

    // Toolbar row: back button and trailing end, centred in the top 72.
    _back->setGeometry(16, int((kCollapsedHeight - CircleIconButton::kDiameter) / 2), CircleIconButton::kDiameter,
                       CircleIconButton::kDiameter);
    // The hint, not the present size, is used here and for the title's inset, so the two agree.
    if (_trailing) {
        const QSize hint = _trailing->sizeHint();
        _trailing->setGeometry(int(w - 16 - hint.width()), int((kCollapsedHeight - hint.height()) / 2), hint.width(),
                               hint.height());
        _trailingLabel->hide();
    } else {
        _trailingLabel->setVisible(hasTrailingLabel);
        const double labelWidth = qMin(160.0, qMax(0.0, w - 32));
        const double lh = AppTextStyles::overline().lineHeight();
        _trailingLabel->setGeometry(
            QRectF(w - 16 - labelWidth, (kCollapsedHeight - lh) / 2, labelWidth, lh).toAlignedRect());
    }
    // The title goes above the lines that slide beneath it, and the back button above the title so
    // it keeps its clicks.
    _title->raise();
    _back->raise();
    update();
}

void CollapsingTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

#include "moc_collapsing_title_bar.cpp"
