/*
 * Lays out the note and the actions in one row and paints the background behind them. The shape
 * depends on the bottom radius, which can be changed later and triggers a repaint.
 */
#include "ui/widgets/common/desktop_surface_footer.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

DesktopSurfaceFooter::DesktopSurfaceFooter(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-surface-footer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    if (params.footnote) {
        // A name the caller has set is kept; only an unnamed note gets the default one.
        params.footnote->setObjectName(params.footnote->objectName().isEmpty() ? QStringLiteral("desktop-surface-footnote")
                                                                               : params.footnote->objectName());
        row->addWidget(params.footnote, 1, Qt::AlignVCenter);
    } else {
        // Takes the note's place, so that the actions stay at the right.
        row->addStretch(1);
    }
    for (QWidget *action : std::as_const(params.actions))
        row->addWidget(action, 0, Qt::AlignVCenter);
}

// The widget is made without a parent: the caller owns it until it is handed over as the footnote.
QWidget *DesktopSurfaceFooter::footnoteText(const QString &text)
{
    return new TextLine(text, AppDesktopText::meta().withWeight(600), PaletteRole::text);
}

void DesktopSurfaceFooter::setBottomRadius(double radius)
{
    _bottomRadius = radius;
    update();
}

void DesktopSurfaceFooter::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    if (_bottomRadius > 0) {
        // Square at the top, rounded at the bottom like the frame.
        shape.addRoundedRect(box, _bottomRadius, _bottomRadius);
        QPainterPath top;
        // Covers the rounded top corners: with a radius of 16 the rectangle spans y 0 to 16, the
        // height of the arcs. The minimum keeps it inside a footer lower than the radius.
        top.addRect(QRectF(box.left(), box.top(), box.width(), qMin(box.height(), _bottomRadius)));
        shape = shape.united(top);
    } else {
        shape.addRect(box);
    }
    painter.fillPath(shape, palette.background);
    painter.fillRect(QRectF(0, 0, width(), 1), palette.border);
}

#include "moc_desktop_surface_footer.cpp"
