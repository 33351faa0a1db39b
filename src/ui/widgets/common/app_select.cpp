#include "ui/widgets/common/app_select.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/popup_corners.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kChevron = 16;
constexpr double kChevronGap = 8;
constexpr double kChevronRight = 12;
constexpr double kCheck = 16;
// Everything in the box beside its text: the padding before it, the gap after
// it, the chevron and the chevron's right margin.
constexpr double kBoxChrome = AppSelect::kPaddingH + kChevronGap + kChevron + kChevronRight;

// The text fields' own style: a select beside a text field reads the same.
AppTextStyle fieldStyle()
{
    return AppTextStyles::body();
}

// One option of the open list: a padded row, the row under the pointer or
// the keyboard on a `surfaceMuted` veil, the chosen one in `primary` with a
// check at its end.
class OptionDelegate final : public QStyledItemDelegate
{
public:
    explicit OptionDelegate(AppSelect *select) : QStyledItemDelegate(select), _select(select) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppPalette &palette = AppPalette::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = option.rect.toRectF();
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        const bool chosen = index.row() == _select->currentIndex();
        if (enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
            QPainterPath shape;
            shape.addRoundedRect(row, 8, 8);
            painter->fillPath(shape, chosen ? palette.primarySoft : palette.surfaceMuted);
        }
        const AppTextStyle style = chosen ? fieldStyle().withWeight(700) : fieldStyle();
        QColor color = chosen ? palette.primary : palette.text;
        if (!enabled)
            color = palette.textMuted;
        const double textLeft = row.left() + 10;
        const double textRight = row.right() - 10 - (chosen ? kCheck + 8 : 0);
        const QString text = QFontMetricsF(style.font())
                                 .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             std::max(0.0, textRight - textLeft));
        TextLine::paintLine(*painter, QPointF(textLeft, row.top() + (row.height() - style.lineHeight()) / 2), text,
                            style, color);
        if (chosen)
            AppIcon(LucideIcons::check)
                .paint(*painter, QRectF(row.right() - 10 - kCheck, row.center().y() - kCheck / 2, kCheck, kCheck),
                       kCheck, palette.primary);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const double text = TextLine::advance(index.data(Qt::DisplayRole).toString(), fieldStyle().withWeight(700));
        return QSize(int(std::ceil(text)) + 10 + 10 + int(kCheck) + 8, AppSelect::kRowHeight);
    }

private:
    AppSelect *_select;
};

// The list drops below the box and holds at most `maxVisibleItems` rows
// (Fusion would lay every option over the box, up to the screen's height).
class SelectStyle final : public QProxyStyle
{
public:
    SelectStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *selectStyle()
{
    static SelectStyle *style = [] {
        auto *created = new SelectStyle;
        created->setParent(qApp);
        return created;
    }();
    return style;
}

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace

AppSelect::AppSelect(QWidget *parent) : QComboBox(parent)
{
    setStyle(selectStyle());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setFont(fieldStyle().font());
    setMaxVisibleItems(8);
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("app-select-list"));
    list->setUniformItemSizes(true);
    list->setSpacing(0);
    list->setMouseTracking(true);
    setView(list);
    setItemDelegate(new OptionDelegate(this));
    // The list's panel is rounded: the window around it shows nothing of its own.
    if (QWidget *panel = view()->parentWidget()) {
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setWindowFlag(Qt::NoDropShadowWindowHint);
        panel->setObjectName(QStringLiteral("app-select-popup"));
    }
}

void AppSelect::setError(bool error)
{
    if (error == _error)
        return;
    _error = error;
    update();
}

QString AppSelect::shownText() const
{
    return currentIndex() < 0 ? placeholderText() : currentText();
}

QSize AppSelect::sizeHint() const
{
    double widest = TextLine::advance(placeholderText(), fieldStyle());
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, TextLine::advance(itemText(i), fieldStyle()));
    const int minimumChars = minimumContentsLength();
    if (minimumChars > 0)
        widest = std::max(widest, minimumChars * QFontMetricsF(fieldStyle().font()).averageCharWidth());
    return QSize(int(std::ceil(widest + kBoxChrome)), kHeight);
}

QSize AppSelect::minimumSizeHint() const
{
    // Room for a few characters of the label before it elides.
    const double few = 4 * QFontMetricsF(fieldStyle().font()).averageCharWidth();
    return QSize(int(std::ceil(few + kBoxChrome)), kHeight);
}

void AppSelect::showPopup()
{
    // The panel takes the colours of the theme shown now.
    if (QWidget *panel = view()->parentWidget()) {
        const AppPalette &palette = AppPalette::current();
        panel->setStyleSheet(
            QStringLiteral("QFrame#app-select-popup { background: %6; border: none; }\n"
                           "QListView { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; "
                           "padding: %5px; outline: 0; }\n")
                .arg(css(palette.surface), css(palette.text), css(palette.border))
                .arg(kListRadius)
                .arg(kListPadding)
                // A cut window shows its corner pixels as they are: on the
                // list's colour, never on the black of a missing compositor.
                .arg(PopupCorners::needsCut() ? css(palette.surface) : QStringLiteral("transparent")));
    }
    QComboBox::showPopup();
    QWidget *panel = view()->parentWidget();
    if (!panel || !panel->isVisible())
        return;
    // Below the box, as wide as it at least and as its widest option (whole,
    // never cut); above it when the screen ends first.
    int width = std::max({panel->width(), this->width(), listWidth()});
    QPoint at = mapToGlobal(QPoint(0, height() + 4));
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        width = std::min(width, std::max(this->width(), room.width()));
        if (at.y() + panel->height() > room.bottom())
            at.setY(std::max(room.top(), mapToGlobal(QPoint(0, -4 - panel->height())).y()));
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width)));
    }
    panel->setGeometry(QRect(at, QSize(width, panel->height())));
    PopupCorners::cut(panel, view()->geometry().toRectF(), kListRadius);
}

int AppSelect::listWidth() const
{
    // The widest row, with the list's padding and hairline on both sides and
    // the scroll bar when not every option fits.
    QStyleOptionViewItem option;
    option.initFrom(view());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, itemDelegate()->sizeHint(option, model()->index(i, modelColumn(), rootModelIndex())).width());
    int chrome = 2 * (kListPadding + 1);
    if (count() > maxVisibleItems())
        chrome += view()->verticalScrollBar()->sizeHint().width();
    if (const QWidget *panel = view()->parentWidget())
        chrome += std::max(0, panel->width() - view()->width());
    return widest + chrome;
}

void AppSelect::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool focused = hasFocus() && isEnabled();
    const double border = focused ? 2 : 1;
    const QColor borderColor = _error ? palette.danger : (focused ? palette.primary : palette.borderStrong);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, palette.surface);
    const double inset = border / 2;
    painter.setPen(QPen(borderColor, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);

    const AppTextStyle style = fieldStyle();
    const double textWidth = box.width() - kBoxChrome;
    const bool placeholder = currentIndex() < 0;
    const QString text =
        QFontMetricsF(style.font()).elidedText(shownText(), Qt::ElideRight, std::max(0.0, textWidth));
    TextLine::paintLine(painter, QPointF(kPaddingH, (box.height() - style.lineHeight()) / 2), text, style,
                        placeholder ? palette.textMuted : palette.text);
    AppIcon(LucideIcons::chevronDown)
        .paint(painter,
               QRectF(box.width() - kChevronRight - kChevron, (box.height() - kChevron) / 2, kChevron, kChevron),
               kChevron, palette.textMuted);
}

#include "moc_app_select.cpp"
