/*
 * Paints the badge by hand, resolving the theme colours at each paint instead of storing them.
 */
#include "ui/widgets/notes/note_section_badge.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/theme_color.h"

#include <QPainter>

NoteSectionBadge::NoteSectionBadge(QString codigo, int size, QWidget *parent) : QWidget(parent), _codigo(std::move(codigo))
{
    setObjectName(QStringLiteral("note-section-badge"));
    setFixedSize(size, size);
}

void NoteSectionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The square is filled without an outline. A real pen has to be set again before the text,
    // since drawText() draws nothing with NoPen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
    painter.drawRoundedRect(rect(), 8, 8);
    QFont font = AppTextStyles::label().font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(ThemeColor(PaletteRole::primary).resolve());
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

