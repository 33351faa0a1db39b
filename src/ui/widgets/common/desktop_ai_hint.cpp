/*
 * Sets an icon beside a line of text and paints a soft rounded box behind both. The constructor
 * builds the children once, while the fill colour is read from the palette at each paint.
 */
#include "ui/widgets/common/desktop_ai_hint.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr char16_t kAiIcon = 0xE412;
}

DesktopAiHint::DesktopAiHint(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-ai-hint"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *iconBox = new QWidget(this);
    auto *iconLayout = new QVBoxLayout(iconBox);
    // The box is held to the top of the row, so the icon stays at the start of a text taller than
    // itself; the margin lowers it by 1 pixel.
    iconLayout->setContentsMargins(0, 1, 0, 0);
    iconLayout->addWidget(new IconGlyph(AppIcon(kAiIcon), 18.0, PaletteRole::ai, iconBox));
    row->addWidget(iconBox, 0, Qt::AlignTop);
    _line = new TextLine(message, AppDesktopText::meta().withLineHeight(19), PaletteRole::text, this);
    // The stretch gives the text all the width left beside the icon.
    row->addWidget(_line, 1);
}

void DesktopAiHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 12, 12);
    painter.fillPath(shape, AppPalette::current().aiSoft);
}

#include "moc_desktop_ai_hint.cpp"
