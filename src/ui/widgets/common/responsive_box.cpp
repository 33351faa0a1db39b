#include "ui/widgets/common/responsive_box.h"

#include <QEvent>
#include <QHash>

namespace {

// The last heights a shown box gave for a few widths. One layout pass asks a
// box for the same widths many times over (its parent measures it, places it,
// and the box then measures its children again), and nested boxes multiply
// that; the heights stay right until the box hears that something in it
// changed (a layout request, a child added, removed, shown or hidden), when
// they are forgotten.
struct HeightMemo {
    static constexpr int kSize = 4;
    int widths[kSize] = {-1, -1, -1, -1};
    int heights[kSize] = {0, 0, 0, 0};
    int next = 0;
};

QHash<const ResponsiveBox *, HeightMemo> &heightMemos()
{
    static QHash<const ResponsiveBox *, HeightMemo> memos;
    return memos;
}

} // namespace

ResponsiveBox::ResponsiveBox(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const ResponsiveBox *self = this;
    connect(this, &QObject::destroyed, [self] { heightMemos().remove(self); });
}

int ResponsiveBox::heightForWidth(int width) const
{
    // A hidden box hears of no change in its children: it measures afresh.
    if (!isVisible())
        return arrange(width, false);
    HeightMemo &memo = heightMemos()[this];
    for (int i = 0; i < HeightMemo::kSize; ++i)
        if (memo.widths[i] == width)
            return memo.heights[i];
    const int height = arrange(width, false);
    memo.widths[memo.next] = width;
    memo.heights[memo.next] = height;
    memo.next = (memo.next + 1) % HeightMemo::kSize;
    return height;
}

QSize ResponsiveBox::sizeHint() const
{
    const int width = preferredWidth();
    return QSize(width, heightForWidth(width));
}

QSize ResponsiveBox::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool ResponsiveBox::takesRoom(const QWidget *child)
{
    return child && (!child->isHidden() || child->sizePolicy().retainSizeWhenHidden());
}

int ResponsiveBox::heightOf(const QWidget *child, int width)
{
    if (!takesRoom(child))
        return 0;
    int height = child->hasHeightForWidth() ? child->heightForWidth(width) : -1;
    if (height < 0)
        height = child->sizeHint().height();
    const int minimum = qMax(child->minimumHeight(), 0);
    return qBound(minimum, height, qMax(minimum, child->maximumHeight()));
}

int ResponsiveBox::widthOf(const QWidget *child)
{
    if (!takesRoom(child))
        return 0;
    const int minimum = qMax(child->minimumWidth(), 0);
    return qBound(minimum, qMax(child->sizeHint().width(), 0), qMax(minimum, child->maximumWidth()));
}

void ResponsiveBox::place(QWidget *child, const QRect &rect)
{
    if (takesRoom(child) && child->geometry() != rect)
        child->setGeometry(rect);
}

void ResponsiveBox::relayout()
{
    arrange(width(), true);
}

bool ResponsiveBox::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        heightMemos().remove(this);
        break;
    default:
        break;
    }
    if (event->type() == QEvent::LayoutRequest) {
        // A child changed what it needs: place again and tell the parent.
        relayout();
        updateGeometry();
    } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void ResponsiveBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

#include "moc_responsive_box.cpp"
