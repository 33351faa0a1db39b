#include "ui/widgets/common/responsive_box.h"

#include <QEvent>

ResponsiveBox::ResponsiveBox(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ResponsiveBox::heightForWidth(int width) const
{
    return arrange(width, false);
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

int ResponsiveBox::heightOf(const QWidget *child, int width)
{
    if (!child || child->isHidden())
        return 0;
    int height = child->hasHeightForWidth() ? child->heightForWidth(width) : -1;
    if (height < 0)
        height = child->sizeHint().height();
    const int minimum = qMax(child->minimumHeight(), 0);
    return qBound(minimum, height, qMax(minimum, child->maximumHeight()));
}

int ResponsiveBox::widthOf(const QWidget *child)
{
    if (!child || child->isHidden())
        return 0;
    const int minimum = qMax(child->minimumWidth(), 0);
    return qBound(minimum, qMax(child->sizeHint().width(), 0), qMax(minimum, child->maximumWidth()));
}

void ResponsiveBox::place(QWidget *child, const QRect &rect)
{
    if (child && !child->isHidden() && child->geometry() != rect)
        child->setGeometry(rect);
}

void ResponsiveBox::relayout()
{
    arrange(width(), true);
}

bool ResponsiveBox::event(QEvent *event)
{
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
