/*
 * Wraps one child in a padded layout and paints the rounded, bordered surface behind it.
 */
#include "ui/widgets/patients/desk_card.h"

#include "ui/theme/theme_color.h"

#include <QPainter>
#include <QVBoxLayout>

DeskCard::DeskCard(QWidget *child, QMargins padding, QWidget *parent) : QWidget(parent), _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    // Without a child the card is still a valid, empty box.
    if (child)
        layout->addWidget(child);
}

void DeskCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
    painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
    // Half a pixel of inset keeps the 1 wide border inside the widget; the radius of 15.5 at its
    // middle makes 16 at its outer edge.
    painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

#include "moc_desk_card.cpp"
