/*
 * Builds the head of a page and computes its geometry by hand for a given width. The constructor
 * creates the breadcrumb row, the title block and the action row, leaving out the rows that have
 * no content. Layout then stacks the breadcrumbs over the rest and uses actionsBesideTitleAt to
 * choose between one shared line and actions below the title. The same arithmetic serves measuring
 * and placing, so the height reported for a width matches what is placed at it.
 */
#include "ui/widgets/common/desktop_page_header.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kSeparatorIcon = 0xE06F;
constexpr int kLeadingGap = 16;

// One breadcrumb: plain text, or clickable with the hand cursor.
class Crumb final : public TapSurface
{
public:
    Crumb(const DesktopBreadcrumb &crumb, bool last, QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("desktop-breadcrumb"));
        setAccessibleName(crumb.label);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The last crumb stands for the current page: heavier and in the full text colour, whether
        // or not it can be tapped.
        const AppTextStyle style = AppDesktopText::meta().withWeight(last ? 700 : 600);
        _label = new TextLine(crumb.label, style, last ? PaletteRole::text : PaletteRole::textMuted, this);
        _label->setMaxLines(1);
        layout->addWidget(_label);
        setAction(crumb.onTap);
    }

    TextLine *label() const { return _label; }

protected:
    // Replaces the base painting with nothing, so a crumb shows only its label, which is a child
    // widget and paints itself.
    void paintEvent(QPaintEvent *) override {}

private:
    TextLine *_label;
};

} // namespace

DesktopPageHeader::DesktopPageHeader(Params params, QWidget *parent) : ResponsiveBox(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-page-header"));
    if (!params.breadcrumbs.isEmpty()) {
        QList<QWidget *> items;
        for (qsizetype i = 0; i < params.breadcrumbs.size(); ++i) {
            // Separators go between crumbs only: three crumbs give five items in the row.
            if (i > 0) {
                auto *separator = new IconGlyph(AppIcon(kSeparatorIcon), 14.0, PaletteRole::textMuted);
                separator->setObjectName(QStringLiteral("desktop-breadcrumb-separator"));
                items.append(separator);
            }
            items.append(new Crumb(params.breadcrumbs[i], i == params.breadcrumbs.size() - 1));
        }
        _crumbs = new WrapRow({items, 6, 6, Qt::AlignVCenter}, this);
        _crumbs->setObjectName(QStringLiteral("desktop-breadcrumbs"));
    }

    _leading = params.leading;
    if (_leading)
        _leading->setParent(this);

    _texts = new QWidget(this);
    auto *column = new QVBoxLayout(_texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!params.eyebrow.isEmpty()) {
        auto *eyebrow = new TextLine(params.eyebrow, AppDesktopText::overline(), PaletteRole::textMuted, _texts);
        eyebrow->setObjectName(QStringLiteral("desktop-page-eyebrow"));
        eyebrow->setUpperCase(true);
        column->addWidget(eyebrow);
    }
    _title = new TextLine(params.title, params.titleStyle.value_or(AppDesktopText::pageTitle()), PaletteRole::text, _texts);
    _title->setObjectName(QStringLiteral("desktop-page-title"));
    _title->setHeading(true);
    column->addWidget(_title);
    if (!params.subtitle.isEmpty()) {
        auto *subtitle = new TextLine(params.subtitle, AppDesktopText::body(), PaletteRole::textMuted, _texts);
        subtitle->setObjectName(QStringLiteral("desktop-page-subtitle"));
        column->addWidget(subtitle);
    }

    if (!params.actions.isEmpty()) {
        _actions = new WrapRow({params.actions, kActionGap, kActionGap, Qt::AlignVCenter}, this);
        _actions->setObjectName(QStringLiteral("desktop-page-actions"));
    }
    // These widgets now belong to the header's tree; the stored copy of the parameters must not
    // keep plain pointers that could outlive them.
    _params.leading = nullptr;
    _params.actions.clear();
}

int DesktopPageHeader::preferredWidth() const
{
    // The huge width lifts the cap, giving the title block its natural size. With a block of 364
    // and actions of 200 the result is 364 + 16 + 200 = 580. Breadcrumbs are not counted, as they
    // can wrap.
    int width = titleBlockWidth(QWIDGETSIZE_MAX);
    if (_actions)
        width += kGap + _actions->naturalWidth();
    return width;
}

