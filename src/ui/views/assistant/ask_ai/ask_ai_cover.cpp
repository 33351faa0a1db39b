/*
 * Blocks the parent widget while switched on: setOn() fits the cover to the parent and takes the
 * focus, and an event filter on the parent refits it on resize.
 */
#include "ui/views/assistant/ask_ai/ask_ai_cover.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

AskAiCover::AskAiCover(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ask-ai-cover"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The parent must not be null: it is used here and sets the geometry.
    parent->installEventFilter(this);
    hide();
}

void AskAiCover::setOn(bool on)
{
    if (on) {
        setGeometry(parentWidget()->rect());
        raise();
        show();
        // Moves typing away from the question field behind.
        setFocus();
    } else {
        hide();
    }
}

bool AskAiCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void AskAiCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = AppPalette::current().color(PaletteRole::background);
    background.setAlphaF(0.72);
    painter.fillRect(rect(), background);
    painter.setPen(AppPalette::current().color(PaletteRole::ai));
    painter.setFont(AppTextStyles::meta().font());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Cargando la cita…"));
}

void AskAiCover::mousePressEvent(QMouseEvent *event)
{
    // Counts presses, not releases, so a single click adds one.
    ++_swallowed;
    event->accept();
}

void AskAiCover::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
