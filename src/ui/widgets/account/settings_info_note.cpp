/*
 * Lays an icon and a text side by side and paints the box behind them. The palette is read at each
 * repaint, so the box follows whichever one is current then. Both children hang on the layout,
 * which gives them this widget as parent.
 */
#include "ui/widgets/account/settings_info_note.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>

SettingsInfoNote::SettingsInfoNote(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-info-note"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconGlyph(LucideIcons::info, 18, PaletteRole::textMuted), 0, Qt::AlignTop);
    row->addWidget(new TextLine(text, AppDesktopText::meta(), PaletteRole::textMuted), 1);
}

void SettingsInfoNote::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.surfaceMuted);
    // The half-pixel inset puts the 1 px pen on pixel centres, so the outline stays sharp and
    // inside the widget.
    painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

#include "moc_settings_info_note.cpp"
