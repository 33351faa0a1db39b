/*
 * Stacks child widgets in a padded column on a rounded card and runs a save callback on Ctrl+S.
 * Children given to the constructor go through addChild too, so later ones follow below them. The
 * shortcut exists only if a callback was passed at construction.
 */
#include "ui/widgets/common/desktop_editor_card.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

DesktopEditorCard::DesktopEditorCard(QList<QWidget *> children, std::function<void()> onSave, QWidget *parent)
    : QWidget(parent), _onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("desktop-editor-card"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(18);
    for (QWidget *child : std::as_const(children))
        addChild(child);
    // Tests the member, because the parameter has already been moved from.
    if (_onSave) {
        // Only while the focus is inside this card.
        auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        save->setContext(Qt::WidgetWithChildrenShortcut);
        connect(save, &QShortcut::activated, this, [this] {
            if (_onSave)
                _onSave();
        });
    }
}

void DesktopEditorCard::addChild(QWidget *child)
{
    // addWidget also makes the card the child's parent, and so its owner.
    _column->addWidget(child);
}

void DesktopEditorCard::paintEvent(QPaintEvent *)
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
    // A pen 1 wide is centred on its path. Insetting by 0.5 and taking the radius from 16 to 15.5
    // keeps the border inside the widget and in line with the fill.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

#include "moc_desktop_editor_card.cpp"
