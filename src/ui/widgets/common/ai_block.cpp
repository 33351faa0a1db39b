/*
 * Shows a label heading over a column of child widgets on a rounded, tinted background. The
 * constructor creates the heading and leaves the rest to setParams, which compares the given
 * widgets with those held, deletes the ones dropped and rebuilds the order. The held widgets are
 * tracked by QPointer, so one destroyed elsewhere reads as null.
 */
#include "ui/widgets/common/ai_block.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/ai_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

AiBlock::AiBlock(Params params, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    _header = new QWidget(this);
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    _label = new AiLabel({}, _header);
    header->addWidget(_label, 1);
    column->addWidget(_header);
    setParams(std::move(params));
}

void AiBlock::setParams(Params params)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // An unchanged trailing pointer is left alone, so handing back the current parameters neither
    // deletes nor adds the element again.
    if (params.trailing != _trailing) {
        if (_trailing)
            _trailing->deleteLater();
        _trailing = params.trailing;
        if (_trailing)
            static_cast<QHBoxLayout *>(_header->layout())->addWidget(_trailing, 0, Qt::AlignTop);
    }
    // Keep the children still listed, delete the others, then lay out in order.
    for (const QPointer<QWidget> &old : std::as_const(_children)) {
        if (old && !params.children.contains(old.data()))
            old->deleteLater();
    }
    _children.clear();
    for (QWidget *child : std::as_const(params.children)) {
        // Taking a child out and adding it again moves it to the end, below the header. Going from
        // a, b to b, a gives a, b after the first step and b, a after the second.
        column->removeWidget(child);
        column->addWidget(child);
        _children << child;
    }
    // Moved only now, because the comparisons above still read params.
    _params = std::move(params);
    _label->setParams({_params.label, QString()});
    column->setContentsMargins(_params.padding);
    // Layout spacing is in whole pixels, so a fraction is cut off: 10.5 becomes 10.
    column->setSpacing(int(_params.spacing));
    update();
}

void AiBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), _params.borderRadius, _params.borderRadius);
    painter.fillPath(shape, AppPalette::current().aiSoft);
}

#include "moc_ai_block.cpp"
