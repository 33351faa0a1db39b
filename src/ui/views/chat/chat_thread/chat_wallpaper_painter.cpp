/*
 * Fills the chat area with one colour and draws on it the cells that grid() lays out. grid()
 * depends on the size alone, so an area of the same size gets the same pattern at each paint, and
 * paint() turns a cell's icon number into an outline. The table, the outline array and the modulus
 * in grid() share the count of ten, so they have to change together.
 */
#include "ui/views/chat/chat_thread/chat_wallpaper_painter.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/lucide_icons.h"

#include <QPainter>

#include <array>

namespace {

// Ten glyphs of the icon set, the clock and the single tick among them.
const std::array<AppIcon, 10> &wallpaperIcons()
{
    static const std::array<AppIcon, 10> icons{
        AppIcon(LucideIcons::clock),  AppIcon(LucideIcons::check), AppIcon(LucideIcons::heart),
        AppIcon(LucideIcons::sun),    AppIcon(LucideIcons::leaf),  AppIcon(LucideIcons::coffee),
        AppIcon(LucideIcons::star),   AppIcon(LucideIcons::smile), AppIcon(LucideIcons::cloud),
        AppIcon(LucideIcons::music),
    };
    return icons;
}

} // namespace

QList<ChatWallpaperPainter::Cell> ChatWallpaperPainter::grid(const QSizeF &size)
{
    QList<Cell> cells;
    for (int r = 0;; ++r) {
        const double y = 10 + kStep * r;
        if (y >= size.height())
            break;
        const double startX = r % 2 == 0 ? 8 : 39;
        for (int c = 0;; ++c) {
            const double x = startX + kStep * c;
            if (x >= size.width())
                break;
            // The turn stays between -0.4 and 0.4 radians. For r = 1 and c = 2 the cell sits at
            // (163, 72) with icon 17 % 10 = 7 and turn (11 % 5 - 2) * 0.2 = -0.2.
            cells.append({QPointF(x, y), (3 * r + 7 * c) % 10, ((5 * r + 3 * c) % 5 - 2) * 0.2});
        }
    }
    return cells;
}

void ChatWallpaperPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), _background);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ten outlines are laid out once per paint.
    std::array<QPainterPath, 10> outlines;
    for (int i = 0; i < 10; ++i)
        outlines[i] = wallpaperIcons()[i].outline(kGlyphSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_pattern);
    for (const Cell &cell : grid(size)) {
        painter.save();
        // Rotation pivots on the origin, so the origin moves to the cell's centre first.
        const QPointF centre = cell.topLeft + QPointF(kGlyphSize / 2, kGlyphSize / 2);
        painter.translate(centre);
        painter.rotate(cell.radians * 180.0 / M_PI);
        painter.drawPath(outlines[cell.icon]);
        painter.restore();
    }
    painter.restore();
}
