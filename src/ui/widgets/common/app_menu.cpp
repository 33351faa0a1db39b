/*
 * A QMenu with its own look: Qt still handles layout, pointer, keys and triggering, while the rows
 * are painted here. A shared proxy style supplies the measures from which QMenu computes row
 * rectangles, and paintEvent draws into those rectangles, so the spacing in both must agree. An
 * entry's icon and danger mark travel as dynamic properties on its QAction, written when the entry
 * is added and read back while painting.
 */
#include "ui/widgets/common/app_menu.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/popup_corners.h"
#include "ui/widgets/common/text_line.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace {

// Keys of the dynamic properties that addAction writes and that iconOf and isDanger read.
const char *const kIconProperty = "appMenuIcon";
const char *const kDangerProperty = "appMenuDanger";
constexpr int kDividerHeight = 9;
constexpr int kTextGap = 10;
constexpr int kRowPadding = 10;

AppTextStyle entryStyle()
{
    return AppDesktopText::body();
}

// The menu's measures: QMenu lays its rows out from the style's sizes, so the
// kit's row height, paddings and hairline come from here.
class MenuStyle final : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style, which answers whatever is not overridden
    // below.
    MenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            // QMenu adds the panel width to the margin, so 1 px of border plus kPadding - 1 puts
            // the rows kPadding from the edge.
            return AppMenu::kPadding - 1;
        case PM_MenuDesktopFrameWidth:
            return 0;
        case PM_SmallIconSize:
            return AppMenu::kIconSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type != CT_MenuItem)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(size.width(), kDividerHeight);
        // Text after a tab is the shortcut column of a menu row and is not measured; the ampersand
        // that marks a mnemonic is not drawn, so it is dropped too.
        const QString text = item ? item->text.section(QLatin1Char('\t'), 0, 0) : QString();
        const double label = TextLine::advance(QString(text).remove(QLatin1Char('&')), entryStyle().withWeight(600));
        // Counts an icon on the left and a tick on the right whether or not the row has them. A
        // label 83.2 wide is rounded up to 84, giving 10 + 10 + 84 + 10 + 10 = 124 plus two icon
        // widths.
        const int width = kRowPadding + AppMenu::kIconSize + kTextGap + int(std::ceil(label)) + kTextGap
            + AppMenu::kIconSize + kRowPadding;
        return QSize(width, AppMenu::kRowHeight);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A menu too tall for the screen scrolls instead of breaking into several columns.
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style serves all these menus. QWidget::setStyle takes no ownership, so the application
// object is made its parent; the first call therefore needs an existing QApplication.
QStyle *menuStyle()
{
    static MenuStyle *style = [] {
        auto *created = new MenuStyle;
        created->setParent(qApp);
        return created;
    }();
    return style;
}

// Hidden actions count as well, so an invisible entry with an icon still makes the others leave
// room for one.
bool anyIcon(const QMenu *menu)
{
    for (const QAction *action : menu->actions())
        if (!AppMenu::iconOf(action).isNull())
            return true;
    return false;
}

} // namespace

AppMenu::AppMenu(QWidget *parent) : QMenu(parent)
{
    setStyle(menuStyle());
    // Leaves the pixels outside the rounded panel transparent where the platform can do so.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setMinimumWidth(kMinimumWidth);
    setFont(entryStyle().font());
    // Separators at the start, at the end or next to one another are hidden by QMenu, so callers
    // can add dividers between groups that may turn out empty.
    setSeparatorsCollapsible(true);
}

QAction *AppMenu::addAction(AppIcon icon, const QString &text, std::function<void()> callback, bool danger)
{
    QAction *action = QMenu::addAction(text);
    // Packs the icon into one integer: the low 16 bits hold the code point and bit 16 marks the
    // material font. Code point 0xE123 is stored as 0xE123 for lucide and as 0x1E123 for material.
    action->setProperty(kIconProperty, int(icon.codePoint()) | (icon.font() == AppIcon::Font::material ? 0x10000 : 0));
    action->setProperty(kDangerProperty, danger);
    // With the menu as context the connection ends when the menu is destroyed. An empty callback
    // is not connected, since calling it would throw.
    if (callback)
        connect(action, &QAction::triggered, this, [callback = std::move(callback)] { callback(); });
    return action;
}

QAction *AppMenu::addAction(const QString &text, std::function<void()> callback, bool danger)
{
    return addAction(AppIcon(), text, std::move(callback), danger);
}

