/*
 * Shows an error text beside an alert icon inside a rounded outline. The constructor and
 * setMessage both write the text to the visible line and to the accessible name, so screen readers
 * get the same message as the eye.
 */
#include "ui/widgets/common/desktop_editor_message.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr char16_t kAlertIcon = 0xE077;
}

DesktopEditorMessage::DesktopEditorMessage(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-editor-message"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    // The icon stays at the top when the text makes the row taller; the text takes the remaining
    // width through its stretch of 1.
    row->addWidget(new IconGlyph(AppIcon(kAlertIcon), 18.0, PaletteRole::danger, this), 0, Qt::AlignTop);
    _line = new TextLine(message, AppDesktopText::body(), PaletteRole::danger, this);
    row->addWidget(_line, 1);
    setAccessibleName(message);
}

void DesktopEditorMessage::setMessage(const QString &message)
{
    _line->setText(message);
    setAccessibleName(message);
}

void DesktopEditorMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppPalette::current().danger, 1));
    // Only the outline is drawn, so the background behind the message shows through.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

#include "moc_desktop_editor_message.cpp"
