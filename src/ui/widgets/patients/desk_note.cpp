/*
 * Sets an icon beside a given content widget on a rounded box. The tone is applied in two places:
 * the constructor picks the icon's and text's colours from it, and paintEvent picks the fill and
 * border from the stored copy.
 */
#include "ui/widgets/patients/desk_note.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QColor mix(const QColor &from, const QColor &to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

DeskNote::DeskNote(QWidget *content, AppIcon icon, DeskNoteTone tone, QWidget *parent)
    : QWidget(parent), _content(content), _tone(tone)
{
    const bool neutral = tone == DeskNoteTone::neutral;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(new IconGlyph(icon, 16, neutral ? PaletteRole::textMuted : PaletteRole::primary));
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    // Only a TextLine is restyled; content of another type keeps its own look.
    if (auto *line = qobject_cast<TextLine *>(content)) {
        line->setStyle(AppTextStyles::sans(500, 13, 19));
        line->setColor(neutral ? PaletteRole::textMuted : PaletteRole::text);
    }
    // Top alignment keeps the content level with the icon when the row is taller.
    row->addWidget(content, 1, Qt::AlignTop);
}

void DeskNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background;
    QColor border;
    if (_tone == DeskNoteTone::neutral) {
        background = mix(ThemeColor(PaletteRole::background).resolve(), ThemeColor(PaletteRole::surface).resolve(), 0.45);
        border = ThemeColor(PaletteRole::surfaceMuted).resolve();
    } else {
        // Border and fill share one colour here, so no edge shows.
        background = border = ThemeColor(PaletteRole::primarySoft).resolve();
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    // Together with the half-pixel inset, 11.5 gives an outer radius of 12.
    painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

#include "moc_desk_note.cpp"