int DesktopPageHeader::titleBlockWidth(int width) const
{
    // The leading widget is held by a guarded pointer, so once it is deleted both its width and
    // its gap vanish from the sums.
    const int leading = _leading ? widthOf(_leading) + kLeadingGap : 0;
    const int natural = leading + _texts->sizeHint().width();
    // At least 280, even for a short title, but never more than the width on offer: at 200 the
    // block is 200.
    return qMin(width, qMax(kTitleMinWidth, natural));
}

int DesktopPageHeader::titleBlockHeight(int blockWidth) const
{
    const int leading = _leading ? widthOf(_leading) + kLeadingGap : 0;
    // Text height depends on the width left beside the leading widget, and the taller of the two
    // decides the block.
    const int texts = heightOf(_texts, qMax(0, blockWidth - leading));
    return qMax(texts, _leading ? heightOf(_leading, widthOf(_leading)) : 0);
}

void DesktopPageHeader::placeTitleBlock(const QRect &rect) const
{
    int x = rect.x();
    if (_leading) {
        const int leadingWidth = widthOf(_leading);
        const int leadingHeight = heightOf(_leading, leadingWidth);
        // Leading widget and texts are each centred in the block: texts 30 tall beside a leading
        // widget of 48 start 9 down.
        place(_leading, QRect(x, rect.y() + (rect.height() - leadingHeight) / 2, leadingWidth, leadingHeight));
        x += leadingWidth + kLeadingGap;
    }
    // QRect::right() is the last column inside the rectangle, so one is added to get the true
    // edge.
    const int textWidth = qMax(0, rect.right() + 1 - x);
    const int textHeight = heightOf(_texts, textWidth);
    place(_texts, QRect(x, rect.y() + (rect.height() - textHeight) / 2, textWidth, textHeight));
}

bool DesktopPageHeader::actionsBesideTitleAt(int width) const
{
    // A long title gives way (it elides) before the actions leave its line:
    // a saved name never moves the buttons from under the pointer.
    return _actions && qMin(titleBlockWidth(width), kTitleMinWidth) + kGap + _actions->naturalWidth() <= width;
}

int DesktopPageHeader::arrange(int width, bool apply) const
{
    // Returns the height needed at this width, and moves children only when `apply` is set, so it
    // can be called purely to measure.
    int y = 0;
    if (_crumbs) {
        const int height = heightOf(_crumbs, width);
        if (apply)
            place(_crumbs, QRect(0, 0, width, height));
        y = height + kGap;
    }
    const int blockWidth = titleBlockWidth(width);
    const int blockHeight = titleBlockHeight(blockWidth);
    if (!_actions) {
        if (apply)
            placeTitleBlock(QRect(0, y, blockWidth, blockHeight));
        return y + blockHeight;
    }
    if (actionsBesideTitleAt(width)) {
        // One run, spread to both ends, bottoms aligned.
        const int actionsWidth = _actions->naturalWidth();
        const int actionsHeight = heightOf(_actions, actionsWidth);
        // The title gets what the actions leave. With a natural title of 600, actions of 200 and a
        // width of 700, it is cut to 700 - 16 - 200 = 484. At 480 the minimum of 280 + 16 + 200 =
        // 496 no longer fits, and the actions move below.
        const int besideWidth = qMin(blockWidth, width - kGap - actionsWidth);
        // Measured again because the narrower block may need more lines than the height taken
        // above.
        const int besideHeight = titleBlockHeight(besideWidth);
        const int runHeight = qMax(besideHeight, actionsHeight);
        if (apply) {
            // The shorter side is pushed down by the difference: a title block of 60 and actions
            // of 40 put the actions 20 lower.
            placeTitleBlock(QRect(0, y + runHeight - besideHeight, besideWidth, besideHeight));
            place(_actions, QRect(width - actionsWidth, y + runHeight - actionsHeight, actionsWidth, actionsHeight));
        }
        return y + runHeight;
    }
    // The actions move below the title, wrapping within the width.
    const int actionsWidth = qMin(width, _actions->naturalWidth());
    const int actionsHeight = heightOf(_actions, actionsWidth);
    if (apply) {
        placeTitleBlock(QRect(0, y, blockWidth, blockHeight));
        place(_actions, QRect(0, y + blockHeight + kGap, actionsWidth, actionsHeight));
    }
    return y + blockHeight + kGap + actionsHeight;
}

#include "moc_desktop_page_header.cpp"
