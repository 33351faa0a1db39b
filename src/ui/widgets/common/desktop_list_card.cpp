/*
 * Holds the widgets of a list in a padded column on a rounded card. Children are appended at the
 * bottom, and after clear the same column can be filled again through addChild.
 */
#include "ui/widgets/common/desktop_list_card.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DesktopListCard::DesktopListCard(QList<QWidget *> children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-list-card"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(10, 10, 10, 10);
    _column->setSpacing(4);
    for (QWidget *child : std::as_const(children))
        addChild(child);
}

void DesktopListCard::addChild(QWidget *child)
{
    _column->addWidget(child);
}

void DesktopListCard::clear()
{
    // takeAt hands the layout item to the caller, so it is deleted here, apart from its widget.
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater waits for the event loop, so the widget is hidden first; otherwise it
            // could still show among the new children. The delay also lets a child whose own
            // signal led here finish its work.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void DesktopListCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

#include "moc_desktop_list_card.cpp"