// The callback hangs on triggered, so setting the initial tick does not run it. No action group is
// made: ticking one choice leaves the others as they are.
QAction *AppMenu::addChoice(const QString &text, bool checked, std::function<void()> callback)
{
    QAction *action = addAction(AppIcon(), text, std::move(callback));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

QAction *AppMenu::addDivider()
{
    return addSeparator();
}

bool AppMenu::isDanger(const QAction *action)
{
    return action && action->property(kDangerProperty).toBool();
}

AppIcon AppMenu::iconOf(const QAction *action)
{
    // A null action or one without the property reads as 0, which means no icon.
    const int value = action ? action->property(kIconProperty).toInt() : 0;
    if (value == 0)
        return {};
    return AppIcon(char16_t(value & 0xFFFF), (value & 0x10000) ? AppIcon::Font::material : AppIcon::Font::lucide);
}

// Opens the menu 4 px below the anchor, or at the pointer when there is none, and returns without
// waiting for a choice.
void AppMenu::popup(QWidget *anchor, Qt::Alignment alignment)
{
    if (!anchor) {
        QMenu::popup(QCursor::pos());
        return;
    }
    ensurePolished();
    const QSize size = sizeHint();
    // Lines up the right edges: an anchor 120 wide and a menu 200 wide give x = -80. Without
    // AlignRight the left edges meet.
    const int x = (alignment & Qt::AlignRight) ? anchor->width() - size.width() : 0;
    QMenu::popup(anchor->mapToGlobal(QPoint(x, anchor->height() + 4)));
}

void AppMenu::resizeEvent(QResizeEvent *event)
{
    QMenu::resizeEvent(event);
    // The cut is made from the current rectangle, so it has to be repeated when the size changes.
    PopupCorners::cut(this, rect().toRectF(), kRadius);
}

void AppMenu::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A cut window shows its corner pixels as they are: they lie on the
    // panel's colour, never on the black of a missing compositor.
    if (PopupCorners::needsCut())
        painter.fillRect(rect(), palette.surface);
    QPainterPath panel;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps its straight sides
    // sharp.
    panel.addRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(panel, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(panel);
    // Set after the border is drawn, because this clip would cut off the outer half of its stroke.
    // It keeps row highlights inside the rounded corners.
    painter.setClipPath(panel);

    const bool icons = anyIcon(this);
    const AppTextStyle style = entryStyle();
    for (QAction *action : actions()) {
        const QRect row = actionGeometry(action);
        // Collapsed separators have no area and are skipped here along with hidden actions.
        if (!action->isVisible() || row.isEmpty())
            continue;
        if (action->isSeparator()) {
            // Adding 0.5 puts the line on a pixel's centre. A divider 9 high with its top at 20
            // has its centre at 24, so the line is drawn at 24.5.
            const double y = row.center().y() + 0.5;
            painter.setPen(QPen(palette.border, 1));
            painter.drawLine(QPointF(row.left() + kRowPadding, y), QPointF(row.right() - kRowPadding, y));
            continue;
        }
        const bool danger = isDanger(action);
        QColor color = danger ? palette.danger : palette.text;
        // Being disabled outranks danger: such an entry is muted and also gets no highlight.
        if (!action->isEnabled())
            color = palette.textMuted;
        if (action == activeAction() && action->isEnabled()) {
            QPainterPath veil;
            veil.addRoundedRect(row.toRectF(), 8, 8);
            QColor fill = palette.surfaceMuted;
            if (danger) {
                fill = palette.danger;
                fill.setAlphaF(0.12f);
            }
            painter.fillPath(veil, fill);
        }
        double left = row.left() + kRowPadding;
        const double middle = row.top() + row.height() / 2.0;
        // Decided for the whole menu, so labels line up even in rows that have no icon of their
        // own.
        if (icons) {
            const AppIcon icon = iconOf(action);
            if (!icon.isNull())
                icon.paint(painter, QRectF(left, middle - kIconSize / 2.0, kIconSize, kIconSize), kIconSize, color);
            left += kIconSize + kTextGap;
        }
        // A checkable row reserves the tick's place while unticked too, so its text cannot run
        // under the tick.
        const double right = row.right() - kRowPadding - (action->isCheckable() ? kIconSize + kTextGap : 0);
        const AppTextStyle entry = action->isChecked() ? style.withWeight(700) : style;
        // Works on a copy of the text, so the action keeps its ampersand. The width is held at 0
        // or more for rows narrower than their paddings.
        const QString text = QFontMetricsF(entry.font())
                                 .elidedText(action->text().remove(QLatin1Char('&')), Qt::ElideRight,
                                             std::max(0.0, right - left));
        TextLine::paintLine(painter, QPointF(left, middle - entry.lineHeight() / 2), text, entry, color);
        if (action->isCheckable() && action->isChecked())
            AppIcon(LucideIcons::check)
                .paint(painter, QRectF(row.right() - kRowPadding - kIconSize, middle - kIconSize / 2.0, kIconSize,
                                       kIconSize),
                       kIconSize, palette.primary);
    }
}

#include "moc_app_menu.cpp"
